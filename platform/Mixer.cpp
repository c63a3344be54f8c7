// SPDX-License-Identifier: MIT
#include "platform/Mixer.h"

#include "platform/ModulePlayer.h"
#include "platform/PcmSample.h"
#include "platform/VorbisStream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// A handle is the channel's index in its low bits and the generation above;
// 25 bits of generation keep every handle a positive 32-bit number.
constexpr int kIndexBits = 6;
// kIndexMask is 63, the six low bits. A handle is generation << 6 | index: generation 3 on channel
// 5 gives 3 * 64 + 5 = 197. The largest generation, 2^25 - 1, shifted by six stays below 2^31, so
// the int handle never turns negative.
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationLimit = (1u << 25) - 1;
// Every channel index fits below the mask, so an index never spills into the generation bits.
static_assert(Mixer::kMaxChannels <= (1 << kIndexBits));

// Process-wide, so that a handle or id kept across a close and a new start
// still names nothing.
std::atomic<uint32_t> gNextGeneration{0};
std::atomic<uint32_t> gNextSoundId{0};

// The counter taken modulo the limit, plus one, gives 1 to kGenerationLimit and never 0.
// Generation 0 is what channelFor refuses, so a handle below 64 never names a channel. After 2^25
// - 1 plays the values come round again.
uint32_t nextGeneration() {
    return gNextGeneration.fetch_add(1, std::memory_order_relaxed) % kGenerationLimit + 1;
}

// Zero is skipped when the counter wraps, because 0 is what every loader here answers for failure.
SoundId nextSoundId() {
    SoundId id;
    do
        id = gNextSoundId.fetch_add(1, std::memory_order_relaxed) + 1;
    while (id == 0);
    return id;
}

// Frames decoded per turn of a stream's decoder.
constexpr int kStreamChunk = 1024;
// Frames a stream keeps behind its play position before it drops them.
constexpr int64_t kStreamKeepBehind = 8192;

int clampInt(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}

// Twelve bytes at least, "RIFF" at 0 and "WAVE" at 8. The four bytes between them are not looked
// at.
bool isWave(const unsigned char* data, std::size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

} // namespace

// One loaded sound, owned by m_sounds under its id. Channels point at it for as long as it plays.
struct Mixer::Sound {
    enum class Type { Sample, Stream, Module };

    Type type = Type::Sample;
    SoundId id = 0;
    LoopMode loop = LoopMode::Off;
    int defaultFrequency = 0;

    // A sample, or a stream decoded whole (a WAV file).
    std::unique_ptr<PcmSample> pcm;

    // A stream: its bytes when it owns them, its decoder, and the frames
    // decoded ahead of the play position. Frames are numbered from the start
    // of play on, through every loop, so a loop joins without a seam.
    std::vector<unsigned char> owned;
    std::unique_ptr<VorbisStream> decoder;
    int64_t pcmPosition = 0;
    int channels = 1;
    std::vector<float> buffer;
    int64_t bufferStart = 0;
    bool endOfData = false;
    int64_t framesSinceRewind = 0;
    // The channel that plays this stream, or -1. A stream has one buffer and one read position, so
    // play and stopStream keep it on one channel at most.
    int channelIndex = -1;

    // A module.
    std::unique_ptr<ModulePlayer> module;
    bool modulePaused = false;
    int moduleVolume = kMaxVolume;

    // buffer holds interleaved floats, so its length divided by channels counts frames.
    int64_t bufferedFrames() const { return static_cast<int64_t>(buffer.size()) / channels; }

    // A decoder reads on its own. A sample decoded whole is copied from pcmPosition on. For
    // example, with 1000 frames, pcmPosition 900 and maxFrames 1024, n is 100 and 100 * channels
    // floats are copied. The answer is 0 at the end.
    int readSource(float* out, int maxFrames) {
        if (decoder) return decoder->read(out, maxFrames);
        const int64_t n = std::min<int64_t>(maxFrames, pcm->frameCount() - pcmPosition);
        if (n <= 0) return 0;
        std::memcpy(out, pcm->frames() + pcmPosition * channels,
                    static_cast<std::size_t>(n * channels) * sizeof(float));
        pcmPosition += n;
        return static_cast<int>(n);
    }

