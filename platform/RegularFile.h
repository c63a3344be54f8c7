// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// A file from outside the program opened for reading, but only when it is a
// regular file of at most a given size. Every reader of such files comes
// through here, so that none of them can be held up or flooded by what
// stands at a path: a FIFO would block the open until a writer came, a
// device such as /dev/zero never ends, and a huge file would be read whole.
// A link is followed; what it leads to is judged.
//
// The open never blocks, the reads of a regular file block as they always
// do, and the descriptor is never inherited by programs the game starts.
// The decision rests on the opened descriptor, not on the path, so nothing
// can be swapped in between the look and the read.
class RegularFile {
public:
    enum class Refusal {
        None,       // open: a regular file within the limit
        CannotOpen, // the open failed; error() says why
        NotRegular, // a folder, FIFO, device or socket
        TooLarge,   // larger than the limit, or grew past it while read
        ReadFailed, // a read failed; error() says why
    };

    // Opens path for reading, refusing anything but a regular file of at
    // most maxBytes bytes.
    RegularFile(const std::string& path, std::uint64_t maxBytes);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    Refusal refusal() const { return m_refusal; }
    // The errno value of a failed open or read, EISDIR for a folder and
    // EFBIG for a file over the limit; 0 when open.
    int error() const { return m_error; }
    // Why the file was refused, in words for a message; "" when open.
    std::string reason() const;
    // The size the file had when opened.
    std::uint64_t size() const { return m_size; }

    // Hands the descriptor to a C stream of mode "rb", which then owns it;
    // null, and the file closed, when it is not open or no stream can be
    // made.
    std::FILE* releaseToStream();

    // Reads the rest of the file. False, with out emptied and the file
    // closed, when a read fails or the file holds more than the limit
    // (a file may grow after the open, and some report no size at all).
    bool readAll(std::vector<unsigned char>& out);
    bool readAll(std::string& out);

private:
    template <class Bytes> bool readInto(Bytes& out);
    void close();

    int m_fd = -1;
    std::uint64_t m_maxBytes;
    std::uint64_t m_size = 0;
    Refusal m_refusal = Refusal::None;
    int m_error = 0;
};

} // namespace platform
