// SPDX-License-Identifier: MIT
#include "jigsaw/PieceThread.h"

#include "jigsaw/JigsawCanvas.h"
#include "lang/Exception.h"
#include "platform/Shims.h"

#include <exception>
#include <new>

namespace jigsaw {

// Takes a reference on the canvas that letGoOfCanvas gives back, at the end of run or at
// destruction, whichever comes first.
PieceThread::PieceThread(JigsawCanvas& canvas, bool isNew, const lang::String& path)
    : m_canvas(&canvas), m_isNew(isNew), m_path(path) {
    canvas.addRef();
}

PieceThread::~PieceThread() {
    letGoOfCanvas();
}

bool PieceThread::typeof(const char* name) const {
    return strcmpi(name, "PieceThread") == 0 || Thread::typeof(name);
}

void PieceThread::letGoOfCanvas() {
    // The exchange empties the pointer before releasing, so when both run and the destructor call
    // this, the canvas is released only once.
    if (JigsawCanvas* canvas = m_canvas.exchange(nullptr)) canvas->release();
}

void PieceThread::start() {
    // Only the first call sees false and starts the thread; any later call returns at once, so the
    // cut runs at most once.
    if (m_started.exchange(true, std::memory_order_acq_rel)) return;
    Thread::start();
}

void PieceThread::run() {
    JigsawCanvas* canvas = m_canvas.load();
    // A canvas already let go means there is nothing to cut for.
    if (!canvas) return;
    platform::MessageText failure;
    bool made = false;
    // Whatever goes wrong while cutting, the game must not stay in the
    // cutting state: the failure goes back to the gallery as a message.
    try {
        // If the canvas answers false without throwing, failure stays default-constructed and
        // cutFailed gets that.
        made = m_isNew ? canvas->newPuzzle() : canvas->loadPuzzle(m_path);
    } catch (lang::Exception* e) {
        failure = e->text();
        e->release();
    } catch (const std::bad_alloc&) {
        failure = platform::MessageText("There is not enough memory for this puzzle.");
    } catch (const std::exception& e) {
        failure = platform::MessageText(e.what());
    }
    // A cancelled cut reports neither success nor failure, because the quitting main task is
    // tearing the game down.
    if (!isCancelled()) {
        if (made)
            canvas->startedGame();
        else
            canvas->cutFailed(failure);
    }
    // The canvas is released here, before the base run, so the thread's hold on it ends with the
    // cut rather than with the object.
    letGoOfCanvas();
    Thread::run();
}

} // namespace jigsaw
