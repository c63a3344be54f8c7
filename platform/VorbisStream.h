// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// An Ogg Vorbis decoder over a block of memory that it borrows: the block
// must outlive the decoder. Frames come out as 32-bit floats in [-1, 1], one
// channel or two interleaved; files of more channels are mixed down to one.
//
// Threads: one thread at a time.
class VorbisStream {
public:
    // Null when the bytes are not an Ogg Vorbis file or its headers are bad.
    static std::unique_ptr<VorbisStream> open(const unsigned char* data, std::size_t size);
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // 1 or 2.
    int channels() const;
    // Hz, as the first logical stream declares it.
    int rate() const;

    // Decodes up to maxFrames frames into out (maxFrames x channels()
    // floats). Answers the number of frames written; 0 at the end of the
    // file and after damage that decoding cannot step over.
    int read(float* out, int maxFrames);
    // Goes back to the first frame; false when the file cannot be sought.
    bool rewind();

private:
    struct Impl;
    explicit VorbisStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

} // namespace platform
