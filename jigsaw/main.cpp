// SPDX-License-Identifier: MIT
// The program's entry: opens the game's window and runs the event loop until
// the game quits.

#include "jigsaw/JigsawFrame.h"
#include "jigsaw/Startup.h"
#include "platform/EventLoop.h"

int main() {
    int code = 0;
    jigsaw::MyFrame* frame = jigsaw::openGame(code);
    if (!frame) return code;
    platform::EventLoop::run();
    code = frame->exitCode();
    // Work still queued for the main task holds references (sound commands
    // hold their clips): it goes before the frame that owns them.
    platform::EventLoop::discardPosted();
    frame->release();
    return code;
}