    // The position reset covers a WAV decoded whole. A decoder's own rewind may fail, and
    // fillStream then ends the loop.
    bool rewindSource() {
        pcmPosition = 0;
        return decoder ? decoder->rewind() : true;
    }
};

// A mix rate of at least 1 keeps the step division in mixChannel finite. The channel count is
// clamped to 1..kMaxChannels and stays fixed for the mixer's life.
Mixer::Mixer(int mixRate, int channelCount)
    : m_mixRate(std::max(mixRate, 1)),
      m_channels(static_cast<std::size_t>(clampInt(channelCount, 1, kMaxChannels))) {}

Mixer::~Mixer() = default;

// The id comes from the atomic counter before the lock; only the map needs m_mutex.
SoundId Mixer::addSound(std::unique_ptr<Sound> sound) {
    const SoundId id = nextSoundId();
    sound->id = id;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sounds.emplace(id, std::move(sound));
    return id;
}

// Called with m_mutex held, as each method here does. The pointer stays valid while the sound is
// in the map.
Mixer::Sound* Mixer::find(SoundId id) const {
    auto it = m_sounds.find(id);
    return it == m_sounds.end() ? nullptr : it->second.get();
}

Mixer::Sound* Mixer::findModule(SoundId id) const {
    Sound* s = find(id);
    return s && s->type == Sound::Type::Module ? s : nullptr;
}

SoundId Mixer::loadSample(const unsigned char* data, std::size_t size) {
    std::unique_ptr<PcmSample> pcm = PcmSample::decode(data, size);
    if (!pcm) return 0;
    auto sound = std::make_unique<Sound>();
    sound->type = Sound::Type::Sample;
    sound->defaultFrequency = pcm->rate();
    sound->channels = pcm->channels();
    sound->pcm = std::move(pcm);
    return addSound(std::move(sound));
}

// A WAV file is decoded whole into pcm; anything else goes to VorbisStream. Null data or a failed
// decode answers 0 and keeps nothing.
SoundId Mixer::openStream(const unsigned char* data, std::size_t size, LoopMode mode) {
    if (!data) return 0;
    auto sound = std::make_unique<Sound>();
    sound->type = Sound::Type::Stream;
    sound->loop = mode;
    if (isWave(data, size)) {
        sound->pcm = PcmSample::decode(data, size);
        if (!sound->pcm) return 0;
        sound->channels = sound->pcm->channels();
        sound->defaultFrequency = sound->pcm->rate();
    } else {
        sound->decoder = VorbisStream::open(data, size);
        if (!sound->decoder) return 0;
        sound->channels = sound->decoder->channels();
        sound->defaultFrequency = sound->decoder->rate();
    }
    return addSound(std::move(sound));
}

// data is taken from owned after the move, so the decoder reads the sound's own copy, which lives
// as long as the sound.
SoundId Mixer::openStream(std::vector<unsigned char> bytes, LoopMode mode) {
    auto sound = std::make_unique<Sound>();
    sound->type = Sound::Type::Stream;
    sound->loop = mode;
    sound->owned = std::move(bytes);
    const unsigned char* data = sound->owned.data();
    const std::size_t size = sound->owned.size();
    if (!data) return 0;
    if (isWave(data, size)) {
        sound->pcm = PcmSample::decode(data, size);
        if (!sound->pcm) return 0;
        // Decoded whole: the file's bytes are not needed any more.
        sound->owned = {};
        sound->channels = sound->pcm->channels();
        sound->defaultFrequency = sound->pcm->rate();
    } else {
        sound->decoder = VorbisStream::open(data, size);
        if (!sound->decoder) return 0;
        sound->channels = sound->decoder->channels();
        sound->defaultFrequency = sound->decoder->rate();
    }
    return addSound(std::move(sound));
}

SoundId Mixer::loadModule(const unsigned char* data, std::size_t size) {
    std::unique_ptr<ModulePlayer> player = ModulePlayer::load(data, size);
    if (!player) return 0;
    auto sound = std::make_unique<Sound>();
    sound->type = Sound::Type::Module;
    sound->module = std::move(player);
    return addSound(std::move(sound));
}

