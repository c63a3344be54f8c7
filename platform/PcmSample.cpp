// SPDX-License-Identifier: MIT
#include "platform/PcmSample.h"

#include "platform/VorbisStream.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Only a RIFF container whose form type at offset 8 is WAVE counts; 12 bytes are needed to read
// both tags.
bool isWave(const unsigned char* data, std::size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

// RIFF stores its lengths little-endian.
uint32_t readLE32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void writeLE32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// SDL allocates the length a chunk claims before it reads the chunk, so a
// file of 200 bytes that claims a data chunk of 4 GB has it ask for 4 GB.
// The claims are cut to the bytes that follow them, which is what SDL reads
// of a chunk cut short in any case.
std::vector<unsigned char> withLengthsInTheFile(const unsigned char* data, std::size_t size) {
    // The caller's bytes are const, so the lengths are rewritten in a copy. The RIFF length at
    // offset 4 is capped to size - 8, the bytes after it.
    std::vector<unsigned char> bytes(data, data + size);
    writeLE32(bytes.data() + 4,
              static_cast<uint32_t>(std::min<std::size_t>(readLE32(data + 4), size - 8)));
    // Chunks are padded to an even length.
    for (std::size_t at = 12; at + 8 <= size;) {
        // left is what follows this chunk's 8-byte header. Example: size 200 and a chunk at 12
        // claiming 4 GB give left = 180 and length 180, so at becomes 200 and the walk ends.
        const std::size_t left = size - at - 8;
        const std::size_t length = std::min<std::size_t>(readLE32(data + at + 4), left);
        writeLE32(bytes.data() + at + 4, static_cast<uint32_t>(length));
        // An odd length of 5 advances at by 14, skipping the pad byte.
        at += 8 + length + (length & 1);
    }
    return bytes;
}

std::unique_ptr<PcmSample> decodeWave(const unsigned char* data, std::size_t size) {
    const std::vector<unsigned char> file = withLengthsInTheFile(data, size);
    // SDL reads the copy, not data, so it sees the cut lengths; the size is capped because SDL
    // takes an int.
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(),
                                       static_cast<int>(std::min<std::size_t>(size, 0x7FFFFFFF)));
    if (!rw) return nullptr;
    SDL_AudioSpec spec;
    Uint8* pcm = nullptr;
    Uint32 length = 0;
    // With freesrc set to 1, SDL closes rw whether or not the load succeeds.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &pcm, &length)) {
        std::fprintf(stderr, "Sound: unreadable WAV data: %s\n", SDL_GetError());
        return nullptr;
    }
    // Frees SDL's PCM buffer on every return below.
    struct FreeWav {
        Uint8* p;
        ~FreeWav() { SDL_FreeWAV(p); }
    } freeWav{pcm};

    // More than two channels are converted down to stereo. The rate is left unchanged, because the
    // mixer resamples.
    const int channels = spec.channels >= 2 ? 2 : 1;
    SDL_AudioCVT cvt;
    if (spec.freq < 1 ||
        SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS,
                          static_cast<Uint8>(channels), spec.freq) < 0) {
        std::fprintf(stderr, "Sound: WAV layout not supported: %s\n", SDL_GetError());
        return nullptr;
    }
    // Bytes per input frame; length is trimmed to whole frames, e.g. 1003 bytes of 16-bit stereo
    // (4 per frame) become 1000.
    const int inFrameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    if (inFrameBytes <= 0) return nullptr;
    length -= length % static_cast<Uint32>(inFrameBytes);
    // The buffer must hold length * len_mult bytes, and cvt.len is an int, so a product past 2^31
    // - 1 is refused.
    if (length > 0x7FFFFFFFu / static_cast<Uint32>(cvt.len_mult > 0 ? cvt.len_mult : 1))
        return nullptr;

    std::vector<Uint8> bytes(static_cast<std::size_t>(length) *
                             static_cast<std::size_t>(cvt.len_mult));
    if (length > 0) std::memcpy(bytes.data(), pcm, length);
    std::size_t converted = length;
    // SDL converts in place within bytes and reports the converted size in len_cvt.
    if (cvt.needed && length > 0) {
        cvt.buf = bytes.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
        converted = static_cast<std::size_t>(cvt.len_cvt);
    }
    // Rounds down to whole frames of floats in the output channel count.
    const std::size_t count = converted / sizeof(float) / static_cast<std::size_t>(channels) *
                              static_cast<std::size_t>(channels);
    std::vector<float> frames(count);
    if (count > 0) std::memcpy(frames.data(), bytes.data(), count * sizeof(float));
    return std::make_unique<PcmSample>(std::move(frames), channels, spec.freq);
}

std::unique_ptr<PcmSample> decodeVorbis(const unsigned char* data, std::size_t size) {
    std::unique_ptr<VorbisStream> stream = VorbisStream::open(data, size);
    if (!stream) return nullptr;
    const int channels = stream->channels();
    std::vector<float> frames;
    constexpr int kChunk = 4096;
    std::vector<float> chunk(static_cast<std::size_t>(kChunk * channels));
    int n;
    // read answers frames, each of channels floats; the first answer of 0 or less ends decoding,
    // keeping the frames read before it.
    while ((n = stream->read(chunk.data(), kChunk)) > 0)
        frames.insert(frames.end(), chunk.begin(), chunk.begin() + n * channels);
    return std::make_unique<PcmSample>(std::move(frames), channels, stream->rate());
}

} // namespace

// Any count other than 2 is taken as mono; floats short of a whole frame at the end are dropped.
PcmSample::PcmSample(std::vector<float> frames, int channels, int rate)
    : m_frames(std::move(frames)), m_channels(channels == 2 ? 2 : 1), m_rate(rate) {
    m_frames.resize(m_frames.size() / static_cast<std::size_t>(m_channels) *
                    static_cast<std::size_t>(m_channels));
}

// The decoder is chosen by the first bytes alone; anything else is null.
std::unique_ptr<PcmSample> PcmSample::decode(const unsigned char* data, std::size_t size) {
    if (!data) return nullptr;
    if (isWave(data, size)) return decodeWave(data, size);
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return decodeVorbis(data, size);
    return nullptr;
}

} // namespace platform
