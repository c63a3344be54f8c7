// SPDX-License-Identifier: MIT
#include "window/SoundCommand.h"

#include "platform/EventLoop.h"
#include "platform/MainTask.h"
#include "platform/Semaphore.h"
#include "window/AudioClip.h"

#include <mutex>

namespace window {

void* gTarget = nullptr;
platform::Semaphore* gSemaphore = nullptr;

namespace {

// The courtesy wait of a poster on another thread.
constexpr long kPostWaitMs = 5;

platform::Semaphore* commandSemaphore() {
    static std::once_flag made;
    std::call_once(made, [] { gSemaphore = new platform::Semaphore(1, 0); });
    return gSemaphore;
}

} // namespace

void PostCarbonEvent(unsigned long kind, AudioClip* clip) {
    clip->addRef();
    platform::Semaphore* semaphore = commandSemaphore();
    platform::PostedEvent event;
    event.eventClass = kEventClassQvtz;
    event.kind = static_cast<uint32_t>(kind);
    event.action = [kind, clip, semaphore] { runSoundCommand(kind, clip, semaphore); };
    platform::EventLoop::post(std::move(event), platform::EventPriority::High);
    if (!platform::isMainThread()) semaphore->wait(kPostWaitMs);
}

void runSoundCommand(unsigned long kind, AudioClip* clip, platform::Semaphore* semaphore) {
    switch (kind) {
    case kSoundLoop:
        clip->safeLoop();
        break;
    case kSoundPause:
        clip->safePause();
        break;
    case kSoundPlay:
        clip->safePlay();
        break;
    case kSoundStop:
        clip->safeStop();
        break;
    default:
        break;
    }
    if (semaphore) semaphore->signal();
    clip->release();
}

} // namespace window
