// SPDX-License-Identifier: MIT
#pragma once

// A small GIF writer for tests and benchmarks: an LZW encoder, a code writer
// that can also emit any code sequence (damaged ones included), and a
// builder for the blocks of a file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gifenc {

using Bytes = std::vector<uint8_t>;

// Packs codes least significant bit first, each at the width a decoder
// reads it: the width grows when the decoder's next free entry reaches a
// power of two, up to 12 bits (GIF89a, appendix F).
class CodeWriter {
public:
    explicit CodeWriter(int minCodeSize) : m_min(minCodeSize) { restart(); }

    int clearCode() const { return 1 << m_min; }
    int endCode() const { return clearCode() + 1; }
    // The decoder's next free entry and code width after the codes so far.
    int nextCode() const { return m_next; }
    int codeSize() const { return m_size; }

    void clear() {
        put(clearCode(), m_size);
        restart();
    }
    void end() { put(endCode(), m_size); }
    // A string code; the decoder adds an entry for every one but the first
    // after a clear, until its table holds 4096.
    void code(int c) {
        put(c, m_size);
        if (m_prev >= 0 && m_next < 4096) {
            ++m_next;
            if (m_next == (1 << m_size) && m_size < 12) ++m_size;
        }
        m_prev = c;
    }

    Bytes finish() {
        Bytes out = m_bytes;
        if (m_held > 0) out.push_back(static_cast<uint8_t>(m_bits));
        return out;
    }

private:
    void restart() {
        m_size = m_min + 1;
        m_next = clearCode() + 2;
        m_prev = -1;
    }
    void put(int c, int width) {
        m_bits |= static_cast<uint32_t>(c & ((1 << width) - 1)) << m_held;
        m_held += width;
        while (m_held >= 8) {
            m_bytes.push_back(static_cast<uint8_t>(m_bits));
            m_bits >>= 8;
            m_held -= 8;
        }
    }

    int m_min;
    int m_size = 0;
    int m_next = 0;
    int m_prev = -1;
    uint32_t m_bits = 0;
    int m_held = 0;
    Bytes m_bytes;
};

// What the encoder does when its table is full: send a clear code and
// start over, or go on with the full table and 12-bit codes.
enum class FullTable { Clear, Keep };

// LZW-compresses colour indices (each below 1 << minCodeSize): a clear code
// first, the end code last. codesAfterFull, when given, counts the codes
// after which the decoder's table is full.
inline Bytes encodeLzw(const Bytes& indices, int minCodeSize, FullTable full = FullTable::Clear,
                       int* codesAfterFull = nullptr) {
    CodeWriter writer(minCodeSize);
    writer.clear();
    if (codesAfterFull) *codesAfterFull = 0;
    if (indices.empty()) {
        writer.end();
        return writer.finish();
    }
    std::unordered_map<uint32_t, int> table;
    int next = writer.clearCode() + 2;
    int current = indices[0];
    auto send = [&](int c) {
        writer.code(c);
        if (codesAfterFull && writer.nextCode() == 4096) ++*codesAfterFull;
    };
    for (size_t i = 1; i < indices.size(); ++i) {
        const uint32_t key = (static_cast<uint32_t>(current) << 8) | indices[i];
        const auto found = table.find(key);
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        send(current);
        if (next < 4096) {
            table.emplace(key, next++);
        } else if (full == FullTable::Clear) {
            writer.clear();
            table.clear();
            next = writer.clearCode() + 2;
        }
        current = indices[i];
    }
    send(current);
    writer.end();
    return writer.finish();
}

