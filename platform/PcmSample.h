// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A whole sound decoded into memory: 32-bit float frames in [-1, 1], one
// channel or two interleaved, at the rate the file was recorded at (the
// mixer resamples while it plays, so that a channel's frequency can change).
//
// Threads: immutable after decoding.
class PcmSample {
public:
    PcmSample(std::vector<float> frames, int channels, int rate);

    // Decodes a WAV file (any encoding SDL reads) or an Ogg Vorbis file,
    // recognised by their first bytes. Null for anything else and for a file
    // whose headers cannot be read; a file damaged further on keeps the
    // frames decoded before the damage.
    static std::unique_ptr<PcmSample> decode(const unsigned char* data, std::size_t size);

    int channels() const { return m_channels; }
    int rate() const { return m_rate; }
    int64_t frameCount() const { return static_cast<int64_t>(m_frames.size()) / m_channels; }
    const float* frames() const { return m_frames.data(); }

private:
    std::vector<float> m_frames;
    int m_channels;
    int m_rate;
};

} // namespace platform