bool Mixer::freeSound(SoundId id) {
    // doomed keeps the sound alive until the lock has gone, so the destruction happens outside it.
    std::unique_ptr<Sound> doomed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_sounds.find(id);
        if (it == m_sounds.end()) return false;
        // Stopped first, so that no channel is left reading freed frames.
        for (std::size_t i = 0; i < m_channels.size(); ++i) {
            if (m_channels[i].sound == it->second.get()) stopAt(static_cast<int>(i));
        }
        doomed = std::move(it->second);
        m_sounds.erase(it);
    }
    // Released outside the lock: a module's player may take a while to go.
    return true;
}

void Mixer::clear() {
    // The swap leaves m_sounds empty under the lock. Every sound is destroyed when doomed goes at
    // the end of the function.
    std::map<SoundId, std::unique_ptr<Sound>> doomed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_channels.size(); ++i)
            stopAt(static_cast<int>(i));
        doomed.swap(m_sounds);
    }
}

bool Mixer::setLoopMode(SoundId id, LoopMode mode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sound* s = find(id);
    if (!s || s->type == Sound::Type::Module) return false;
    // This takes effect on a channel already playing, since frameAt and fillStream read s->loop at
    // each frame.
    s->loop = mode;
    return true;
}

int Mixer::defaultFrequency(SoundId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Sound* s = find(id);
    return s ? s->defaultFrequency : 0;
}

// Handle 197 decodes to index 5 and generation 3. It names channel 5 only until a later play there
// gives it a new generation. Negative handles, such as play's -1, are refused. A stopped channel
// keeps its generation, so callers also check c->sound.
Mixer::Channel* Mixer::channelFor(int handle) {
    if (handle < 0) return nullptr;
    const uint32_t h = static_cast<uint32_t>(handle);
    const uint32_t index = h & kIndexMask;
    const uint32_t generation = h >> kIndexBits;
    if (generation == 0 || index >= m_channels.size() || m_channels[index].generation != generation)
        return nullptr;
    return &m_channels[index];
}

const Mixer::Channel* Mixer::channelFor(int handle) const {
    return const_cast<Mixer*>(this)->channelFor(handle);
}

// The first idle channel wins. Otherwise the channel of lowest priority at or below the one asked
// wins, and among equals the earliest started (smallest startSerial). For example, with priorities
// 200, 100 and 100, serials 5, 3 and 7, and 128 asked, the channel of serial 3 is chosen. -1 means
// every channel plays something of higher priority.
int Mixer::pickChannel(int priority) const {
    int chosen = -1;
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        const Channel& c = m_channels[i];
        if (!c.sound) return static_cast<int>(i);
        if (c.priority > priority) continue;
        if (chosen < 0) {
            chosen = static_cast<int>(i);
            continue;
        }
        const Channel& best = m_channels[static_cast<std::size_t>(chosen)];
        if (c.priority < best.priority ||
            (c.priority == best.priority && c.startSerial < best.startSerial))
            chosen = static_cast<int>(i);
    }
    return chosen;
}

void Mixer::stopAt(int index) {
    Channel& c = m_channels[static_cast<std::size_t>(index)];
    // A stream's channelIndex is cleared only when it names this channel. The generation stays, so
    // the handle still decodes but reads as stopped.
    if (c.sound && c.sound->type == Sound::Type::Stream && c.sound->channelIndex == index)
        c.sound->channelIndex = -1;
    c.sound = nullptr;
    c.paused = false;
}

// The stream starts again from frame 0, with nothing buffered and a new loop count.
void Mixer::resetStream(Sound& stream) {
    stream.rewindSource();
    stream.buffer.clear();
    stream.bufferStart = 0;
    stream.endOfData = false;
    stream.framesSinceRewind = 0;
}

