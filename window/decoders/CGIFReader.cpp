// SPDX-License-Identifier: MIT
#include "window/decoders/CGIFReader.h"

#include "io/InputStream.h"

#include <algorithm>
#include <cstring>

// Carries decoded indices to their rows on the screen buffer. Rows and
// columns outside the logical screen are dropped, and decoding may stop as
// soon as nothing that is still to come could land on the screen: a huge
// image rectangle on a small screen then costs no more than what is seen.
class CGIFReader::RasterOutput {
public:
    RasterOutput(uint8_t* screen, size_t stride, int screenWidth, int screenHeight, int left,
                 int top, int width, int height, bool interlaced)
        : m_screen(screen), m_stride(stride), m_screenHeight(screenHeight), m_left(left),
          m_top(top), m_width(width), m_height(height), m_interlaced(interlaced),
          m_visible(std::clamp(screenWidth - left, 0, width)) {
        if (width <= 0 || height <= 0)
            m_done = true;
        else
            startRow();
    }

    bool done() const { return m_done; }

    // Writes the n bytes that end at end in the order last to first: the
    // decoding stack holds each string backwards.
    void putReversed(const uint8_t* end, int n) {
        // Most strings land inside the shown part of a row. The cursor is
        // read into locals first: the byte stores could alias it.
        const int col = m_col;
        uint8_t* const row = m_row;
        if (row && n <= m_visible - col && n < m_width - col) {
            uint8_t* d = row + col;
            for (int i = 0; i < n; ++i)
                d[i] = *--end;
            m_col = col + n;
            return;
        }
        putSpanning(end, n);
    }

private:
    void putSpanning(const uint8_t* end, int n) {
        while (n > 0) {
            const int take = std::min(n, m_width - m_col);
            if (m_row) {
                const int shown = std::min(take, m_visible - m_col);
                uint8_t* d = m_row + m_col;
                const uint8_t* s = end;
                for (int i = 0; i < shown; ++i)
                    d[i] = *--s;
            }
            end -= take;
            n -= take;
            m_col += take;
            if (m_col == m_width) {
                m_col = 0;
                nextRow();
                if (m_done) return;
            }
        }
    }

    // Interlaced rows come in four passes: every 8th row from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};

    void startRow() {
        const long long screenY = static_cast<long long>(m_top) + m_y;
        if (m_visible > 0 && screenY < m_screenHeight) {
            m_row =
                m_screen + static_cast<size_t>(screenY) * m_stride + static_cast<size_t>(m_left);
            return;
        }
        m_row = nullptr;
        // Rows only grow within a pass, so below the screen in the last (or
        // only) pass nothing more can be seen.
        if (m_visible <= 0 || !m_interlaced || m_pass == 3) m_done = true;
    }

    void nextRow() {
        if (++m_rowsDone >= m_height) {
            m_done = true;
            return;
        }
        if (!m_interlaced) {
            ++m_y;
        } else {
            m_y += kPassStep[m_pass];
            while (m_y >= m_height) {
                if (++m_pass >= 4) {
                    m_done = true;
                    return;
                }
                m_y = kPassStart[m_pass];
            }
        }
        startRow();
    }

    uint8_t* m_screen;
    size_t m_stride;
    int m_screenHeight;
    int m_left;
    int m_top;
    int m_width;
    int m_height;
    bool m_interlaced;
    int m_visible;
    int m_pass = 0;
    int m_y = 0;
    int m_rowsDone = 0;
    int m_col = 0;
    uint8_t* m_row = nullptr;
    bool m_done = false;
};

CGIFReader::CGIFReader() = default;

CGIFReader::~CGIFReader() {
    if (m_stream) m_stream->release();
}

bool CGIFReader::refill() {
    if (m_inEnded) return false;
    // A stream answers 0 (or less) only at its end or on an error; either
    // way nothing more will come, and asking again could loop for ever.
    const int n = m_stream ? m_stream->read(m_input, 0, kInputSize) : 0;
    m_inPos = 0;
    if (n <= 0) {
        m_inEnded = true;
        m_inLen = 0;
        return false;
    }
    m_inLen = std::min(n, kInputSize);
    return true;
}

size_t CGIFReader::readBytes(uint8_t* dst, size_t n) {
    size_t done = 0;
    while (done < n) {
        if (m_inPos >= m_inLen && !refill()) break;
        const size_t chunk = std::min(n - done, static_cast<size_t>(m_inLen - m_inPos));
        if (dst) std::memcpy(dst + done, m_input + m_inPos, chunk);
        m_inPos += static_cast<int>(chunk);
        done += chunk;
    }
    return done;
}

