// SPDX-License-Identifier: MIT
#include "jigsaw/screens/GalleryReader.h"

#include "jigsaw/screens/GallerySprite.h"
#include "platform/Semaphore.h"
#include "platform/Shims.h"

namespace jigsaw {

GalleryReader::GalleryReader(GallerySprite& gallery) : m_gallery(gallery) {}

GalleryReader::~GalleryReader() = default;

bool GalleryReader::typeof(const char* name) const {
    return strcmpi(name, "GalleryReader") == 0 || Thread::typeof(name);
}

bool GalleryReader::idle() const {
    return m_askedCategory < 0 && !m_readingCategory && !m_picturesWanted && !m_readingPictures;
}

void GalleryReader::run() {
    std::unique_lock<std::mutex> hold(m_lock);
    while (!finishing()) {
        if (m_askedCategory >= 0) {
            const int n = m_askedCategory;
            m_askedCategory = -1;
            m_readingCategory = true;
            hold.unlock();
            m_gallery.setCurCategory(n);
            hold.lock();
            m_readingCategory = false;
            m_changed.notify_all();
            continue;
        }
        if (m_picturesWanted) {
            m_picturesWanted = false;
            m_readingPictures = true;
            // No category is asked for now, and the end is not near.
            m_abandon.store(false, std::memory_order_release);
            hold.unlock();
            // A category asked for meanwhile goes first: its thumbnails
            // replace the ones these pictures are for.
            for (;;) {
                if (finishing()) break;
                {
                    std::lock_guard<std::mutex> peek(m_lock);
                    if (m_askedCategory >= 0) {
                        m_picturesWanted = true;
                        break;
                    }
                }
                if (!m_gallery.readNextPicture()) break;
            }
            hold.lock();
            m_readingPictures = false;
            m_changed.notify_all();
            continue;
        }
        m_changed.wait(hold);
    }
    // Whoever waits learns that nothing more will come.
    m_askedCategory = -1;
    m_picturesWanted = false;
    m_changed.notify_all();
}

void GalleryReader::askCategory(int n) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (finishing()) return;
    m_askedCategory = n < 0 ? 0 : n;
    m_abandon.store(true, std::memory_order_release);
    m_changed.notify_all();
}

void GalleryReader::wantPictures() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (finishing() || m_picturesWanted) return;
    m_picturesWanted = true;
    m_changed.notify_all();
}

bool GalleryReader::categoryPending() {
    std::lock_guard<std::mutex> hold(m_lock);
    return (m_askedCategory >= 0 || m_readingCategory) && isActive();
}

void GalleryReader::waitForCategory() {
    std::unique_lock<std::mutex> hold(m_lock);
    // A thread that is not running (it could not be started, or it has
    // ended) will bring nothing.
    m_changed.wait(hold,
                   [this] { return (m_askedCategory < 0 && !m_readingCategory) || !isActive(); });
}

void GalleryReader::waitUntilIdle() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return idle() || !isActive(); });
}

void GalleryReader::finish() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_finishing.store(true, std::memory_order_release);
        m_abandon.store(true, std::memory_order_release);
        m_changed.notify_all();
    }
    // The work in hand is one puzzle file, or a picture that its decoder
    // gives up within a row: the wait is short, and the thread must be gone
    // before the gallery.
    join(platform::kWaitForever);
}

} // namespace jigsaw