int Mixer::play(int channel, SoundId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sound* s = find(id);
    if (!s || s->type == Sound::Type::Module) return -1;
    // A stream already on a channel is stopped there first, since its buffer and position serve
    // one channel only.
    if (s->type == Sound::Type::Stream && s->channelIndex >= 0) stopAt(s->channelIndex);
    int index = -1;
    // A handle still naming its channel, even a stopped one, asks for that channel. Any other
    // value lets pickChannel choose at the default priority.
    if (channelFor(channel))
        index = static_cast<int>(static_cast<uint32_t>(channel) & kIndexMask);
    else
        index = pickChannel(kDefaultPriority);
    if (index < 0) return -1;
    stopAt(index);

    Channel& c = m_channels[static_cast<std::size_t>(index)];
    // The new generation makes every earlier handle to this channel name nothing.
    c.generation = nextGeneration();
    c.sound = s;
    c.paused = false;
    c.position = 0;
    c.frequency = clampInt(s->defaultFrequency, kMinFrequency, kMaxFrequency);
    c.volume = kMaxVolume;
    c.pan = kCenterPan;
    c.priority = kDefaultPriority;
    c.startSerial = ++m_serial;
    if (s->type == Sound::Type::Stream) {
        resetStream(*s);
        s->channelIndex = index;
    }
    // This wakes a waitForSound blocked while nothing sounded.
    m_soundWake.notify_all();
    return static_cast<int>((c.generation << kIndexBits) | static_cast<uint32_t>(index));
}

bool Mixer::stopStream(SoundId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sound* s = find(id);
    if (!s || s->type != Sound::Type::Stream) return false;
    if (s->channelIndex >= 0) stopAt(s->channelIndex);
    // The stream is rewound even when no channel plays it, so the next play starts it from the
    // beginning.
    resetStream(*s);
    return true;
}

bool Mixer::stop(int channel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Channel* c = channelFor(channel);
    if (!c || !c->sound) return false;
    // The index is the channel's offset in m_channels.
    stopAt(static_cast<int>(c - m_channels.data()));
    return true;
}

bool Mixer::setPaused(int channel, bool paused) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Channel* c = channelFor(channel);
    if (!c || !c->sound) return false;
    c->paused = paused;
    if (!paused) m_soundWake.notify_all();
    return true;
}

bool Mixer::paused(int channel) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Channel* c = channelFor(channel);
    return c && c->sound && c->paused;
}

bool Mixer::setVolume(int channel, int volume) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Channel* c = channelFor(channel);
    if (!c || !c->sound) return false;
    c->volume = clampInt(volume, 0, kMaxVolume);
    return true;
}

bool Mixer::setFrequency(int channel, int hz) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Channel* c = channelFor(channel);
    if (!c || !c->sound) return false;
    c->frequency = clampInt(hz, kMinFrequency, kMaxFrequency);
    return true;
}

bool Mixer::setPriority(int channel, int priority) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Channel* c = channelFor(channel);
    if (!c || !c->sound) return false;
    c->priority = clampInt(priority, 0, 255);
    return true;
}

bool Mixer::setPan(int channel, int pan) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Channel* c = channelFor(channel);
    if (!c || !c->sound) return false;
    // kStereoPan is kept as it is, and mixChannel then leaves both sides at full gain. Any other
    // value is clamped to 0..255.
    c->pan = pan == kStereoPan ? kStereoPan : clampInt(pan, 0, 255);
    return true;
}

bool Mixer::isPlaying(int channel) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Channel* c = channelFor(channel);
    return c && c->sound;
}

void Mixer::setSfxMasterVolume(int volume) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sfxMaster = clampInt(volume, 0, kMaxVolume);
}

bool Mixer::playModule(SoundId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sound* s = findModule(id);
    if (!s) return false;
    s->modulePaused = false;
    // The waiters are woken whether or not start succeeded; they look at sounding() again and
    // sleep on if nothing plays.
    const bool started = s->module->start(m_mixRate);
    m_soundWake.notify_all();
    return started;
}

bool Mixer::stopModule(SoundId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sound* s = findModule(id);
    if (!s) return false;
    s->module->stop();
    s->modulePaused = false;
    return true;
}

bool Mixer::setModulePaused(SoundId id, bool paused) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sound* s = findModule(id);
    // A module that is not playing can be neither paused nor resumed.
    if (!s || !s->module->playing()) return false;
    s->modulePaused = paused;
    if (!paused) m_soundWake.notify_all();
    return true;
}

