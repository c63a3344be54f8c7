// SPDX-License-Identifier: MIT
// The piece images, the puzzle picture they are cut from, and the drawing of
// shadows and cut lines.
#include "jigsaw/BitmapScaler.h"
#include "jigsaw/PieceMask.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/jighandler/JigInfo.h"
#include "lang/Exception.h"
#include "lang/Lock.h"
#include "lang/Math.h"
#include "lang/TRelease.h"
#include "window/FancyHelper.h"
#include "window/Graphics.h"
#include "window/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace jigsaw {

std::atomic<int> PieceSprite::gCutSmoothness{41};

namespace {

// What tells a puzzle file apart from the same file rewritten since it was
// read: its path, size and modification time.
struct FileStamp {
    std::string path;
    uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const lang::String& file) {
    std::error_code error;
    const std::filesystem::path path(file.c_str());
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return FileStamp{path.string(), size, modified};
}

// The class-wide pictures: as fitted to the table, and as read from the
// puzzle file (kept for refitting), with the stamp of the file it was read
// from (an empty path when it is not known) and whether the fitted picture
// was made from it. The lock guards these and is taken for nothing else.
// The stamp is never destroyed: the program may end while the input or the
// piece thread is still starting a picture.
std::mutex gPictureLock;
window::Image* gImage = nullptr;
window::Image* gPictureAsRead = nullptr;
FileStamp& gReadFrom = *new FileStamp;
bool gFittedFromRead = false;

// The rims are drawn with the compositor's alpha balance at this instead of
// the neutral 128.
constexpr uint32_t kRimBalance = 24;
// The light rim's band lies inside the top and left edges, the dark rim's
// inside the bottom and right edges.
constexpr int kRimOffset = 2;
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kBlack = 0x000000u;

// Replaces slot's image by image, taking a reference to it.
void exchange(window::Image*& slot, window::Image* image) {
    window::Image* old;
    {
        std::lock_guard<std::mutex> lock(gPictureLock);
        if (image) image->addRef();
        old = slot;
        slot = image;
    }
    if (old) old->release();
}

// Area averaging leaves an opaque picture at alpha 253 or 254 where the
// weights do not divide evenly. Puzzle pictures are opaque (one with
// transparency is composed onto white as it is read), so the fitted copy of
// a picture without alpha is made wholly opaque again for everything that
// draws it.
void makeOpaque(window::Image& picture) {
    auto* pixels = picture.getImageBuffer();
    if (!pixels) return;
    const size_t stride = static_cast<size_t>(picture.getImageBufferWidth());
    for (int y = 0; y < picture.getHeight(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        for (int x = 0; x < picture.getWidth(); ++x)
            row[x] |= 0xFF000000u;
    }
    picture.setHasAlpha(false);
}

// Fits the picture as read to width x height and makes it the puzzle
// picture; false, changing nothing, when the fitted copy cannot be made.
bool fitPicture(window::Image& read, int width, int height) {
    const int w = read.getWidth();
    const int h = read.getHeight();
    int fittedWidth = w;
    int fittedHeight = h;
    PieceSprite::fittedSize(w, h, width, height, fittedWidth, fittedHeight);
    if (fittedWidth == w && fittedHeight == h) {
        PieceSprite::setPuzzleImage(&read);
    } else {
        BitmapScaler scaler(&read);
        if (!scaler.scale(fittedWidth, fittedHeight, nullptr, BitmapScaler::kAreaAverage))
            return false;
        lang::TRelease<window::Image> fitted(scaler.detach());
        if (!read.hasAlpha()) makeOpaque(*fitted);
        PieceSprite::setPuzzleImage(fitted);
    }
    PieceSprite::gOrigWidth = w;
    PieceSprite::gOrigHeight = h;
    PieceSprite::gScaledWidth = fittedWidth;
    PieceSprite::gScaledHeight = fittedHeight;
    return true;
}

} // namespace

void PieceSprite::fittedSize(int w, int h, int width, int height, int& fittedWidth,
                             int& fittedHeight) {
    fittedWidth = w;
    fittedHeight = h;
    // Only a picture larger in both dimensions shrinks; one larger in one
    // dimension only is used as it is.
    if (!(w > width && h > height)) return;
    const float s = std::min(static_cast<float>(height) / static_cast<float>(h),
                             static_cast<float>(width) / static_cast<float>(w));
    fittedWidth = static_cast<int>(static_cast<double>(w) * s + 0.5);
    fittedHeight = static_cast<int>(static_cast<double>(h) * s + 0.5);
    // A target of no size would leave nothing to cut from.
    fittedWidth = std::max(fittedWidth, 1);
    fittedHeight = std::max(fittedHeight, 1);
}

namespace {

// Resuming a puzzle follows the press on its thumbnail, which has just read
// and fitted the same picture: decoding and fitting it again would cost more
// than a third of the resume. Answers whether the picture as read came from
// this file, unchanged, and is now fitted to width x height.
bool usePictureAsRead(const FileStamp& stamp, int width, int height) {
    window::Image* read = nullptr;
    window::Image* fitted = nullptr;
    bool fittedFromRead = false;
    {
        std::lock_guard<std::mutex> lock(gPictureLock);
        if (!gPictureAsRead || gReadFrom.path.empty() || !(gReadFrom == stamp)) return false;
        read = gPictureAsRead;
        read->addRef();
        fitted = gImage;
        if (fitted) fitted->addRef();
        fittedFromRead = gFittedFromRead;
    }
    lang::TRelease<window::Image> holdRead(read);
    lang::TRelease<window::Image> holdFitted(fitted);
    int fittedWidth = 0;
    int fittedHeight = 0;
    PieceSprite::fittedSize(read->getWidth(), read->getHeight(), width, height, fittedWidth,
                            fittedHeight);
    if (fittedFromRead && fitted && fitted->getWidth() == fittedWidth &&
        fitted->getHeight() == fittedHeight) {
        PieceSprite::gOrigWidth = read->getWidth();
        PieceSprite::gOrigHeight = read->getHeight();
        PieceSprite::gScaledWidth = fittedWidth;
        PieceSprite::gScaledHeight = fittedHeight;
        return true;
    }
    if (!fitPicture(*read, width, height)) return false;
    std::lock_guard<std::mutex> lock(gPictureLock);
    gFittedFromRead = gPictureAsRead == read;
    return true;
}

} // namespace

void PieceSprite::start(const lang::String& file, int width, int height) {
    const std::optional<FileStamp> stamp = stampOf(file);
    if (stamp && usePictureAsRead(*stamp, width, height)) {
        Side::start();
        return;
    }
    lang::TRelease<window::Image> read(jighandler::JigInfo::GetJPEG(file));
    if (!read || !read->valid()) throw new lang::Exception("Error Reading JIG Picture");
    if (!fitPicture(*read, width, height)) throw new lang::Exception("Error Fitting JIG Picture");
    exchange(gPictureAsRead, read);
    {
        std::lock_guard<std::mutex> lock(gPictureLock);
        gReadFrom = stamp.value_or(FileStamp{});
        gFittedFromRead = true;
    }
    Side::start();
}

void PieceSprite::refit(int width, int height) {
    window::Image* read;
    {
        std::lock_guard<std::mutex> lock(gPictureLock);
        read = gPictureAsRead;
        if (read) read->addRef();
    }
    lang::TRelease<window::Image> hold(read);
    if (!read || !fitPicture(*read, width, height)) return;
    std::lock_guard<std::mutex> lock(gPictureLock);
    gFittedFromRead = gPictureAsRead == read;
}

void PieceSprite::clearPictures() {
    exchange(gImage, nullptr);
    exchange(gPictureAsRead, nullptr);
    std::lock_guard<std::mutex> lock(gPictureLock);
    gReadFrom = FileStamp{};
    gFittedFromRead = false;
}

void PieceSprite::setPuzzleImage(window::Image* image) {
    if (image) image->reload();
    exchange(gImage, image);
    // A picture set from outside is no fit of the picture as read; start
    // and refit mark their own fits once they are made.
    std::lock_guard<std::mutex> lock(gPictureLock);
    gFittedFromRead = false;
}

window::Image* PieceSprite::getPuzzleImage() {
    std::lock_guard<std::mutex> lock(gPictureLock);
    return gImage;
}

window::Image* PieceSprite::holdPuzzleImage() {
    std::lock_guard<std::mutex> lock(gPictureLock);
    if (gImage) gImage->addRef();
    return gImage;
}

void PieceSprite::setCutSmoothness(int smoothness) {
    gCutSmoothness.store(smoothness, std::memory_order_relaxed);
}

int PieceSprite::getCutSmoothness() {
    return gCutSmoothness.load(std::memory_order_relaxed);
}

void PieceSprite::drawSprite(window::Graphics& g) {
    AnimateSprite::drawSprite(g);
}

window::Image* PieceSprite::makeImage() {
    lang::TRelease<window::Image> picture(holdPuzzleImage());
    if (!picture) return nullptr;
    if (!m_unrotatedImage) m_unrotatedImage = cutImage(*picture);
    if (!m_unrotatedImage) return nullptr;
    if (m_rotation == 0) {
        m_unrotatedImage->addRef();
        return m_unrotatedImage;
    }
    BitmapScaler scaler(m_unrotatedImage);
    scaler.rotate(m_rotation * lang::Math::PI / 180.0, nullptr, BitmapScaler::kNearest, 1.0);
    return scaler.detach();
}

// The picture under the piece's cell, then the light and the dark rim drawn
// over it the way the compositor draws a white (black) image of the rim's
// mask at balance 24 onto an image without alpha, then the outline's mask as
// alpha. Pixels the picture does not cover start transparent black.
window::Image* PieceSprite::cutImage(window::Image& picture) {
    const int w = m_width;
    const int h = m_height;
    auto* image = new window::Image(w, h, 1, false);
    if (!image->valid()) {
        image->release();
        return nullptr;
    }
    auto* pixels = image->getImageBuffer();
    const size_t stride = static_cast<size_t>(image->getImageBufferWidth());

    const auto* source = picture.getImageBuffer();
    if (source) {
        const size_t sourceStride = static_cast<size_t>(picture.getImageBufferWidth());
        const int64_t left = int64_t{gMaxLobe} - int64_t{m_col - 1} * gWidth;
        const int64_t top = int64_t{gMaxLobe} - int64_t{m_row - 1} * gHeight;
        const int64_t x0 = std::max<int64_t>(left, 0);
        const int64_t x1 = std::min<int64_t>(left + picture.getWidth(), w);
        const int64_t y0 = std::max<int64_t>(top, 0);
        const int64_t y1 = std::min<int64_t>(top + picture.getHeight(), h);
        for (int64_t y = y0; y < y1; ++y) {
            auto* to = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
            const auto* from = reinterpret_cast<const uint32_t*>(
                source + static_cast<size_t>(y - top) * sourceStride);
            for (int64_t x = x0; x < x1; ++x)
                to[x] = from[x - left] | 0xFF000000u;
        }
    }

    const PieceMask mask(m_sides, gMaxLobe, w, h, getCutSmoothness(), kRimOffset);
    std::vector<uint8_t> light(static_cast<size_t>(w) * h);
    std::vector<uint8_t> dark(light.size());
    std::vector<uint8_t> alpha(light.size());
    mask.alphas(kRimOffset, kRimOffset, light.data(), w);
    mask.alphas(-kRimOffset, -kRimOffset, dark.data(), w);
    mask.alphas(0, 0, alpha.data(), w);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        const size_t at = static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            const uint32_t lightAlpha = window::blend::effectiveAlpha(light[at + x], kRimBalance);
            if (lightAlpha) p = window::blend::blendPixel(p, kWhite, static_cast<int>(lightAlpha));
            const uint32_t darkAlpha = window::blend::effectiveAlpha(dark[at + x], kRimBalance);
            if (darkAlpha) p = window::blend::blendPixel(p, kBlack, static_cast<int>(darkAlpha));
            row[x] = (p & 0x00FFFFFFu) | static_cast<uint32_t>(alpha[at + x]) << 24;
        }
    }
    image->setHasAlpha(true);
    return image;
}

