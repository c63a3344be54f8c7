// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Mixer.h"

#include <cstdint>
#include <optional>

namespace platform {

// The program's sound output: one mixer (see Mixer) for the whole process,
// started with a mixing rate, a channel count and an output, and closed at
// the end. Every operation answers false, -1 or 0 while the kit is closed;
// closing frees every sound, so ids and channel handles kept from before
// then name nothing.
//
// Outputs:
// - kOutputDevice: an SDL audio device (the driver SDL_AUDIODRIVER names,
//   else SDL's choice); fails when no device opens.
// - kOutputSilent: no device; a thread of the kit mixes in real time and
//   throws the frames away, so sounds still take their time and end. It
//   always starts, which makes it the fallback when no device works.
// - kOutputPull: no device and no thread; time moves only when pull() is
//   called. Tests choose it to see the mixed frames.
//
// Threads: every operation may be called from any thread. The kit's own
// lock covers its start and close; the mixer locks itself against the
// output's thread.
class SoundKit {
public:
    static constexpr int kOutputDevice = -1;
    static constexpr int kOutputPull = 0;
    static constexpr int kOutputSilent = 1;
    // A mixing buffer of about this many milliseconds when none is given.
    static constexpr int kDefaultBufferMs = 50;
    // The largest sound file that is read: an hour of music in Ogg Vorbis
    // at its highest quality takes about 230 MB.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t(256) << 20;

    // Starts (after closing a running kit) at mixRate Hz (8000 to 48000)
    // with channels channels (1 to Mixer::kMaxChannels). bufferMs sizes the
    // output's buffer; -1 keeps the default. Answers whether the kit runs.
    static bool start(int mixRate, int channels, int outputType, int bufferMs = -1);
    static void close();
    static bool running();
    // The output in use; meaningless while closed.
    static int outputType();
    // Tests replace the output of every later start with this one;
    // std::nullopt gives each start its own choice back.
    static void setOutputOverride(std::optional<int> outputType);

    // Mixes the next frames stereo 16-bit frames into out, as an output
    // would; false (out untouched) while closed. Meant for kOutputPull: with
    // another output running, its thread takes frames too.
    static bool pull(int16_t* out, int frames);

    // Loading from a file reads it whole first, and only a regular file of
    // at most kMaxFileBytes: anything else loads nothing. A stream from memory borrows
    // the bytes until it is freed; samples and modules copy what they need.
    static SoundId loadSample(const char* path);
    static SoundId loadSample(const unsigned char* data, std::size_t size);
    static SoundId openStream(const char* path, LoopMode mode);
    static SoundId openStream(const unsigned char* data, std::size_t size, LoopMode mode);
    static SoundId loadModule(const char* path);
    static SoundId loadModule(const unsigned char* data, std::size_t size);
    // Stops whatever plays the sound first.
    static bool freeSound(SoundId id);
    static bool setLoopMode(SoundId id, LoopMode mode);
    static int defaultFrequency(SoundId id);

    // Channels, as in Mixer.
    static int play(int channel, SoundId id);
    static bool stopStream(SoundId id);
    static bool stop(int channel);
    static bool setPaused(int channel, bool paused);
    static bool paused(int channel);
    static bool setVolume(int channel, int volume);
    static bool setFrequency(int channel, int hz);
    static bool setPriority(int channel, int priority);
    static bool setPan(int channel, int pan);
    static bool isPlaying(int channel);
    static bool setSfxMasterVolume(int volume);

    // Modules, as in Mixer.
    static bool playModule(SoundId id);
    static bool stopModule(SoundId id);
    static bool setModulePaused(SoundId id, bool paused);
    static bool modulePaused(SoundId id);
    static bool moduleIsPlaying(SoundId id);
    static bool setModuleVolume(SoundId id, int volume);
};

} // namespace platform