bool Mixer::modulePaused(SoundId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Sound* s = findModule(id);
    return s && s->module->playing() && s->modulePaused;
}

bool Mixer::moduleIsPlaying(SoundId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Sound* s = findModule(id);
    return s && s->module->playing();
}

bool Mixer::setModuleVolume(SoundId id, int volume) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Sound* s = findModule(id);
    if (!s) return false;
    s->moduleVolume = clampInt(volume, 0, kMaxVolume);
    return true;
}

bool Mixer::fillStream(Sound& s, int64_t frame) {
    // Frames before bufferStart have been dropped and cannot be read again. Frame numbers keep
    // growing through each loop.
    if (frame < s.bufferStart) return false;
    // Chunks are decoded until the frame lies in the buffer. For example, with bufferStart 0 and
    // 1024 frames buffered, frame 1500 needs one more chunk, giving 2048.
    while (s.bufferStart + s.bufferedFrames() <= frame) {
        if (s.endOfData) {
            // A loop that gave no frame since its last rewind would spin.
            if (s.loop != LoopMode::Normal || s.framesSinceRewind == 0 || !s.rewindSource())
                return false;
            s.endOfData = false;
            s.framesSinceRewind = 0;
        }
        const std::size_t old = s.buffer.size();
        // Room is made for a full chunk, then cut back to what was read. A negative count counts
        // as none and marks the end.
        s.buffer.resize(old + static_cast<std::size_t>(kStreamChunk * s.channels));
        const int n = s.readSource(s.buffer.data() + old, kStreamChunk);
        s.buffer.resize(old + static_cast<std::size_t>(std::max(n, 0) * s.channels));
        if (n > 0)
            s.framesSinceRewind += n;
        else
            s.endOfData = true;
    }
    return true;
}

// The frame as left and right values; false past the end of a sound that
// does not loop.
bool Mixer::frameAt(Channel& c, int64_t frame, float* out) {
    Sound& s = *c.sound;
    const float* p;
    if (s.type == Sound::Type::Sample) {
        const int64_t length = s.pcm->frameCount();
        if (length <= 0) return false;
        // A looping sample wraps by modulo: with 1000 frames, frame 1250 reads frame 250.
        if (frame >= length) {
            if (s.loop != LoopMode::Normal) return false;
            frame %= length;
        }
        p = s.pcm->frames() + frame * s.channels;
    } else {
        if (!fillStream(s, frame)) return false;
        p = s.buffer.data() + (frame - s.bufferStart) * s.channels;
    }
    out[0] = p[0];
    // A mono frame is given to both sides.
    out[1] = s.channels == 2 ? p[1] : p[0];
    return true;
}

