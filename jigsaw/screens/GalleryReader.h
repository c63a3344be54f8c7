// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace jigsaw {

class GallerySprite;

// The gallery's own thread for the disk and the picture decoders. It reads
// the puzzle files of a category the gallery is asked for, and decodes the
// pictures of the thumbnails the gallery shows, one after the other in
// page order; what it makes is put in place under the canvas's monitor and
// the gallery's lock, held only for that. So neither a frame nor a quit
// waits for the disk or for a decoder: a quit at most for the one puzzle
// file in hand. A picture in hand is given up within a row of its decoder
// at a quit or when a category is asked for (its thumbnail is about to be
// replaced), and a tab click waits for no decoder either.
//
// Threads: asks and wants come from any thread, under any of the game's
// locks; the reader's own lock comes after all of them and is never held
// while the reader works. The waits must be made holding none of the
// game's locks, since the reader needs the gallery's to finish. The gallery
// ends the reader (finish) before it goes.
class GalleryReader : public lang::Thread {
public:
    explicit GalleryReader(GallerySprite& gallery);
    ~GalleryReader() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "GalleryReader"; }

    void run() override;

    // Category n is to be selected; replaces an ask not yet taken up.
    void askCategory(int n);
    // Shown thumbnails wait for their pictures.
    void wantPictures();
    // Whether a category asked for is not yet in place.
    bool categoryPending();
    // Until no category asked for is pending.
    void waitForCategory();
    // Until nothing is left to do: no category asked for, no picture
    // wanted, nothing in hand.
    void waitUntilIdle();
    // Ends the thread after the work in hand and waits for that end; asks
    // and wants made afterwards are dropped. Safe to call more than once.
    void finish();
    bool finishing() const { return m_finishing.load(std::memory_order_acquire); }
    // Whether the picture in hand is to be given up: the reader is ending,
    // or a category was asked for since it took up the pictures.
    bool abandoning() const { return m_abandon.load(std::memory_order_acquire); }

private:
    bool idle() const;

    GallerySprite& m_gallery;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Guarded by m_lock.
    int m_askedCategory = -1;
    bool m_readingCategory = false;
    bool m_picturesWanted = false;
    bool m_readingPictures = false;
    std::atomic<bool> m_finishing{false};
    // Set with a category asked for and with the end; cleared, under
    // m_lock, when the pictures are taken up.
    std::atomic<bool> m_abandon{false};
};

} // namespace jigsaw
