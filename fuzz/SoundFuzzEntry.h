// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ModulePlayer.h"
#include "platform/PcmSample.h"
#include "platform/VorbisStream.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace fuzzing {

// Sound bytes through each reader the sound kit has: a sample decoded whole
// (WAV or Ogg Vorbis), a stream decoded as it plays, and a music module
// rendered for a moment. Frames must be finite and within [-1, 1]. Shared by
// the fuzz target and the regression test that replays its findings.
inline void soundEntry(const uint8_t* data, size_t size) {
    const auto inRange = [](const float* frames, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (!(frames[i] >= -1.0f && frames[i] <= 1.0f)) return false;
        return true;
    };
    if (const std::unique_ptr<platform::PcmSample> sample = platform::PcmSample::decode(data, size)) {
        if (sample->channels() < 1 || sample->channels() > 2 || sample->rate() <= 0 ||
            !inRange(sample->frames(),
                     static_cast<size_t>(sample->frameCount()) * sample->channels()))
            std::abort();
    }
    if (const std::unique_ptr<platform::VorbisStream> stream =
            platform::VorbisStream::open(data, size)) {
        const int channels = stream->channels();
        if (channels < 1 || channels > 2) std::abort();
        std::vector<float> frames(4096 * static_cast<size_t>(channels));
        // A stream plays for as long as the file says; a moment of it is
        // enough to meet its damage, and twice, since streams loop.
        for (int pass = 0; pass < 2; ++pass) {
            for (int reads = 0; reads < 64; ++reads) {
                const int n = stream->read(frames.data(), 4096);
                if (n < 0 || n > 4096) std::abort();
                if (!inRange(frames.data(), static_cast<size_t>(n) * channels)) std::abort();
                if (n == 0) break;
            }
            if (!stream->rewind()) break;
        }
    }
    if (const std::unique_ptr<platform::ModulePlayer> module =
            platform::ModulePlayer::load(data, size)) {
        if (module->start(22050)) {
            std::vector<int16_t> frames(2 * 2048);
            for (int i = 0; i < 8 && module->playing(); ++i)
                module->render(frames.data(), 2048);
        }
    }
}

} // namespace fuzzing
