// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"
#include "platform/SoundKit.h"

#include <atomic>
#include <cstdint>

namespace window {

// One sound of the game: a sample held in memory, a stream decoded while it
// plays, or a music module. The class also starts and closes the sound kit
// for the whole program.
//
// Threads: clips are loaded on the loading thread, the master volume is set
// from the input thread, and play, loop, pause and stop may be called from
// any thread: they post a command, and the main task carries it out with
// the matching safe operation. Every call into the sound kit is made under
// the audio lock gMutex, except the frequency change of setPitch; the
// channel and pitch that setPitch reads are atomic for that reason.
class AudioClip : public lang::Object {
public:
    // What a clip holds.
    static constexpr int kSample = 0;
    static constexpr int kStream = 1;
    static constexpr int kModule = 2;

    AudioClip();
    ~AudioClip() override;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    bool typeof(const char* name) const override;
    static const char* type() { return "AudioClip"; }

    // Post the command and return.
    virtual void pause();
    virtual void play();
    virtual void loop();
    virtual void stop();
    // Carry the commands out; main task only.
    virtual void safeLoop();
    virtual void safePause();
    virtual void safePlay();
    virtual void safeStop();
    // 0 to 255; kept and applied again at every later play and loop.
    virtual void setVolumeAbsolute(int v);
    // The playback rate becomes p times the sound's own rate.
    virtual void setPitch(float p);

    // Starts the sound kit (22050 Hz, 32 channels); true at once when it
    // runs already. mixBuffer is the output's buffer in milliseconds, -1 for
    // the default; forceOutput picks the silent output, which starts even
    // without a sound device. The window handle is not needed by our kit.
    // Main task.
    static bool initialize(void* hwnd, int mixBuffer, bool forceOutput);
    // Closes the kit. Sounds still held by clips are only forgotten by their
    // later unload.
    static void deinitialize();
    // 0 to 255, for every sample and stream.
    static void setMasterVolume(int v);

    // Loads by name: "+" and a name is an item of the resource files, any
    // other name a file path. Answers whether a sound was loaded; false with
    // nothing changed but the name while the kit is closed.
    bool load(const lang::String& name, int kind);
    // Makes the sound from bytes. A stream reads its own copy of them.
    bool load(const unsigned char* data, int length, int kind);
    void unload();
    // Loads the remembered name again when nothing is loaded and the last
    // load by name did not fail.
    void reload();
    // True while the clip's channel, or its module, is playing or paused.
    bool getStatus();

    int kind() const { return m_kind; }
    int channel() const { return m_channel.load(std::memory_order_relaxed); }
    int defaultFrequency() const { return m_defaultFrequency; }
    bool loaded() const { return m_handle != 0; }
    bool failed() const { return m_failed; }
    const lang::String& name() const { return m_name; }

    // The kit runs.
    static std::atomic<bool> s_bInitialized;
    // The audio lock. Never destroyed, so that clips freed during static
    // destruction can still take it.
    static lang::Object& gMutex;

private:
    void applyVolumeAndPitch();

    platform::SoundId m_handle = 0;
    unsigned char* m_streamBytes = nullptr;
    std::atomic<int32_t> m_channel{-1};
    int32_t m_volume = -1;
    int32_t m_kind = kSample;
    int32_t m_defaultFrequency = 0;
    std::atomic<float> m_pitch{1.0f};
    lang::String m_name;
    bool m_failed = false;
};

} // namespace window
