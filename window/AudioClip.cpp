// SPDX-License-Identifier: MIT
#include "window/AudioClip.h"

#include "lang/Lock.h"
#include "lang/ResourceFile.h"
#include "lang/ResourceItem.h"
#include "platform/Shims.h"
#include "window/SoundCommand.h"

#include <cstring>

namespace window {

using platform::LoopMode;
using platform::SoundKit;

// Changed only by initialize and deinitialize, each under gMutex, so code holding the lock sees
// the kit stay open or closed while it calls into it.
std::atomic<bool> AudioClip::s_bInitialized{false};
lang::Object& AudioClip::gMutex = *new lang::Object;

namespace {

constexpr int kMixRate = 22050;
constexpr int kChannels = 32;
// A stream is raised above every sample's priority, so that a burst of
// effects never steals its channel.
constexpr int kStreamPriority = 255;

} // namespace

AudioClip::AudioClip() = default;

AudioClip::~AudioClip() {
    unload();
}

bool AudioClip::typeof(const char* name) const {
    return strcmpi(name, "AudioClip") == 0 || Object::typeof(name);
}

// The flag is tested under the lock, so a second call answers true without starting the kit again.
// A failed start leaves the flag false, so the next call tries again.
bool AudioClip::initialize(void* /*hwnd*/, int mixBuffer, bool forceOutput) {
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    if (s_bInitialized) return true;
    // Commands go straight to the main task's queue, where the frame's
    // handler would run them the same way; a straight post also outlives a
    // window that is closing while its clips are stopped.
    gTarget = nullptr;
    const int output = forceOutput ? SoundKit::kOutputSilent : SoundKit::kOutputDevice;
    s_bInitialized = SoundKit::start(kMixRate, kChannels, output, mixBuffer);
    return s_bInitialized;
}

void AudioClip::deinitialize() {
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    // The flag is cleared even when the kit was not running. Handles still held by clips are not
    // freed here: unload skips freeSound once the flag is false and only drops the handle.
    if (s_bInitialized) SoundKit::close();
    s_bInitialized = false;
}

void AudioClip::setMasterVolume(int v) {
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    if (s_bInitialized) SoundKit::setSfxMasterVolume(v);
}

bool AudioClip::load(const lang::String& name, int kind) {
    // The name is kept before the kit is checked. A load while the kit is closed therefore leaves
    // m_failed unchanged, and reload can load the name once the kit runs.
    if (!m_name.equals(name)) m_name = name;
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    if (!s_bInitialized) return false;
    // Only a loaded sound can be playing. A stop posted with nothing loaded
    // would only arrive after the load, and silence a play that reloads.
    if (m_handle) stop();
    unload();
    m_kind = kind;
    // For "+name" the plus is cut off and the item's bytes go through the other overload, which
    // sets m_handle. A stream takes its own copy there, so the item is released at once. A missing
    // resource file or item leaves m_handle 0.
    if (name.startsWith("+")) {
        lang::ResourceFile* file = lang::getResourceFile();
        if (lang::ResourceItem* item = file ? file->getResource(name.substring(1)) : nullptr) {
            load(item->getData(), item->getSize(), kind);
            item->release();
        }
    } else if (kind == kSample) {
        m_handle = SoundKit::loadSample(name.c_str());
        if (m_handle) m_defaultFrequency = SoundKit::defaultFrequency(m_handle);
    } else if (kind == kStream) {
        m_handle = SoundKit::openStream(name.c_str(), LoopMode::Normal);
        if (m_handle) m_defaultFrequency = SoundKit::defaultFrequency(m_handle);
    } else if (kind == kModule) {
        m_handle = SoundKit::loadModule(name.c_str());
        m_defaultFrequency = 0;
    }
    // Set only by a load by name. A name that fails, or a kind other than the three, marks the
    // clip failed, and reload stops retrying it.
    m_failed = m_handle == 0;
    return !m_failed;
}

bool AudioClip::load(const unsigned char* data, int length, int kind) {
    // This overload never changes m_failed, so reload's retry rule follows loads by name alone.
    m_kind = kind;
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    // Null data, or a length of 0 or less, answers false with the handle left as it was. Past this
    // test the length is positive, so the size_t conversion keeps its value.
    if (!s_bInitialized || !data || length <= 0) return false;
    const std::size_t size = static_cast<std::size_t>(length);
    if (kind == kSample) {
        m_handle = SoundKit::loadSample(data, size);
        if (m_handle) m_defaultFrequency = SoundKit::defaultFrequency(m_handle);
    } else if (kind == kStream) {
        // The kit reads the stream's bytes while it plays, so it gets a copy
        // that lives until unload.
        m_streamBytes = new unsigned char[size];
        std::memcpy(m_streamBytes, data, size);
        m_handle = SoundKit::openStream(m_streamBytes, size, LoopMode::Normal);
        if (m_handle) {
            m_defaultFrequency = SoundKit::defaultFrequency(m_handle);
        } else {
            // Forgotten as well as freed, so that unload does not free it again.
            delete[] m_streamBytes;
            m_streamBytes = nullptr;
        }
    } else if (kind == kModule) {
        m_handle = SoundKit::loadModule(data, size);
        m_defaultFrequency = 0;
    }
    return m_handle != 0;
}

// A second call finds the handle 0 and the bytes null and does nothing more, so the destructor's
// call after an earlier unload is harmless.
void AudioClip::unload() {
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    // The kit stops whatever still plays the sound before freeing it, and
    // only then are the stream's bytes freed.
    if (m_handle && s_bInitialized) SoundKit::freeSound(m_handle);
    delete[] m_streamBytes;
    m_streamBytes = nullptr;
    m_handle = 0;
}

void AudioClip::reload() {
    if (!m_handle && m_name.length() > 0 && !m_failed) load(m_name, m_kind);
}

// Each of these four only queues a command naming this clip and checks nothing. The safe operation
// that runs it tests the kit and, for play and loop, reloads an unloaded clip.
void AudioClip::pause() {
    PostCarbonEvent(kSoundPause, this);
}

void AudioClip::play() {
    PostCarbonEvent(kSoundPlay, this);
}

void AudioClip::loop() {
    PostCarbonEvent(kSoundLoop, this);
}

void AudioClip::stop() {
    PostCarbonEvent(kSoundStop, this);
}

// Called under the lock by safePlay and safeLoop. A volume of -1 means none was set, and a pitch
// of exactly 1 leaves the kit's rate alone. Otherwise the rate is pitch times the default, e.g.
// 1.5 * 22050 = 33075.
void AudioClip::applyVolumeAndPitch() {
    const int channel = m_channel;
    if (m_volume != -1) SoundKit::setVolume(channel, m_volume);
    const float pitch = m_pitch;
    if (pitch != 1.0f)
        SoundKit::setFrequency(channel,
                               static_cast<int>(pitch * static_cast<float>(m_defaultFrequency)));
}

void AudioClip::safePlay() {
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    if (!s_bInitialized) return;
    if (!m_handle) {
        reload();
        if (!m_handle) return;
    }
    // Stopping first makes a second play start over instead of adding a channel. For samples and
    // streams it also leaves m_channel at -1, which is what play is given next.
    safeStop();
    if (m_kind == kSample) {
        // The loop mode is reset because a safeLoop may have left the handle looping.
        SoundKit::setLoopMode(m_handle, LoopMode::Off);
        m_channel = SoundKit::play(m_channel, m_handle);
        applyVolumeAndPitch();
    } else if (m_kind == kStream) {
        SoundKit::setLoopMode(m_handle, LoopMode::Off);
        m_channel = SoundKit::play(m_channel, m_handle);
        // -1 means play gave no channel, and then priority, pan and volume are skipped.
        if (m_channel != -1) {
            SoundKit::setPriority(m_channel, kStreamPriority);
            SoundKit::setPan(m_channel, platform::Mixer::kStereoPan);
            applyVolumeAndPitch();
        }
    } else if (m_kind == kModule) {
        SoundKit::playModule(m_handle);
        if (m_volume != -1) SoundKit::setModuleVolume(m_handle, m_volume);
    }
}

void AudioClip::safeLoop() {
    // The reload runs before the lock is taken; load takes the lock itself.
    if (!m_handle) {
        reload();
        if (!m_handle) return;
    }
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    if (!s_bInitialized) return;
    if (m_kind == kSample) {
        SoundKit::setLoopMode(m_handle, LoopMode::Normal);
        // A paused channel resumes where it stopped; a channel still playing only gets the new
        // loop mode and volume.
        if (m_channel != -1 && SoundKit::paused(m_channel)) {
            SoundKit::setPaused(m_channel, false);
        } else if (!getStatus()) {
            // A stored channel that has finished is let go; the loop starts
            // at the next loop().
            if (m_channel == -1) {
                m_channel = SoundKit::play(-1, m_handle);
            } else {
                SoundKit::stop(m_channel);
                m_channel = -1;
            }
        }
        applyVolumeAndPitch();
    } else if (m_kind == kStream) {
        SoundKit::setLoopMode(m_handle, LoopMode::Normal);
        if (m_channel != -1 && SoundKit::paused(m_channel)) {
            SoundKit::setPaused(m_channel, false);
        } else if (!getStatus()) {
            // Unlike the sample branch, a stored channel that has finished is passed straight back
            // to play rather than let go.
            m_channel = SoundKit::play(m_channel, m_handle);
            if (m_channel != -1) {
                SoundKit::setPriority(m_channel, kStreamPriority);
                SoundKit::setPan(m_channel, platform::Mixer::kStereoPan);
            }
        }
        applyVolumeAndPitch();
    } else if (m_kind == kModule) {
        if (SoundKit::modulePaused(m_handle))
            SoundKit::setModulePaused(m_handle, false);
        else
            SoundKit::playModule(m_handle);
        if (m_volume != -1) SoundKit::setModuleVolume(m_handle, m_volume);
    }
}

void AudioClip::safePause() {
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    if (!s_bInitialized) return;
    // Pausing is undone only by safeLoop: safePlay calls safeStop first and starts over.
    if ((m_kind == kSample || m_kind == kStream) && m_channel != -1)
        SoundKit::setPaused(m_channel, true);
    else if (m_kind == kModule && SoundKit::moduleIsPlaying(m_handle))
        SoundKit::setModulePaused(m_handle, true);
}

void AudioClip::safeStop() {
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    if (!s_bInitialized) return;
    if (m_kind == kSample && m_channel != -1) {
        SoundKit::stop(m_channel);
        m_channel = -1;
    } else if (m_kind == kStream && m_channel != -1) {
        // A stream's handle is stopped as well as its channel. m_channel goes back to -1, so
        // getStatus answers false afterwards.
        SoundKit::stopStream(m_handle);
        SoundKit::stop(m_channel);
        m_channel = -1;
    } else if (m_kind == kModule && SoundKit::moduleIsPlaying(m_handle)) {
        SoundKit::stopModule(m_handle);
    }
}

void AudioClip::setVolumeAbsolute(int v) {
    // Stored before the kit is checked, so a volume set while the kit is closed or nothing plays
    // is applied at the next play or loop.
    m_volume = v;
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    if (!s_bInitialized) return;
    if ((m_kind == kSample || m_kind == kStream) && m_channel != -1)
        SoundKit::setVolume(m_channel, v);
    else if (m_kind == kModule && SoundKit::moduleIsPlaying(m_handle))
        SoundKit::setModuleVolume(m_handle, v);
}

void AudioClip::setPitch(float p) {
    m_pitch = p;
    // Outside the audio lock: the kit guards its channels itself, and a
    // closed kit answers false.
    const int channel = m_channel;
    // The channel is read once into a local, so a safeStop that clears it meanwhile does not
    // change the value tested and used. Example: p 0.5 with a default of 44100 gives 22050.
    if (channel != -1)
        SoundKit::setFrequency(channel,
                               static_cast<int>(p * static_cast<float>(m_defaultFrequency)));
}

bool AudioClip::getStatus() {
    lang::Lock lock(gMutex, lang::Lock::NoRef);
    if (!s_bInitialized) return false;
    // A module is asked by its handle, since it has no channel; for the other kinds a channel of
    // -1 answers false.
    if (m_kind == kModule && m_handle) return SoundKit::moduleIsPlaying(m_handle);
    if (m_channel != -1) return SoundKit::isPlaying(m_channel);
    return false;
}

} // namespace window