void Mixer::mixChannel(int index, int frames) {
    Channel& c = m_channels[static_cast<std::size_t>(index)];
    Sound& s = *c.sound;
    if (s.type == Sound::Type::Stream) {
        const int64_t behind = static_cast<int64_t>(c.position) - s.bufferStart;
        // Once the position is more than kStreamKeepBehind frames past bufferStart, every frame
        // behind it is dropped. For example, position 10000 with bufferStart 0 drops 10000 frames,
        // when that many are buffered, so bufferStart becomes 10000.
        if (behind > kStreamKeepBehind) {
            const int64_t drop = std::min(behind, s.bufferedFrames());
            s.buffer.erase(s.buffer.begin(),
                           s.buffer.begin() + static_cast<std::ptrdiff_t>(drop * s.channels));
            s.bufferStart += drop;
        }
    }

    // Channel volume and the effects master multiply; both at kMaxVolume give a gain of 1.
    const float gain =
        static_cast<float>(c.volume * m_sfxMaster) / static_cast<float>(kMaxVolume * kMaxVolume);
    float left = gain, right = gain;
    // Above centre the left side falls and below it the right. Pan 255 silences the left (0 / 127)
    // and pan 0 silences the right (0 / 128). At centre, and for kStereoPan, both sides keep the
    // full gain.
    if (c.pan != kStereoPan) {
        if (c.pan > kCenterPan)
            left *= static_cast<float>(255 - c.pan) / 127.0f;
        else if (c.pan < kCenterPan)
            right *= static_cast<float>(c.pan) / 128.0f;
    }
    // Source frames per output frame: 22050 Hz mixed at 44100 gives 0.5, so each source frame
    // spans two output frames.
    const double step = static_cast<double>(c.frequency) / m_mixRate;
    float* acc = m_accumulator.data();

    float a[2], b[2];
    int64_t frame = static_cast<int64_t>(c.position);
    // A channel whose first frame cannot be read is stopped before it adds anything.
    if (!frameAt(c, frame, a)) {
        stopAt(index);
        return;
    }
    for (int f = 0; f < frames; ++f) {
        // The output is a linear blend of the frame and the next, by the fractional part of the
        // position.
        const float fraction = static_cast<float>(c.position - static_cast<double>(frame));
        // Past the last frame of a sound that ends, the last frame is held.
        if (fraction != 0.0f && frameAt(c, frame + 1, b)) {
            a[0] += (b[0] - a[0]) * fraction;
            a[1] += (b[1] - a[1]) * fraction;
        }
        acc[2 * f] += a[0] * left;
        acc[2 * f + 1] += a[1] * right;

        c.position += step;
        // fmod keeps a looping sample's position below its length, so it never grows past the
        // frames.
        if (s.type == Sound::Type::Sample && s.loop == LoopMode::Normal) {
            const double length = static_cast<double>(s.pcm->frameCount());
            if (c.position >= length) c.position = std::fmod(c.position, length);
        }
        frame = static_cast<int64_t>(c.position);
        // Ended as soon as the position passes the end, so that the channel
        // reads as stopped right after its last frame.
        if (!frameAt(c, frame, a)) {
            stopAt(index);
            return;
        }
    }
}

// Channels and then modules are summed as floats, with 1.0 as full scale, and converted once at
// the end. out must hold 2 * frames values.
void Mixer::mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t values = static_cast<std::size_t>(frames) * 2;
    m_accumulator.assign(values, 0.0f);
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        if (m_channels[i].sound && !m_channels[i].paused) mixChannel(static_cast<int>(i), frames);
    }
    for (auto& entry : m_sounds) {
        Sound& s = *entry.second;
        if (s.type != Sound::Type::Module || !s.module->playing() || s.modulePaused) continue;
        m_moduleBuffer.resize(values);
        s.module->render(m_moduleBuffer.data(), frames);
        // Dividing by 32768 puts module values on the channels' float scale, which the conversion
        // below multiplies back.
        const float gain = static_cast<float>(s.moduleVolume) / (kMaxVolume * 32768.0f);
        for (std::size_t k = 0; k < values; ++k)
            m_accumulator[k] += static_cast<float>(m_moduleBuffer[k]) * gain;
    }
    for (std::size_t k = 0; k < values; ++k) {
        // For example, 0.5 becomes 16384, and 1.2 becomes 39322, which is clamped to 32767.
        const long v = std::lrint(m_accumulator[k] * 32768.0f);
        out[k] = static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
    }
}

// The caller holds m_mutex. Only unpaused channels and modules that are playing and unpaused
// count.
bool Mixer::sounding() const {
    for (const Channel& c : m_channels)
        if (c.sound && !c.paused) return true;
    for (const auto& entry : m_sounds) {
        const Sound& s = *entry.second;
        if (s.type == Sound::Type::Module && s.module->playing() && !s.modulePaused) return true;
    }
    return false;
}

bool Mixer::waitForSound() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // This answers false at once while something sounds or m_stopWaiting is set. Otherwise it
    // sleeps until play, an unpause, playModule or stopWaiting notifies and the condition holds,
    // and answers true.
    if (m_stopWaiting || sounding()) return false;
    m_soundWake.wait(lock, [&] { return m_stopWaiting || sounding(); });
    return true;
}

void Mixer::stopWaiting() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the lock, so a waiter between its check and its sleep cannot miss the
    // notification.
    m_stopWaiting = true;
    m_soundWake.notify_all();
}

} // namespace platform
