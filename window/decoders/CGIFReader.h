// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace io {
class InputStream;
}

// One colour of a table, in the Windows order the picture code expects.
struct tagRGBQUAD {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
};

// Edges of a rectangle; right and bottom lie just outside it.
struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Parses a GIF stream (87a or 89a) and decompresses an image's LZW raster
// into 8-bit colour indices on a screen buffer of the logical screen's size.
// Each reader is used by one thread at a time; readers share nothing.
class CGIFReader {
public:
    CGIFReader();
    // Releases the stream.
    ~CGIFReader();
    CGIFReader(const CGIFReader&) = delete;
    CGIFReader& operator=(const CGIFReader&) = delete;

    // Keeps a reference to stream and reads the header, the screen
    // descriptor and the global colour table; false when the signature is
    // not "GIF87a" or "GIF89a" or the stream ends inside the header.
    bool Open(io::InputStream* stream);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The transparent colour index, or -1 when none was seen.
    int TransIndex() const { return m_transparentIndex; }

    // Finds the next image and decodes it into screen, a buffer of
    // screenStride x GetHeight() bytes, at the image's place; the parts of
    // the screen it does not cover are clipped away. The whole buffer is
    // first filled with the transparent index when there is one, else the
    // background index of the global table (0 without one), so that screen
    // the image leaves open (or a damaged raster never reached) has a
    // defined colour. Fills the colour quads from the local table, else the
    // global one, and answers the image rectangle in where.
    // False at the end of the stream, on a block byte other than 0, 0x21 and
    // 0x2C, when the image has no colour table at all, or when its minimum
    // code size is outside 2 to 11. Damaged or truncated raster data only
    // ends the decoding early.
    bool GetNextImage(unsigned char* screen, tagRGBQUAD* colours, int screenStride, tagRECT* where);
    // The same on a screen buffer that holds only the top left screenWidth
    // x screenHeight pixels of the logical screen (at most all of it): what
    // falls outside is dropped, and the raster is decoded no further than
    // what can still land on it.
    bool GetNextImage(unsigned char* screen, tagRGBQUAD* colours, int screenStride, tagRECT* where,
                      int screenWidth, int screenHeight);
    // Right after Open, instead of decoding: whether the stream ends inside
    // a block, such as an image's raster, which GetNextImage takes without
    // a word. Walks every block, skipping the rasters undecoded. One that
    // ends where the next block would start lacks only the trailer (0x3B)
    // that closes a GIF file, which some writers leave out and GetNextImage
    // never looks for: it is whole. A block byte the reader does not know
    // ends the walk with false: it would not read past it either.
    bool CutShort();

private:
    static constexpr int kTableSize = 4096;
    static constexpr int kInputSize = 4096;

    class RasterOutput;

    // Buffered input: sub-blocks and tables are copied out of one block read
    // at a time rather than fetched byte by byte through the stream.
    int readByte() {
        if (m_inPos < m_inLen || refill()) return m_input[m_inPos++];
        return -1;
    }
    // False once the stream has ended.
    bool refill();
    // Answers how many of the n bytes arrived before the end of the stream.
    size_t readBytes(uint8_t* dst, size_t n);
    uint16_t readWord(const uint8_t* p) const { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

    bool readExtension();
    // Skips data sub-blocks up to the terminator; false at the end of the
    // stream.
    bool skipSubBlocks();
    void resetTable();
    void decodeRaster(RasterOutput& out);

    uint8_t m_globalColours[256][3] = {};
    int32_t m_prefix[kTableSize] = {};
    uint8_t m_suffix[kTableSize] = {};
    uint8_t m_stack[kTableSize] = {};
    uint8_t* m_stackTop = m_stack;
    int32_t m_codeSize = 0;
    int32_t m_codeMask = 0;
    int32_t m_clearCode = 0;
    int32_t m_endCode = 0;
    int32_t m_nextCode = 0;
    int32_t m_prevCode = -1;
    uint8_t m_firstChar = 0;
    uint8_t m_minCodeSize = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_transparentIndex = -1;
    bool m_hasGlobalColours = false;
    int32_t m_globalColourBits = 0;
    bool m_interlaced = false;
    uint8_t m_background = 0;
    io::InputStream* m_stream = nullptr;

    uint8_t m_input[kInputSize];
    int m_inPos = 0;
    int m_inLen = 0;
    bool m_inEnded = false;
};
