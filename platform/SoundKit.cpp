// SPDX-License-Identifier: MIT
#include "platform/SoundKit.h"

#include "platform/RegularFile.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The one sound output's shared state. Every SoundKit call goes through it, and start and close
// replace its mixer and output together under the lock.
struct Kit {
    // Guards every field below but the silent output's flag.
    std::mutex lock;
    // Shared so that a caller who took it through current() keeps it alive after the lock is
    // released, even while close runs.
    std::shared_ptr<Mixer> mixer;
    int output = SoundKit::kOutputPull;
    // When set, start uses it in place of the output type it is given.
    std::optional<int> override;

    // 0 means no device is open.
    SDL_AudioDeviceID device = 0;

    // Runs only for the silent output; silentStop, read under silentMutex, tells it to end.
    std::thread silentThread;
    std::mutex silentMutex;
    std::condition_variable silentWake;
    bool silentStop = false;
};

// Never destroyed: a clip released during static destruction may still ask
// whether the kit runs.
Kit& kit() {
    // The pointer is never deleted, so the kit outlives static destruction.
    static Kit* k = new Kit;
    return *k;
}

// Called on SDL's audio thread with the raw mixer pointer. The mixer stays alive because
// closeLocked closes the device, which waits for this callback, before dropping the kit's
// reference.
void deviceCallback(void* userdata, Uint8* stream, int length) {
    auto* mixer = static_cast<Mixer*>(userdata);
    // Silence needs no buffers: the device's thread sleeps until a sound
    // starts instead of waking for every buffer (the device plays silence
    // meanwhile).
    mixer->waitForSound();
    // Each frame is four bytes, two channels of 16 bits, so 4096 bytes are 1024 frames.
    mixer->mix(reinterpret_cast<int16_t*>(stream), length / 4);
}

// Example: 44100 Hz at 50 ms is 2205 frames, while 8000 Hz at 10 ms is 80, raised to 256. The
// multiply is done in long.
int bufferFramesFor(int mixRate, int bufferMs) {
    const int ms = bufferMs > 0 ? bufferMs : SoundKit::kDefaultBufferMs;
    const long frames = static_cast<long>(mixRate) * ms / 1000;
    return static_cast<int>(std::clamp(frames, 256L, 16384L));
}

bool openDevice(Kit& k, int mixRate, int bufferFrames) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "Sound: no audio driver: %s\n", SDL_GetError());
        return false;
    }
    Uint16 samples = 256;
    // Rounds up to a power of two between 256 and 16384: 2205 frames ask for 4096 samples.
    while (samples < bufferFrames && samples < 16384)
        samples = static_cast<Uint16>(samples * 2);
    SDL_AudioSpec want{};
    want.freq = mixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = samples;
    want.callback = deviceCallback;
    // A raw pointer; the kit's shared_ptr keeps the mixer alive until closeLocked has closed the
    // device.
    want.userdata = k.mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really takes.
    k.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (k.device == 0) {
        std::fprintf(stderr, "Sound: no audio device: %s\n", SDL_GetError());
        // Undoes the subsystem start, keeping SDL's init and quit calls paired.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused; 0 starts the callbacks.
    SDL_PauseAudioDevice(k.device, 0);
    return true;
}

// Mixes into a scratch buffer at real-time pace with no device, so sounds start, run and end on
// time though nothing is heard.
void startSilent(Kit& k, int mixRate, int bufferFrames) {
    // Reset because the previous close left the flag true.
    k.silentStop = false;
    // The thread holds its own reference to this mixer, keeping it alive until the thread ends.
    std::shared_ptr<Mixer> mixer = k.mixer;
    k.silentThread = std::thread([&k, mixer, mixRate, bufferFrames] {
        // Interleaved stereo: two samples per frame.
        std::vector<int16_t> scratch(static_cast<std::size_t>(bufferFrames) * 2);
        // One buffer's playing time: 2205 frames at 44100 Hz is 50 ms.
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(bufferFrames) / mixRate));
        Clock::time_point next = Clock::now();
        std::unique_lock<std::mutex> lock(k.silentMutex);
        while (!k.silentStop) {
            // silentMutex is released during the mix, so close can set the stop flag without
            // waiting for the mix to end.
            lock.unlock();
            // Time runs on from when a sound starts after a silence.
            if (mixer->waitForSound()) next = Clock::now();
            mixer->mix(scratch.data(), bufferFrames);
            lock.lock();
            next += period;
            // After a long stall (a suspended process) the lost time is not
            // made up in a burst.
            if (Clock::now() - next > std::chrono::seconds(1)) next = Clock::now();
            // The predicate ends the wait as soon as close sets the flag and notifies, rather than
            // at the next deadline.
            k.silentWake.wait_until(lock, next, [&k] { return k.silentStop; });
        }
    });
}

