// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class Semaphore;
}

namespace window {

class AudioClip;

// The toolkit's own event class, the four characters 'Qvtz' read as a
// big-endian number, through which other threads hand work to the main task.
inline constexpr uint32_t kEventClassQvtz = 0x5176747A;

// Kinds of the sound commands within that class.
inline constexpr unsigned long kSoundLoop = 3;
inline constexpr unsigned long kSoundPause = 4;
inline constexpr unsigned long kSoundPlay = 5;
inline constexpr unsigned long kSoundStop = 6;

// Where sound commands are posted: the front window's event target, taken
// when the sound kit starts. Null while there is none.
extern void* gTarget;
// Signalled after every sound command the main task runs; made by the first
// post and shared by all of them.
extern platform::Semaphore* gSemaphore;

// A new reference to clip, released when the last copy goes.
std::shared_ptr<AudioClip> holdClip(AudioClip* clip);

// Posts a sound command for clip to the main task at high priority. The
// command holds a reference to the clip until it has run, is withdrawn
// unrun or is dropped with the queue. From any thread; a thread other than
// the main task then waits at most 5 ms for the main task to run a command
// (not necessarily this one), while the main task does not wait at all:
// its commands run when its loop next dispatches.
void PostCarbonEvent(unsigned long kind, AudioClip* clip);

// The main task's side of a sound command: runs the clip's safe operation
// for kind and signals semaphore (when there is one). The clip's reference
// belongs to the command that calls this.
void runSoundCommand(unsigned long kind, AudioClip* clip, platform::Semaphore* semaphore);

} // namespace window
