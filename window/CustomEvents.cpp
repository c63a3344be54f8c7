// SPDX-License-Identifier: MIT
#include "window/CustomEvents.h"

#include "platform/MainTask.h"
#include "platform/Semaphore.h"
#include "window/Component.h"

#include <memory>

namespace window {

namespace {

// How long a poster on another thread gives the main task to take a sound
// command before going on.
constexpr long kSoundPostWaitMs = 5;

bool isSoundCommand(unsigned long kind) { return kind >= kSoundLoop && kind <= kSoundStop; }

} // namespace

void PostCustomEvent(Component* target, const CarbonEvent& ev, platform::EventPriority priority) {
    target->addRef();
    // The reference goes with the posted work, also when it is withdrawn
    // unrun.
    std::shared_ptr<Component> held(target, [](Component* c) { c->release(); });
    // A sound command's clip is held the same way.
    std::shared_ptr<AudioClip> clip;
    if (ev.eventClass == kEventClassQvtz && isSoundCommand(ev.kind) && ev.data)
        clip = holdClip(static_cast<AudioClip*>(ev.data));
    platform::PostedEvent posted;
    posted.eventClass = ev.eventClass;
    posted.kind = ev.kind;
    posted.action = [held, clip, ev] { DispatchCustomEvent(held.get(), ev); };
    platform::EventLoop::post(std::move(posted), priority);
    if (ev.semaphore && isSoundCommand(ev.kind) && !platform::isMainThread())
        ev.semaphore->wait(kSoundPostWaitMs);
}

int DispatchCustomEvent(Component* target, const CarbonEvent& ev) {
    int answer = eventNotHandledErr;
    for (Component* c = target; c && answer == eventNotHandledErr; c = c->getParent())
        answer = c->handleCarbonEvent(ev);
    // A sound command nobody took still plays, so that the poster's
    // semaphore is signalled.
    if (answer == eventNotHandledErr && ev.eventClass == kEventClassQvtz && isSoundCommand(ev.kind) && ev.data) {
        runSoundCommand(ev.kind, static_cast<AudioClip*>(ev.data), ev.semaphore);
        answer = noErr;
    }
    return answer;
}

} // namespace window
