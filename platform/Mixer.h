// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// Names one sample, stream or module of the mixer; 0 names none. Ids are
// never reused within the process, so an id kept after its sound was freed,
// or after the mixer was closed and made again, names nothing.
using SoundId = uint32_t;

enum class LoopMode { Off, Normal };

// The software mixer behind the sound kit. It holds samples (decoded whole
// at load), streams (decoded while they play, from memory), music modules,
// and a fixed number of channels on which samples and streams play; mix()
// turns all of them into 16-bit stereo frames at the mixing rate.
//
// Channel handles carry the channel's index and a generation that changes
// whenever the channel starts a sound, so a handle kept after its sound was
// replaced answers false and changes nothing. A handle is never negative.
//
// Each channel resamples its sound by linear interpolation, stepping
// frequency / mixRate source frames per output frame. A mono sound plays on
// both sides; the pan (0 left, 128 centre, 255 right, kStereoPan for both
// sides at full level) lowers the far side only.
//
// Threads: every operation may be called from any thread. One mutex guards
// the sounds and channels and is held by mix() for one buffer; decoding at
// load happens before it is taken.
class Mixer {
public:
    static constexpr int kAnyChannel = -1;
    static constexpr int kStereoPan = -1;
    static constexpr int kCenterPan = 128;
    static constexpr int kMaxChannels = 64;
    static constexpr int kDefaultPriority = 128;
    static constexpr int kMaxVolume = 255;
    static constexpr int kMinFrequency = 100;
    static constexpr int kMaxFrequency = 705600;

    Mixer(int mixRate, int channelCount);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int mixRate() const { return m_mixRate; }
    int channelCount() const { return static_cast<int>(m_channels.size()); }

    // A sample from a WAV or Ogg Vorbis file in memory (copied); 0 when the
    // bytes cannot be decoded. It does not loop until told to.
    SoundId loadSample(const unsigned char* data, std::size_t size);
    // A stream from an Ogg Vorbis file in memory that the caller keeps until
    // the stream is freed; 0 when the bytes are not one. A WAV file is
    // accepted too and decoded whole at once.
    SoundId openStream(const unsigned char* data, std::size_t size, LoopMode mode);
    // The same over bytes that the stream takes over.
    SoundId openStream(std::vector<unsigned char> bytes, LoopMode mode);
    // A music module from memory (parsed at once); 0 when libxmp cannot load it.
    SoundId loadModule(const unsigned char* data, std::size_t size);
    // Stops whatever plays the sound, then frees it; false for an unknown id.
    bool freeSound(SoundId id);
    // Stops and frees every sound. Once it returns, no borrowed stream
    // bytes are read any more, even by a mix that was under way.
    void clear();

    // Samples and streams. The mode is read while the sound plays, so it
    // also changes a channel already playing the sound.
    bool setLoopMode(SoundId id, LoopMode mode);
    // The rate the sound was recorded at, in Hz; 0 for a module or an
    // unknown id.
    int defaultFrequency(SoundId id) const;

    // Starts a sample or stream from its beginning and answers the channel
    // handle, or -1 when the sound is unknown or no channel can be had.
    // channel is kAnyChannel or a handle: a current handle is reused (its
    // sound stopped), any other value picks a channel as kAnyChannel does:
    // the first idle one, else the one of lowest priority not above the
    // sound's own (the oldest first among equals), else none. A stream plays
    // on one channel at a time, so starting it again stops it first.
    int play(int channel, SoundId id);
    // Stops a stream and sets it back to its beginning.
    bool stopStream(SoundId id);

    // Channel operations answer false for a stale or idle channel.
    bool stop(int channel);
    bool setPaused(int channel, bool paused);
    bool paused(int channel) const;
    // 0 to 255.
    bool setVolume(int channel, int volume);
    // Clamped to kMinFrequency to kMaxFrequency.
    bool setFrequency(int channel, int hz);
    // 0 to 255; a sound starts with kDefaultPriority.
    bool setPriority(int channel, int priority);
    // 0 to 255, or kStereoPan.
    bool setPan(int channel, int pan);
    // True while the channel's sound plays or is paused.
    bool isPlaying(int channel) const;

    // 0 to 255; scales every sample and stream, not the modules.
    void setSfxMasterVolume(int volume);

    // Modules. A module plays from its beginning and repeats.
    bool playModule(SoundId id);
    bool stopModule(SoundId id);
    bool setModulePaused(SoundId id, bool paused);
    bool modulePaused(SoundId id) const;
    // True while the module plays or is paused.
    bool moduleIsPlaying(SoundId id) const;
    // 0 to 255.
    bool setModuleVolume(SoundId id, int volume);

    // Mixes the next frames stereo frames into out (2 x frames values),
    // advancing every playing channel and module.
    void mix(int16_t* out, int frames);
    // For an output's thread, before a mix: waits while nothing plays (no
    // channel or module playing unpaused), so that a silent game wakes no
    // thread; answers whether it waited. After stopWaiting no call waits.
    bool waitForSound();
    void stopWaiting();

private:
    struct Sound;
    struct Channel {
        uint32_t generation = 0;
        Sound* sound = nullptr;
        bool paused = false;
        double position = 0;
        int frequency = 0;
        int volume = kMaxVolume;
        int pan = kCenterPan;
        int priority = kDefaultPriority;
        uint64_t startSerial = 0;
    };

    SoundId addSound(std::unique_ptr<Sound> sound);
    Sound* find(SoundId id) const;
    Sound* findModule(SoundId id) const;
    Channel* channelFor(int handle);
    const Channel* channelFor(int handle) const;
    int pickChannel(int priority) const;
    void stopAt(int index);
    void resetStream(Sound& stream);
    bool fillStream(Sound& stream, int64_t frame);
    bool frameAt(Channel& channel, int64_t frame, float* out);
    void mixChannel(int index, int frames);
    // Under m_mutex: whether a mix now would make any sound.
    bool sounding() const;

    const int m_mixRate;
    mutable std::mutex m_mutex;
    std::vector<Channel> m_channels;
    // Ordered, so that modules are always summed in the same order.
    std::map<SoundId, std::unique_ptr<Sound>> m_sounds;
    int m_sfxMaster = kMaxVolume;
    uint64_t m_serial = 0;
    std::vector<float> m_accumulator;
    std::vector<int16_t> m_moduleBuffer;
    // Told under m_mutex whenever something starts or resumes.
    std::condition_variable m_soundWake;
    bool m_stopWaiting = false;
};

} // namespace platform