bool CGIFReader::Open(io::InputStream* stream) {
    if (stream) stream->addRef();
    if (m_stream) m_stream->release();
    m_stream = stream;
    m_inPos = m_inLen = 0;
    m_inEnded = false;
    m_transparentIndex = -1;
    m_hasGlobalColours = false;

    uint8_t signature[6];
    if (readBytes(signature, 6) != 6 || std::memcmp(signature, "GIF", 3) != 0 ||
        (std::memcmp(signature + 3, "87a", 3) != 0 && std::memcmp(signature + 3, "89a", 3) != 0))
        return false;
    uint8_t screen[7];
    if (readBytes(screen, 7) != 7) return false;
    m_width = readWord(screen);
    m_height = readWord(screen + 2);
    const uint8_t packed = screen[4];
    m_background = screen[5];
    m_hasGlobalColours = (packed & 0x80) != 0;
    m_globalColourBits = (packed & 7) + 1;
    if (m_hasGlobalColours) {
        const size_t size = (size_t(1) << m_globalColourBits) * 3;
        if (readBytes(&m_globalColours[0][0], size) != size) return false;
    }
    return true;
}

bool CGIFReader::skipSubBlocks() {
    for (;;) {
        const int len = readByte();
        if (len < 0) return false;
        if (len == 0) return true;
        if (readBytes(nullptr, static_cast<size_t>(len)) != static_cast<size_t>(len)) return false;
    }
}

bool CGIFReader::readExtension() {
    const int label = readByte();
    if (label < 0) return false;
    // Of all extensions only the graphic control's transparency counts; the
    // loop count of "NETSCAPE2.0", comments and plain text are skipped.
    if (label == 0xF9) {
        const int len = readByte();
        if (len < 0) return false;
        if (len == 0) return true;
        uint8_t data[255];
        if (readBytes(data, static_cast<size_t>(len)) != static_cast<size_t>(len)) return false;
        // Flags, delay (2 bytes), transparent index: a shorter block carries
        // no index, and reading on would take the next block's bytes.
        if (len >= 4 && (data[0] & 1)) m_transparentIndex = data[3];
    }
    return skipSubBlocks();
}

void CGIFReader::resetTable() {
    m_clearCode = 1 << m_minCodeSize;
    m_endCode = m_clearCode + 1;
    m_nextCode = m_clearCode + 2;
    m_prevCode = -1;
    m_codeSize = m_minCodeSize + 1;
    m_codeMask = (1 << m_codeSize) - 1;
    for (int i = 0; i < m_clearCode; ++i) {
        m_prefix[i] = 0;
        m_suffix[i] = static_cast<uint8_t>(i);
    }
    m_stackTop = m_stack;
}

void CGIFReader::decodeRaster(RasterOutput& out) {
    // The state lives in locals while decoding: every output byte is stored
    // through a byte pointer, which could alias the members and would make
    // the compiler reload them after each store.
    const int clearCode = m_clearCode;
    const int endCode = m_endCode;
    const int startCodeSize = m_minCodeSize + 1;
    int codeSize = m_codeSize;
    int codeMask = m_codeMask;
    int nextCode = m_nextCode;
    int prevCode = m_prevCode;
    int firstChar = m_firstChar;
    int32_t* const prefix = m_prefix;
    uint8_t* const suffix = m_suffix;
    uint8_t* const stack = m_stack;
    uint8_t* const stackEnd = m_stack + kTableSize;
    uint8_t* sp = stack;

    uint32_t bits = 0;
    int held = 0;
    uint8_t block[255];
    bool stop = out.done();
    while (!stop) {
        const int len = readByte();
        if (len <= 0) break;
        const size_t got = readBytes(block, static_cast<size_t>(len));
        for (size_t i = 0; i < got && !stop; ++i) {
            bits |= static_cast<uint32_t>(block[i]) << held;
            held += 8;
            while (held >= codeSize) {
                const int code = static_cast<int>(bits & static_cast<uint32_t>(codeMask));
                bits >>= codeSize;
                held -= codeSize;
                if (code == endCode) {
                    stop = true;
                    break;
                }
                if (code == clearCode) {
                    codeSize = startCodeSize;
                    codeMask = (1 << codeSize) - 1;
                    nextCode = clearCode + 2;
                    prevCode = -1;
                    continue;
                }
                if (prevCode < 0) {
                    // Only a root can open a string table: anything else
                    // would name an entry left over from before the clear.
                    if (code >= clearCode) {
                        stop = true;
                        break;
                    }
                    firstChar = suffix[code];
                    prevCode = code;
                    const uint8_t byte = static_cast<uint8_t>(firstChar);
                    out.putReversed(&byte + 1, 1);
                    if (out.done()) {
                        stop = true;
                        break;
                    }
                    continue;
                }
                if (code > nextCode) {
                    stop = true;
                    break;
                }
                sp = stack;
                int entry = code;
                if (code == nextCode) {
                    // The string is not in the table yet: it is the previous
                    // one followed by its own first byte.
                    *sp++ = static_cast<uint8_t>(firstChar);
                    entry = prevCode;
                }
                // Each entry extends a lower one, so a chain holds fewer
                // than kTableSize bytes; the bound only guards that.
                while (entry > clearCode && sp < stackEnd) {
                    *sp++ = suffix[entry];
                    entry = prefix[entry];
                }
                if (entry > clearCode || sp == stackEnd) {
                    stop = true;
                    break;
                }
                firstChar = suffix[entry];
                *sp++ = static_cast<uint8_t>(firstChar);
                // A full table keeps 12-bit codes and stays as it is until
                // the next clear code.
                if (nextCode < kTableSize) {
                    prefix[nextCode] = prevCode;
                    suffix[nextCode] = static_cast<uint8_t>(firstChar);
                    ++nextCode;
                    if ((nextCode & codeMask) == 0 && nextCode < kTableSize) {
                        ++codeSize;
                        codeMask += nextCode;
                    }
                }
                prevCode = code;
                out.putReversed(sp, static_cast<int>(sp - stack));
                sp = stack;
                if (out.done()) {
                    stop = true;
                    break;
                }
            }
        }
        // The stream ended inside the sub-block.
        if (got < static_cast<size_t>(len)) break;
    }

    m_codeSize = codeSize;
    m_codeMask = codeMask;
    m_nextCode = nextCode;
    m_prevCode = prevCode;
    m_firstChar = static_cast<uint8_t>(firstChar);
    m_stackTop = sp;
}