void PieceSprite::setupImage() {
    lang::Lock lock(*this, lang::Lock::NoRef);
    if (m_unrotatedImage) m_unrotatedImage->release();
    m_unrotatedImage = nullptr;
    lang::TRelease<window::Image> image(makeImage());
    if (image)
        setImage(image, 1, 1);
    else
        Sprite::setImage(nullptr);
}

void PieceSprite::fillMask(window::Image& image, int, int dx, int dy) {
    const int w = std::min(image.getWidth(), static_cast<int>(m_width));
    const int h = std::min(image.getHeight(), static_cast<int>(m_height));
    auto* pixels = image.getImageBuffer();
    if (!pixels || w <= 0 || h <= 0) return;
    const PieceMask mask(m_sides, gMaxLobe, m_width, m_height, getCutSmoothness(),
                         std::max(std::abs(dx), std::abs(dy)));
    std::vector<uint8_t> alpha(static_cast<size_t>(m_width) * m_height);
    mask.alphas(dx, dy, alpha.data(), m_width);
    const size_t stride = static_cast<size_t>(image.getImageBufferWidth());
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        const uint8_t* a = &alpha[static_cast<size_t>(y) * m_width];
        for (int x = 0; x < w; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | static_cast<uint32_t>(a[x]) << 24;
    }
    image.setHasAlpha(true);
}