// Cuts data into sub-blocks of at most blockSize bytes and ends them with a
// zero length.
inline Bytes subBlocks(const Bytes& data, size_t blockSize = 255) {
    Bytes out;
    for (size_t at = 0; at < data.size(); at += blockSize) {
        const size_t n = std::min(blockSize, data.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
    return out;
}

// Colours as 0xRRGGBB; a table is padded with black to a power of two of at
// least 2 entries, as the size field requires.
using Palette = std::vector<uint32_t>;

// One image: its rectangle, packed LZW data (cut into sub-blocks when
// written) and the options, set in a chain: ImageBlock(4, 1, 2, data).at(1, 1).
struct ImageBlock {
    ImageBlock(int w, int h, int minCodes, Bytes data)
        : width(w), height(h), minCodeSize(minCodes), codes(std::move(data)) {}
    ImageBlock& at(int x, int y) {
        left = x;
        top = y;
        return *this;
    }
    ImageBlock& interlace() {
        interlaced = true;
        return *this;
    }
    ImageBlock& withLocal(const Palette& table) {
        local = table;
        return *this;
    }
    ImageBlock& inBlocksOf(size_t n) {
        blockSize = n;
        return *this;
    }

    int left = 0;
    int top = 0;
    int width;
    int height;
    bool interlaced = false;
    Palette local; // empty: no local table
    int minCodeSize;
    Bytes codes;
    size_t blockSize = 255;
};

class Builder {
public:
    // Signature, screen descriptor and the global table (none when empty).
    Builder& header(int width, int height, const Palette& global, int background = 0,
                    const char* signature = "GIF89a") {
        // Byte by byte: GCC 12 takes a range insert of chars into the empty
        // vector for a write past its end (-Wstringop-overflow), wrongly.
        for (int i = 0; i < 6; ++i)
            m_bytes.push_back(static_cast<uint8_t>(signature[i]));
        word(width);
        word(height);
        const int bits = tableBits(global);
        m_bytes.push_back(static_cast<uint8_t>(global.empty() ? 0 : 0x80 | (bits - 1)));
        m_bytes.push_back(static_cast<uint8_t>(background));
        m_bytes.push_back(0);
        table(global, bits);
        return *this;
    }
    Builder& raw(const Bytes& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Builder& extension(int label, const std::vector<Bytes>& blocks) {
        m_bytes.push_back(0x21);
        m_bytes.push_back(static_cast<uint8_t>(label));
        for (const Bytes& b : blocks) {
            m_bytes.push_back(static_cast<uint8_t>(b.size()));
            raw(b);
        }
        m_bytes.push_back(0);
        return *this;
    }
    // transparent < 0: the flag is clear (the index byte still holds 0).
    Builder& graphicControl(int transparent, int delay = 10) {
        return extension(0xF9, {{static_cast<uint8_t>(transparent >= 0 ? 1 : 0),
                                 static_cast<uint8_t>(delay), static_cast<uint8_t>(delay >> 8),
                                 static_cast<uint8_t>(transparent >= 0 ? transparent : 0)}});
    }
    Builder& netscapeLoop(int count = 0) {
        const std::string id = "NETSCAPE2.0";
        return extension(0xFF,
                         {Bytes(id.begin(), id.end()),
                          {1, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)}});
    }
    Builder& image(const ImageBlock& block) {
        m_bytes.push_back(0x2C);
        word(block.left);
        word(block.top);
        word(block.width);
        word(block.height);
        const int bits = tableBits(block.local);
        m_bytes.push_back(static_cast<uint8_t>((block.local.empty() ? 0 : 0x80 | (bits - 1)) |
                                               (block.interlaced ? 0x40 : 0)));
        table(block.local, bits);
        m_bytes.push_back(static_cast<uint8_t>(block.minCodeSize));
        m_rasterStart = m_bytes.size();
        raw(subBlocks(block.codes, block.blockSize));
        return *this;
    }
    Builder& trailer() {
        m_bytes.push_back(0x3B);
        return *this;
    }

    const Bytes& bytes() const { return m_bytes; }
    // Offset of the first raster byte of the last image (just past its
    // minimum code size).
    size_t rasterStart() const { return m_rasterStart; }

private:
    static int tableBits(const Palette& p) {
        int bits = 1;
        while ((size_t(1) << bits) < p.size() && bits < 8)
            ++bits;
        return bits;
    }
    void word(int v) {
        m_bytes.push_back(static_cast<uint8_t>(v));
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void table(const Palette& p, int bits) {
        if (p.empty()) return;
        for (size_t i = 0; i < (size_t(1) << bits); ++i) {
            const uint32_t c = i < p.size() ? p[i] : 0;
            m_bytes.push_back(static_cast<uint8_t>(c >> 16));
            m_bytes.push_back(static_cast<uint8_t>(c >> 8));
            m_bytes.push_back(static_cast<uint8_t>(c));
        }
    }

    Bytes m_bytes;
    size_t m_rasterStart = 0;
};

} // namespace gifenc