// The caller holds k.lock. The order matters: waiters are released, the device is closed, and the
// silent thread is joined before the mixer those threads use is cleared and dropped.
void closeLocked(Kit& k) {
    // An output's thread waiting for a sound goes on, and finds the close.
    if (k.mixer) k.mixer->stopWaiting();
    if (k.device != 0) {
        // Waits for a callback in progress, so the mixer is free afterwards.
        SDL_CloseAudioDevice(k.device);
        k.device = 0;
        // Pairs with the init in openDevice. Pull and silent outputs never open a device, so they
        // skip this quit.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (k.silentThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(k.silentMutex);
            k.silentStop = true;
        }
        k.silentWake.notify_all();
        k.silentThread.join();
    }
    // A pull under way on another thread may still hold the mixer; clearing
    // it waits for that mix, after which no stream reads its caller's bytes.
    if (k.mixer) k.mixer->clear();
    // Drops the kit's reference; the mixer itself is freed when the last copy taken by current()
    // is released.
    k.mixer.reset();
}

// The copy is taken under the lock, so the caller holds a mixer that close cannot free.
std::shared_ptr<Mixer> current() {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    return k.mixer;
}

// Answers none when nothing runs: play answers -1 and the load calls answer 0.
template <class R, class F> R withMixer(R none, F f) {
    std::shared_ptr<Mixer> mixer = current();
    return mixer ? f(*mixer) : none;
}

bool readFile(const char* path, std::vector<unsigned char>& bytes) {
    if (!path) return false;
    // Reading is limited to kMaxFileBytes; a null path or a failed read answers false.
    return RegularFile(path, SoundKit::kMaxFileBytes).readAll(bytes);
}

} // namespace

// Any previous output is closed first, so a second start replaces the first. The override applies
// before the checks. On any failure nothing runs, and outputType keeps the last type started.
bool SoundKit::start(int mixRate, int channels, int outputType, int bufferMs) {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    closeLocked(k);
    if (k.override) outputType = *k.override;
    // Accepted: 8000 to 48000 Hz and 1 to Mixer::kMaxChannels channels.
    if (mixRate < 8000 || mixRate > 48000 || channels < 1 || channels > Mixer::kMaxChannels)
        return false;
    k.mixer = std::make_shared<Mixer>(mixRate, channels);
    const int bufferFrames = bufferFramesFor(mixRate, bufferMs);
    if (outputType == kOutputPull) {
        // Nothing runs: pull() is the output.
    } else if (outputType == kOutputSilent) {
        startSilent(k, mixRate, bufferFrames);
    } else if (!openDevice(k, mixRate, bufferFrames)) {
        k.mixer.reset();
        return false;
    }
    k.output = outputType;
    return true;
}

void SoundKit::close() {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    closeLocked(k);
}

bool SoundKit::running() {
    return current() != nullptr;
}

int SoundKit::outputType() {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    return k.output;
}

void SoundKit::setOutputOverride(std::optional<int> outputType) {
    Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.lock);
    k.override = outputType;
}

// out takes frames times two samples, interleaved stereo as the device callback receives them;
// false when nothing runs.
bool SoundKit::pull(int16_t* out, int frames) {
    return withMixer(false, [&](Mixer& m) {
        m.mix(out, frames);
        return true;
    });
}

SoundId SoundKit::loadSample(const char* path) {
    std::vector<unsigned char> bytes;
    // running is checked first so that no file is read when nothing runs; a close in between still
    // makes the load answer 0.
    if (!running() || !readFile(path, bytes)) return 0;
    return loadSample(bytes.data(), bytes.size());
}

