// SPDX-License-Identifier: MIT
#pragma once

// Sound files made by the tests themselves: 16-bit PCM WAV, Ogg Vorbis (with
// libvorbisenc) and a ProTracker module, plus a pull of mixed frames.

#include "platform/SoundKit.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

inline void putLe(std::vector<unsigned char>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A canonical 16-bit PCM WAV file; samples are interleaved by channel.
inline std::vector<unsigned char> makeWav(const std::vector<int16_t>& samples, int channels,
                                          int rate) {
    std::vector<unsigned char> out;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    putLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(out, 16, 4);
    putLe(out, 1, 2); // PCM
    putLe(out, static_cast<uint32_t>(channels), 2);
    putLe(out, static_cast<uint32_t>(rate), 4);
    putLe(out, static_cast<uint32_t>(rate * channels * 2), 4);
    putLe(out, static_cast<uint32_t>(channels * 2), 2);
    putLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLe(out, dataBytes, 4);
    for (int16_t s : samples)
        putLe(out, static_cast<uint16_t>(s), 2);
    return out;
}

// n distinct values, none of them 0, so that every frame of a sound can be
// told apart in the mixed output.
inline std::vector<int16_t> ramp(int n, int start = 100, int stepBy = 10) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<int16_t>(start + i * stepBy);
    return v;
}

inline std::vector<float> sine(int frames, double hz, int rate, double amplitude) {
    std::vector<float> v(static_cast<size_t>(frames));
    const double pi = std::acos(-1.0);
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2 * pi * hz * i / rate));
    return v;
}

// An Ogg Vorbis file of the interleaved samples; empty when the encoder
// refuses the layout.
inline std::vector<unsigned char> encodeVorbis(const std::vector<float>& samples, int channels,
                                               int rate, float quality = 0.6f) {
    std::vector<unsigned char> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    ogg_page og;
    auto writePage = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &og) != 0)
        writePage();

    auto drain = [&] {
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0)
                    writePage();
            }
        }
    };
    const int frames = static_cast<int>(samples.size()) / channels;
    for (int pos = 0; pos < frames;) {
        const int n = std::min(1024, frames - pos);
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = samples[static_cast<size_t>((pos + i) * channels + c)];
        vorbis_analysis_wrote(&vd, n);
        drain();
        pos += n;
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og) != 0)
        writePage();

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// A four-channel ProTracker module ("M.K."): one pattern whose first row
// starts sample 1, a looping square wave, at period 428, on channel 1.
inline std::vector<unsigned char> squareWaveMod() {
    std::vector<unsigned char> m(1084 + 1024, 0);
    const std::string title = "pelmaroo test";
    std::copy(title.begin(), title.end(), m.begin());
    auto putBe16 = [&](size_t at, int v) {
        m[at] = static_cast<unsigned char>(v >> 8);
        m[at + 1] = static_cast<unsigned char>(v);
    };
    for (int s = 0; s < 31; ++s)
        putBe16(20 + 30 * static_cast<size_t>(s) + 28, 1); // no loop
    const size_t first = 20;
    putBe16(first + 22, 32); // length in words
    m[first + 25] = 64;      // volume
    putBe16(first + 26, 0);  // loop start
    putBe16(first + 28, 32); // loop length in words
    m[950] = 1;              // song length
    m[951] = 127;
    m[1080] = 'M';
    m[1081] = '.';
    m[1082] = 'K';
    m[1083] = '.';
    // Row 0, channel 1: sample 1, period 428 (0x1AC), no effect.
    m[1084] = 0x01;
    m[1085] = 0xAC;
    m[1086] = 0x10;
    m[1087] = 0x00;
    for (int i = 0; i < 64; ++i)
        m.push_back(i < 32 ? 0x50 : 0xB0);
    return m;
}

// The next frames stereo frames of the kit's output.
inline std::vector<int16_t> pullFrames(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0);
    platform::SoundKit::pull(out.data(), frames);
    return out;
}

inline int peak(const std::vector<int16_t>& frames) {
    int p = 0;
    for (int16_t v : frames)
        p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

} // namespace testsupport