void PieceSprite::drawShadow(window::Graphics& g) {
    lang::Lock lock(*this, lang::Lock::NoRef);
    lang::TRelease<window::Image> image(holdImage());
    if (!image) return;
    window::FancyHelper* compositor = g.getFancyHelper();
    if (!compositor) return;
    const int balance = compositor->getAlphaBalance();
    compositor->setAlphaBalance(64);
    g.drawImageShadow(*image, m_x + 4, m_y + 4);
    compositor->setAlphaBalance(balance);
}

void PieceSprite::sideOrigin(int k, int& x, int& y) const {
    // Each side runs in its own frame: the top and left from the cell's
    // top-left corner, the right from the top-right, the bottom from the
    // bottom-left.
    x = m_x + (k == kRight ? m_sides[kRight].getWidth() : 0);
    y = m_y + (k == kBottom ? m_sides[kBottom].getHeight() : 0);
}

void PieceSprite::drawEdges(window::Graphics& g, int smoothness) {
    g.beginDrawing();
    for (int k = 0; k < 4; ++k) {
        Side& side = m_sides[k];
        int x = 0;
        int y = 0;
        sideOrigin(k, x, y);
        g.drawBezier(side.getBezierPoints(), side.getBezierCount(), x, y, 1, smoothness);
    }
    g.endDrawing();
}

void PieceSprite::addEdgeCorners(int smoothness, CornerBox& box) const {
    for (int k = 0; k < 4; ++k) {
        const Side& side = m_sides[k];
        int x = 0;
        int y = 0;
        sideOrigin(k, x, y);
        window::Graphics::forEachBezierCorner(side.getBezierPoints(), side.getBezierCount(), x, y,
                                              1, smoothness, [&](int64_t cx, int64_t cy) {
                                                  box.left = std::min(box.left, cx);
                                                  box.top = std::min(box.top, cy);
                                                  box.right = std::max(box.right, cx);
                                                  box.bottom = std::max(box.bottom, cy);
                                              });
    }
}

} // namespace jigsaw