SoundId SoundKit::loadSample(const unsigned char* data, std::size_t size) {
    return withMixer(SoundId{0}, [&](Mixer& m) { return m.loadSample(data, size); });
}

SoundId SoundKit::openStream(const char* path, LoopMode mode) {
    std::vector<unsigned char> bytes;
    if (!running() || !readFile(path, bytes)) return 0;
    // The bytes read are moved into the mixer, which keeps them for the stream.
    return withMixer(SoundId{0}, [&](Mixer& m) { return m.openStream(std::move(bytes), mode); });
}

SoundId SoundKit::openStream(const unsigned char* data, std::size_t size, LoopMode mode) {
    // The stream reads the caller's bytes, so they must outlast the stream or the next close.
    return withMixer(SoundId{0}, [&](Mixer& m) { return m.openStream(data, size, mode); });
}

SoundId SoundKit::loadModule(const char* path) {
    std::vector<unsigned char> bytes;
    if (!running() || !readFile(path, bytes)) return 0;
    return loadModule(bytes.data(), bytes.size());
}

SoundId SoundKit::loadModule(const unsigned char* data, std::size_t size) {
    return withMixer(SoundId{0}, [&](Mixer& m) { return m.loadModule(data, size); });
}

bool SoundKit::freeSound(SoundId id) {
    return withMixer(false, [&](Mixer& m) { return m.freeSound(id); });
}

bool SoundKit::setLoopMode(SoundId id, LoopMode mode) {
    return withMixer(false, [&](Mixer& m) { return m.setLoopMode(id, mode); });
}

int SoundKit::defaultFrequency(SoundId id) {
    return withMixer(0, [&](Mixer& m) { return m.defaultFrequency(id); });
}

int SoundKit::play(int channel, SoundId id) {
    return withMixer(-1, [&](Mixer& m) { return m.play(channel, id); });
}

bool SoundKit::stopStream(SoundId id) {
    return withMixer(false, [&](Mixer& m) { return m.stopStream(id); });
}

bool SoundKit::stop(int channel) {
    return withMixer(false, [&](Mixer& m) { return m.stop(channel); });
}

bool SoundKit::setPaused(int channel, bool paused) {
    return withMixer(false, [&](Mixer& m) { return m.setPaused(channel, paused); });
}

bool SoundKit::paused(int channel) {
    return withMixer(false, [&](Mixer& m) { return m.paused(channel); });
}

bool SoundKit::setVolume(int channel, int volume) {
    return withMixer(false, [&](Mixer& m) { return m.setVolume(channel, volume); });
}

bool SoundKit::setFrequency(int channel, int hz) {
    return withMixer(false, [&](Mixer& m) { return m.setFrequency(channel, hz); });
}

bool SoundKit::setPriority(int channel, int priority) {
    return withMixer(false, [&](Mixer& m) { return m.setPriority(channel, priority); });
}

bool SoundKit::setPan(int channel, int pan) {
    return withMixer(false, [&](Mixer& m) { return m.setPan(channel, pan); });
}

bool SoundKit::isPlaying(int channel) {
    return withMixer(false, [&](Mixer& m) { return m.isPlaying(channel); });
}

// Answers true whenever the kit runs, whatever the volume.
bool SoundKit::setSfxMasterVolume(int volume) {
    return withMixer(false, [&](Mixer& m) {
        m.setSfxMasterVolume(volume);
        return true;
    });
}

bool SoundKit::playModule(SoundId id) {
    return withMixer(false, [&](Mixer& m) { return m.playModule(id); });
}

bool SoundKit::stopModule(SoundId id) {
    return withMixer(false, [&](Mixer& m) { return m.stopModule(id); });
}

bool SoundKit::setModulePaused(SoundId id, bool paused) {
    return withMixer(false, [&](Mixer& m) { return m.setModulePaused(id, paused); });
}

bool SoundKit::modulePaused(SoundId id) {
    return withMixer(false, [&](Mixer& m) { return m.modulePaused(id); });
}

bool SoundKit::moduleIsPlaying(SoundId id) {
    return withMixer(false, [&](Mixer& m) { return m.moduleIsPlaying(id); });
}

bool SoundKit::setModuleVolume(SoundId id, int volume) {
    return withMixer(false, [&](Mixer& m) { return m.setModuleVolume(id, volume); });
}

} // namespace platform
