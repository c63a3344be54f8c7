// SPDX-License-Identifier: MIT
#include "window/SoundCommand.h"

#include "platform/EventLoop.h"
#include "platform/MainTask.h"
#include "platform/Semaphore.h"
#include "window/AudioClip.h"

#include <memory>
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

std::shared_ptr<AudioClip> holdClip(AudioClip* clip) {
    clip->addRef();
    return std::shared_ptr<AudioClip>(clip, [](AudioClip* c) { c->release(); });
}

void PostCarbonEvent(unsigned long kind, AudioClip* clip) {
    platform::Semaphore* semaphore = commandSemaphore();
    platform::PostedEvent event;
    event.eventClass = kEventClassQvtz;
    event.kind = static_cast<uint32_t>(kind);
    // The reference goes with the command: it is let go when the command
    // has run, when it is withdrawn unrun, or when the queue is dropped.
    event.action = [kind, held = holdClip(clip), semaphore] {
        runSoundCommand(kind, held.get(), semaphore);
    };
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
}

} // namespace window