bool CGIFReader::GetNextImage(unsigned char* screen, tagRGBQUAD* colours, int screenStride,
                              tagRECT* where) {
    return GetNextImage(screen, colours, screenStride, where, m_width, m_height);
}

bool CGIFReader::GetNextImage(unsigned char* screen, tagRGBQUAD* colours, int screenStride,
                              tagRECT* where, int screenWidth, int screenHeight) {
    screenWidth = std::clamp(screenWidth, 0, m_width);
    screenHeight = std::clamp(screenHeight, 0, m_height);
    if (!m_stream || !screen || !colours || screenStride < screenWidth) return false;
    for (;;) {
        const int block = readByte();
        if (block < 0) return false;
        if (block == 0) continue;
        if (block == 0x21) {
            if (!readExtension()) return false;
            continue;
        }
        if (block == 0x2C) break;
        return false;
    }

    uint8_t descriptor[9];
    if (readBytes(descriptor, 9) != 9) return false;
    const int left = readWord(descriptor);
    const int top = readWord(descriptor + 2);
    const int width = readWord(descriptor + 4);
    const int height = readWord(descriptor + 6);
    const uint8_t packed = descriptor[8];
    m_interlaced = (packed & 0x40) != 0;
    const bool hasLocalColours = (packed & 0x80) != 0;
    if (!hasLocalColours && !m_hasGlobalColours) return false;
    uint8_t localColours[256][3];
    const int localBits = (packed & 7) + 1;
    if (hasLocalColours) {
        const size_t size = (size_t(1) << localBits) * 3;
        if (readBytes(&localColours[0][0], size) != size) return false;
    }

    // The table holds 4096 entries, so a wider start cannot be decoded;
    // below 2 the code width would not grow as the entries need, and GIF
    // itself allows no less.
    const int minCodeSize = readByte();
    if (minCodeSize < 2 || minCodeSize > 11) return false;
    m_minCodeSize = static_cast<uint8_t>(minCodeSize);

    int fill = 0;
    if (m_transparentIndex >= 0)
        fill = m_transparentIndex;
    else if (m_hasGlobalColours)
        fill = m_background;
    std::memset(screen, fill,
                static_cast<size_t>(screenStride) * static_cast<size_t>(screenHeight));

    resetTable();
    RasterOutput out(screen, static_cast<size_t>(screenStride), screenWidth, screenHeight, left,
                     top, width, height, m_interlaced);
    decodeRaster(out);

    const uint8_t(*table)[3] = hasLocalColours ? localColours : m_globalColours;
    const int entries = 1 << (hasLocalColours ? localBits : m_globalColourBits);
    for (int i = 0; i < entries; ++i) {
        colours[i].red = table[i][0];
        colours[i].green = table[i][1];
        colours[i].blue = table[i][2];
        colours[i].reserved = 0;
    }
    if (where) *where = tagRECT{left, top, left + width, top + height};
    return true;
}

bool CGIFReader::CutShort() {
    if (!m_stream) return false;
    for (;;) {
        const int block = readByte();
        if (block < 0 || block == 0x3B) return false;
        if (block == 0) continue;
        if (block == 0x21) {
            if (!readExtension()) return true;
            continue;
        }
        if (block != 0x2C) return false;
        // The descriptor, the local colour table, the minimum code size and
        // the raster's sub-blocks.
        uint8_t descriptor[9];
        if (readBytes(descriptor, 9) != 9) return true;
        const uint8_t packed = descriptor[8];
        const size_t colours = (packed & 0x80) ? (size_t(1) << ((packed & 7) + 1)) * 3 : 0;
        if (readBytes(nullptr, colours) != colours || readByte() < 0 || !skipSubBlocks())
            return true;
    }
}
