// SPDX-License-Identifier: MIT
#include "platform/VorbisStream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The decoder's view of the borrowed bytes.
struct MemoryBlock {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
};

} // namespace

struct VorbisStream::Impl {
    MemoryBlock source;
    OggVorbis_File file{};
    int channels = 0;
    int rate = 0;
    bool broken = false;

    ~Impl() { ov_clear(&file); }
};

namespace {

std::size_t readBytes(void* ptr, std::size_t size, std::size_t count, void* source) {
    auto* m = static_cast<MemoryBlock*>(source);
    if (size == 0) return 0;
    const std::size_t wanted = size * count;
    const std::size_t n = std::min(wanted, m->size - m->pos) / size * size;
    std::memcpy(ptr, m->data + m->pos, n);
    m->pos += n;
    return n / size;
}

int seekBytes(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemoryBlock*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(m->pos);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(m->size);
    else if (whence != SEEK_SET)
        return -1;
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(m->size)) return -1;
    m->pos = static_cast<std::size_t>(target);
    return 0;
}

long tellBytes(void* source) {
    return static_cast<long>(static_cast<MemoryBlock*>(source)->pos);
}

// A run of holes longer than this means the file is damaged beyond use.
constexpr int kMaxHolesInARow = 64;

} // namespace

VorbisStream::VorbisStream(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

VorbisStream::~VorbisStream() = default;

std::unique_ptr<VorbisStream> VorbisStream::open(const unsigned char* data, std::size_t size) {
    if (!data || size < 4 || std::memcmp(data, "OggS", 4) != 0) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->source.data = data;
    impl->source.size = size;
    const ov_callbacks callbacks{readBytes, seekBytes, nullptr, tellBytes};
    // On failure ov_open_callbacks clears the file itself; clearing it again
    // in ~Impl is harmless since it is then all zeros.
    if (ov_open_callbacks(&impl->source, &impl->file, nullptr, 0, callbacks) != 0) {
        impl->file = OggVorbis_File{};
        return nullptr;
    }
    const vorbis_info* info = ov_info(&impl->file, -1);
    if (!info || info->channels < 1 || info->rate < 1 || info->rate > 1000000) return nullptr;
    impl->channels = info->channels == 2 ? 2 : 1;
    impl->rate = static_cast<int>(info->rate);
    return std::unique_ptr<VorbisStream>(new VorbisStream(std::move(impl)));
}

int VorbisStream::channels() const {
    return m->channels;
}

int VorbisStream::rate() const {
    return m->rate;
}

int VorbisStream::read(float* out, int maxFrames) {
    if (m->broken || maxFrames <= 0) return 0;
    for (int holes = 0; holes < kMaxHolesInARow; ++holes) {
        float** pcm = nullptr;
        int link = 0;
        const long n = ov_read_float(&m->file, &pcm, maxFrames, &link);
        if (n == OV_HOLE) continue;
        if (n < 0) {
            m->broken = true;
            return 0;
        }
        if (n == 0) return 0;
        // A chained file may change its channel count from one link to the
        // next; each link is mapped onto the layout chosen at open.
        const vorbis_info* info = ov_info(&m->file, link);
        const int in = info ? info->channels : 1;
        const int frames = static_cast<int>(n);
        for (int f = 0; f < frames; ++f) {
            if (m->channels == 2 && in == 2) {
                out[2 * f] = pcm[0][f];
                out[2 * f + 1] = pcm[1][f];
            } else if (m->channels == 2) {
                // A mono link, or one of many channels, in a stereo file.
                float sum = 0;
                for (int c = 0; c < in; ++c)
                    sum += pcm[c][f];
                out[2 * f] = out[2 * f + 1] = sum / static_cast<float>(in);
            } else {
                float sum = 0;
                for (int c = 0; c < in; ++c)
                    sum += pcm[c][f];
                out[f] = sum / static_cast<float>(in);
            }
        }
        return frames;
    }
    m->broken = true;
    return 0;
}

bool VorbisStream::rewind() {
    if (ov_pcm_seek(&m->file, 0) != 0 && ov_raw_seek(&m->file, 0) != 0) {
        m->broken = true;
        return false;
    }
    m->broken = false;
    return true;
}

} // namespace platform
