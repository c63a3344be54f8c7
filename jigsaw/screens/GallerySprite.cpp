// SPDX-License-Identifier: MIT
#include "jigsaw/screens/GallerySprite.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/screens/GalleryReader.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "lang/Exception.h"
#include "lang/IntArray.h"
#include "lang/Lock.h"
#include "lang/TRelease.h"
#include "platform/FolderList.h"
#include "platform/PlatformIndependent.h"
#include "platform/Shims.h"
#include "sprite/ButtonSprite.h"
#include "sprite/TextSprite.h"
#include "sprite/TiledSprite.h"
#include "sprite/User.h"
#include "util/Dimension.h"
#include "util/RectangleNM.h"
#include "window/Color.h"
#include "window/Event.h"
#include "window/Font.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace jigsaw {

namespace {

// Entries of the data file's image list.
enum ImageIndex {
    kImageGrip = 13,
    kImageTabFirst = 22,
    kImageTabMiddle = 23,
    kImageTabLast = 24,
    kImageCorner = 25,
    kImageTitle = 26,
    kImageQuit = 27,
    kImageLink1 = 28,
    kImageLink2 = 29,
    kImageLink3 = 30,
    kImageBackground = 31,
    kImageBackdrop = 32,
    kImageUpperRight = 33,
    kImageLowerLeft = 34,
    kImageLowerRight = 35,
    kImageTopLeft = 36,
    kImageTopBar = 37,
    kImageRightEdge = 38,
    kImageBottomEdge = 39,
    kImageTabStrip = 40,
    kImagePageBar = 41,
    kImageToggle = 42,
    kImageHiddenMark = 43,
    kImageTabSlot = 44,
    kImageMore = 46,
    kImagePrevious = 48,
    kImageNext = 49,
    kImageUp = 50,
    kImageDown = 51,
    kImageEmblem = 52,
    // One past the highest entry listed: m_imageWidths and m_imageHeights get this many slots, and
    // imageWidth and imageHeight index them without a bounds check, so only these constants are
    // passed to them.
    kImagesUsed = 53,
};

// A state of the tabs: hover, normal and selected cells.
constexpr int kTabHover = sprite::ButtonSprite::HOVER;
constexpr int kTabNormal = sprite::ButtonSprite::NORMAL;
constexpr int kTabSelected = sprite::ButtonSprite::SELECTED;

// The bounds are computed afresh: a strip's cell layout or a move made
// while hidden can leave the bounds a sprite last reported out of date.
bool hits(sprite::Sprite* s, int x, int y) {
    return s->getBounding()->inside(x, y);
}

// A disabled button never counts as hit, whatever its bounds; quit, the grip and the completed
// toggle are tested with hits alone in mouseDown.
bool hitsEnabled(sprite::ButtonSprite* b, int x, int y) {
    return b->enabled() && hits(b, x, y);
}

// The separator is added only when folder does not already end in one, so a folder given with or
// without a trailing separator yields the same path.
lang::String joinPath(const lang::String& folder, const lang::String& name) {
    const char* separator = platform_independent::PathSeparator();
    lang::String path(folder);
    if (!path.endsWith(separator)) path += separator;
    path += name;
    return path;
}

// The length is passed explicitly, so the String takes exactly size() bytes from the start.
lang::String stringOf(const std::string& bytes) {
    return lang::String(bytes.c_str(), 0, static_cast<int>(bytes.size()));
}

// Whether format converts exactly two int arguments and nothing else: any
// other conversion would read an argument that is not there.
bool isPageFormat(const char* format) {
    // Traced: "Page %d of %d" gives two conversions and true; "%d%%" skips the %% and finds one,
    // so false; "%ld of %d" stops at the l, false; "%*d" stops at the *, false.
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        // A lone % at the end stops here on the terminator, so the loop never steps past the end
        // of the string.
        if (!*p || !std::strchr("diouxX", *p)) return false;
        ++conversions;
    }
    return conversions == 2;
}

int compareNames(ThumbnailSprite* a, ThumbnailSprite* b) {
    return strcmpi(a->getName()->c_str(), b->getName()->c_str());
}

// The quicksort of the category names (middle element as pivot), so that
// puzzles of equal names come out in the same order as ever.
void sortByName(std::vector<ThumbnailSprite*>& v, int first, int last) {
    if (first >= last) return;
    // Hoare-style partition: the guards below keep i and j within [first, last], and after the
    // loop [first, j] and [i, last] are sorted on their own.
    ThumbnailSprite* const pivot = v[static_cast<size_t>((first + last) / 2)];
    int i = first;
    int j = last;
    while (i <= j) {
        while (i < last && compareNames(v[static_cast<size_t>(i)], pivot) < 0)
            ++i;
        while (j > first && compareNames(v[static_cast<size_t>(j)], pivot) > 0)
            --j;
        if (i <= j) {
            std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    }
    if (first < j) sortByName(v, first, j);
    if (i < last) sortByName(v, i, last);
}

// Null entries are skipped; the array is emptied afterwards, so no entry can be released twice.
void releaseStrings(lang::StringArray& list) {
    for (int i = 0; i < list.length; ++i)
        if (lang::String* s = list[i]) s->release();
    list.setSize(0);
}

// Holds the scene's monitor, where there is one, for a block.
class SceneHold {
public:
    // sync in the constructor and unsync in the destructor, so an early return inside the block,
    // such as the generation check in setCurCategory, still lets the monitor go; a null scene
    // holds nothing.
    explicit SceneHold(lang::Object* scene) : m_scene(scene) {
        if (m_scene) m_scene->sync();
    }
    ~SceneHold() {
        if (m_scene) m_scene->unsync();
    }
    SceneHold(const SceneHold&) = delete;
    SceneHold& operator=(const SceneHold&) = delete;

private:
    lang::Object* m_scene;
};

// Guards the one process-wide file hook that every gallery shares.
std::mutex s_fileHookLock;
GallerySprite::FileHook& fileHook() {
    // Made with new and never deleted, so no destructor runs for it at exit.
    static GallerySprite::FileHook* const hook = new GallerySprite::FileHook();
    return *hook;
}

} // namespace

// One category read off the locks: filled by scanPictures, then either installed by putInPlace or
// kept in m_heldBuild until the gallery is shown. Copying is deleted because it owns thumbnail
// references.
struct GallerySprite::Build {
    Build() = default;
    Build(const Build&) = delete;
    Build& operator=(const Build&) = delete;
    // Releases only the thumbnails still held; installThumbnails clears the vector after handing
    // them over, so none is released twice.
    ~Build() {
        for (ThumbnailSprite* t : thumbnails)
            t->release();
    }

    // Every matching file name, including files whose thumbnail could not be made.
    std::vector<lang::String> fileNames;
    // One reference each, until installed.
    std::vector<ThumbnailSprite*> thumbnails;
    // The category read, and its folder's path.
    int category = -1;
    lang::String path;
};

GallerySprite::GallerySprite(const util::Dimension& size, window::ImageArray& images,
                             lang::String& baseFolder, lang::StringArray& strings,
                             lang::IntArray& ints, sprite::User* user)
    : FancyContainer(size.width, size.height), m_baseFolder(baseFolder), m_strings(&strings),
      m_ints(&ints), m_user(user) {
    // Completed puzzles are listed unless the user option says 0.
    m_showCompleted = intOption("showCompleted", 1) != 0;
    // Given to every sprite whose image-list entry is missing or null, so only the border sides
    // are built with no image.
    m_emptyImage = new window::Image(0, 0, 1, false);
    // The sizes are cached because the image list is not kept; entries beyond the list, or null
    // ones, keep 0.
    m_imageWidths.assign(kImagesUsed, 0);
    m_imageHeights.assign(kImagesUsed, 0);
    for (int i = 0; i < kImagesUsed && i < images.length; ++i) {
        if (const window::Image* image = images[i]) {
            m_imageWidths[static_cast<size_t>(i)] = image->getWidth();
            m_imageHeights[static_cast<size_t>(i)] = image->getHeight();
        }
    }
    m_tabX = intAt(117);
    m_selectedTabX = intAt(118);
    // Made before setCurCategory, since buildThumbnails asks the reader whether it is finishing;
    // started only after the first category is in place, so until then this thread is the only one
    // reading.
    m_reader = new GalleryReader(*this);

    // Categories come first, since buildCategories makes a tab per name; the scene comes before
    // setSize, whose layout moves its sprites.
    scanForCategories();
    createScene(images, size.width, size.height);
    setSize(size.width, size.height);
    // The first category is read here, on the loading thread, so that the
    // first frame of the gallery has its thumbnails.
    setCurCategory(intOption("category", 0));
    m_reader->start();

    // These are static, so they apply to every thumbnail, not just this gallery's.
    ThumbnailSprite::setColors(window::Color(intAt(111)), window::Color(intAt(112)),
                               window::Color(intAt(113)));
    // An entry below 1 means no text shadow.
    if (intAt(114) >= 1) {
        const window::Color shadow(intAt(114));
        ThumbnailSprite::setTextShadow(&shadow);
    } else {
        ThumbnailSprite::setTextShadow(nullptr);
    }
}

GallerySprite::~GallerySprite() {
    if (m_reader) {
        // The reader thread calls back into this gallery, so it is finished and joined before
        // anything here is released.
        m_reader->finish();
        m_reader->release();
    }
    // The grip is not in the child list, so this is its only reference; the tab images give back
    // the references buildCategories added.
    if (m_grip) m_grip->release();
    for (window::Image* image : m_tabImages)
        if (image) image->release();
    if (m_emptyImage) m_emptyImage->release();
    releaseStrings(m_categoryNames);
    releaseStrings(m_fileNames);
}

bool GallerySprite::typeof(const char* name) const {
    return strcmpi(name, "GallerySprite") == 0 || FancyContainer::typeof(name);
}

// --- Data file lists and options ------------------------------------------------

int GallerySprite::intAt(int i) const {
    // Past the list's end answers 0; a negative i is never passed, only the constants in this
    // file.
    return i < m_ints->length ? (*m_ints)[i] : 0;
}

// Past the end or a null entry answers an empty string, never null.
const char* GallerySprite::stringAt(int i) const {
    if (i >= m_strings->length) return "";
    const lang::String* s = (*m_strings)[i];
    return s ? s->c_str() : "";
}

int GallerySprite::imageWidth(int i) const {
    return m_imageWidths[static_cast<size_t>(i)];
}

int GallerySprite::imageHeight(int i) const {
    return m_imageHeights[static_cast<size_t>(i)];
}

int GallerySprite::intOption(const char* key, int def) const {
    // Without a user every option takes its default.
    return m_user ? m_user->getIntOption(lang::String(key), def) : def;
}

lang::String GallerySprite::puzzlePath(const lang::String& name) const {
    // The base folder, then the subfolder named by string entry 9, then name: the folder of one
    // category.
    return joinPath(joinPath(m_baseFolder, lang::String(stringAt(9))), name);
}

// --- Building the scene ---------------------------------------------------------

void GallerySprite::scanForCategories() {
    std::vector<std::string> names;
    // An empty base folder lists nothing and leaves the gallery with no categories; setCurCategory
    // then returns at once.
    if (m_baseFolder.length() > 0) {
        const lang::String folder = joinPath(m_baseFolder, lang::String(stringAt(9)));
        for (const std::string& name :
             platform::listFolder(folder.c_str(), platform::EntryKind::Folder))
            if (FolderFilter(name)) names.push_back(name);
    }
    // The message box is shown, but construction goes on with zero categories.
    if (names.empty()) MessageBox(nullptr, "No puzzles installed", "Pelmaroo", 0);

    lang::StringArray all(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        all[static_cast<int>(i)] = new lang::String(stringOf(names[i]));
    // Sorted before clipping, so the kept categories are the first kMaxCategories in sort order
    // and any beyond are released.
    lang::sortStringArray(all);
    const int kept = std::min(all.length, static_cast<int>(kMaxCategories));
    m_categoryNames.setSize(kept);
    // Each kept entry moves its single reference from all to m_categoryNames.
    for (int i = 0; i < all.length; ++i) {
        if (i < kept)
            m_categoryNames[i] = all[i];
        else
            all[i]->release();
    }
}

void GallerySprite::createScene(window::ImageArray& images, int w, int h) {
    // A missing or null entry becomes m_emptyImage.
    auto image = [&](int i) -> window::Image* {
        window::Image* found = i < images.length ? static_cast<window::Image*>(images[i]) : nullptr;
        return found ? found : m_emptyImage;
    };
    // The child list takes the sprite's only lasting reference.
    auto adopt = [this](auto* s) {
        add(s);
        s->release();
        return s;
    };
    auto tiled = [&](int i, int tw, int th, int x, int y) {
        // A negative index gives a tiled sprite with no image at all; the border sides use that
        // and are filled with a colour instead.
        auto* s = new sprite::TiledSprite(tw, th, i >= 0 ? image(i) : nullptr, 0, 0, 0, 0);
        s->setPosition(x, y);
        return adopt(s);
    };
    auto plain = [&](int i, int x, int y) {
        auto* s = new sprite::Sprite();
        s->setImage(image(i));
        s->setPosition(x, y);
        return adopt(s);
    };
    auto button = [&](int i, int rows, int hover, int normal, int disabled, int selected,
                      int selectedHover) {
        return adopt(new sprite::ButtonSprite(image(i), 1, rows, hover, normal, disabled, selected,
                                              selectedHover));
    };
    // This option decides whether the tabs enter the child list before the up and down buttons and
    // the frame pieces, or only after the tab slots.
    const bool tabsBehind = intOption("behindNotches", 1) != 0;

    // Inset by 3 on each side, matching the 3-pixel border sides that layout places around the
    // edge.
    m_background = tiled(kImageBackground, w - 6, h - 6, 3, 3);
    m_backdrop = tiled(kImageBackdrop, w + intAt(107), h + intAt(108), intAt(105), intAt(106));
    // Spans from the right end of the top-left piece to the upper-right piece's x; layout
    // recomputes it on every size change.
    m_topBar = tiled(kImageTopBar, w + intAt(90) - intAt(88) - imageWidth(kImageTopLeft),
                     imageHeight(kImageTopBar), intAt(88) + imageWidth(kImageTopLeft), intAt(89));
    m_corner = plain(kImageCorner, intAt(72), intAt(73));
    m_title = plain(kImageTitle, 0, intAt(75));
    m_upperRight = plain(kImageUpperRight, w + intAt(90), intAt(91));
    m_lowerRight = plain(kImageLowerRight, w + intAt(90), h + intAt(93));
    m_lowerLeft = plain(kImageLowerLeft, intAt(88), h + intAt(95));
    if (tabsBehind) buildCategories(images);
    // Three cells: hover 1, normal 0, disabled 2, no selected cell; scrollCategory positions and
    // enables them.
    m_tabsUp = button(kImageUp, 3, 2, 1, 0, -1, -1);
    m_tabsDown = button(kImageDown, 3, 2, 1, 0, -1, -1);
    m_topLeft = plain(kImageTopLeft, intAt(88), intAt(89));
    m_rightEdge = tiled(kImageRightEdge, imageWidth(kImageRightEdge), 0, w + intAt(90),
                        imageHeight(kImageUpperRight) + intAt(91));
    m_bottomEdge = tiled(kImageBottomEdge, 0, imageHeight(kImageBottomEdge),
                         intAt(94) + imageWidth(kImageLowerLeft), h + intAt(93));
    m_tabSlots = tiled(kImageTabSlot, imageWidth(kImageTabSlot), 7 * imageHeight(kImageTabSlot),
                       intAt(88), intAt(119));
    if (!tabsBehind) buildCategories(images);
    m_upperTabStrip = tiled(kImageTabStrip, imageWidth(kImageTabStrip),
                            intAt(119) - imageHeight(kImageTopLeft) - intAt(89), intAt(88),
                            imageHeight(kImageTopLeft) + intAt(89));
    m_lowerTabStrip = tiled(kImageTabStrip, imageWidth(kImageTabStrip), 0, intAt(88), 0);
    m_quit = button(kImageQuit, 2, 1, 0, -1, 2, 1);
    m_quit->enable(true);
    m_link1 = button(kImageLink1, 2, 1, 0, -1, -1, -1);
    // The links and the more-puzzles button are enabled from user options; mouseDown ignores a
    // disabled one through hitsEnabled.
    m_link1->enable(intOption("SHOWLINK", 1) == 1);
    m_link2 = button(kImageLink2, 2, 1, 0, -1, -1, -1);
    m_link2->enable(intOption("SHOWLINK2", 0) == 1);
    m_link3 = button(kImageLink3, 2, 1, 0, -1, -1, -1);
    m_link3->enable(intOption("SHOWLINK3", 0) == 1);
    m_morePuzzles = button(kImageMore, 2, 1, 0, -1, -1, -1);
    m_morePuzzles->enable(intOption("SHOWMORELINK", 1) == 1);
    m_emblem = plain(kImageEmblem, 0, 0);
    // The four sides have no image; layout sizes them into a 3-pixel white frame.
    for (sprite::TiledSprite*& side : m_border) {
        side = tiled(-1, 0, 0, 0, 0);
        side->setColor(window::Color::white);
    }
    m_completedToggle = button(kImageToggle, 2, 1, 0, -1, -1, -1);
    m_completedToggle->enable(true);
    m_hiddenMark = plain(kImageHiddenMark, 0, 0);
    // The mark shows exactly when completed puzzles are hidden; mouseDown keeps it in step with
    // the toggle.
    m_hiddenMark->show(!m_showCompleted);
    m_pageBar = plain(kImagePageBar, 0, 0);
    m_previousPage = button(kImagePrevious, 3, 2, 1, 0, -1, -1);
    m_nextPage = button(kImageNext, 3, 2, 1, 0, -1, -1);
    lang::TRelease<window::Font> font(
        new window::Font(platform_independent::FontName(), 0, 12, 0, 0, 0));
    // The font's local reference is dropped when this function ends, after the text sprite is
    // built on it.
    m_pageIndicator = adopt(
        new sprite::TextSprite(font, window::Color(intAt(110)), window::Color::blue, false, false));
    m_pageIndicator->setAlignment(1);
    // Not added as a child: the grip serves only mouseDown's hit test, after layout has placed it
    // at an offset from the lower-right corner.
    m_grip = new sprite::Sprite();
    m_grip->setImage(image(kImageGrip));
}

void GallerySprite::buildCategories(window::ImageArray& images) {
    // Each of the three tab strips gets a reference of the gallery's own, given back in the
    // destructor.
    for (int k = 0; k < 3; ++k) {
        const int i = kImageTabFirst + k;
        window::Image* found = i < images.length ? static_cast<window::Image*>(images[i]) : nullptr;
        m_tabImages[k] = found ? found : m_emptyImage;
        m_tabImages[k]->addRef();
    }
    const int count = m_categoryNames.length;
    for (int i = 0; i < count; ++i) {
        // First, middle and last strips by place in the whole list: one category uses the first
        // strip, two use the first and the last.
        window::Image* strip = i == 0           ? m_tabImages[0]
                               : i == count - 1 ? m_tabImages[2]
                                                : m_tabImages[1];
        auto* tab = new sprite::ButtonSprite(strip, 1, 3, 1, 0, -1, 2, -1);
        tab->enable(true);
        add(tab);
        tab->release();
        m_tabs[i] = tab;

        auto* label = new sprite::Sprite();
        // Each label is the categoryName.png picture in that category's folder.
        lang::TRelease<window::Image> picture(new window::Image(
            joinPath(puzzlePath(*m_categoryNames[i]), lang::String("categoryName.png"))));
        label->setImage(picture);
        add(label);
        label->release();
        m_tabLabels[i] = label;
    }
}

// --- Layout ---------------------------------------------------------------------

void GallerySprite::getMargins(int& top, int& left, int& bottom, int& right) {
    // top and left come straight from the integer list, while bottom and right move with the
    // window size.
    top = intAt(89);
    left = intAt(88);
    bottom = m_height + intAt(87);
    right = m_width + intAt(90) + imageWidth(kImageLowerRight);
}

// For example, left 10, right 610 and width 200 give 10 + (600 - 200) / 2 = 210.
int GallerySprite::centredX(int width) {
    int top = 0, left = 0, bottom = 0, right = 0;
    getMargins(top, left, bottom, right);
    return left + (right - left - width) / 2;
}

void GallerySprite::setSize(int width, int height) {
    // Resizing rearranges tabs and thumbnails, so it runs under the gallery lock like every other
    // change to them; a zero width or height stops after the base call, without layout.
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    FancyContainer::setSize(width, height);
    if (width == 0 || height == 0) return;
    layout(width, height);
}

// Order matters: scrollCategory needs m_visibleTabSlots as set below, and the lower tab strip
// needs the y it answers.
void GallerySprite::layout(int w, int h) {
    int top = 0, left = 0, bottom = 0, right = 0;
    getMargins(top, left, bottom, right);

    m_background->setSize(w - 6, h - 6);
    m_backdrop->setSize(w + intAt(107), h + intAt(108));
    // The backdrop is clipped to its own rectangle at its offset.
    util::RectangleNM felt(intAt(105), intAt(106), w + intAt(107), h + intAt(108));
    m_backdrop->setClip(&felt);
    m_topBar->setSize(w + intAt(90) - intAt(88) - imageWidth(kImageTopLeft),
                      imageHeight(kImageTopBar));
    m_title->setPosition(centredX(imageWidth(kImageTitle)), intAt(75));
    m_upperRight->setPosition(w + intAt(90), intAt(91));
    m_lowerRight->setPosition(w + intAt(90), h + intAt(93));
    m_lowerLeft->setPosition(left, h + intAt(95));

    const int barX = centredX(imageWidth(kImagePageBar));
    const int barY = h + intAt(87);
    m_pageBar->setPosition(barX, barY);
    m_previousPage->setPosition(barX + intAt(78), barY + intAt(79));
    // The next arrow is aligned to the bar's right end, the previous one to its left end.
    m_nextPage->setPosition(barX + imageWidth(kImagePageBar) - imageWidth(kImageNext) + intAt(76),
                            barY + intAt(77));
    m_pageIndicator->setPosition(barX + intAt(101) + imageWidth(kImagePageBar) / 2,
                                 barY + intAt(102));

    m_rightEdge->setSize(imageWidth(kImageRightEdge),
                         h + intAt(93) - imageHeight(kImageUpperRight) - intAt(91));
    m_rightEdge->setPosition(w + intAt(90), imageHeight(kImageUpperRight) + intAt(91));
    m_bottomEdge->setSize(w + intAt(92) - intAt(94) - imageWidth(kImageLowerLeft),
                          imageHeight(kImageBottomEdge));
    m_bottomEdge->setPosition(intAt(94) + imageWidth(kImageLowerLeft), h + intAt(93));

    // For example, if the height and offsets leave 350 pixels and a slot is 50 high, 7 slots show.
    const int slotHeight = imageHeight(kImageTabSlot);
    // A missing slot image or a window too short for one tab gives no slots
    // rather than a division by zero or a negative count.
    m_visibleTabSlots =
        slotHeight > 0 ? std::max(0, (h + intAt(95) - intAt(119) + intAt(98)) / slotHeight) : 0;
    m_tabSlots->setSize(imageWidth(kImageTabSlot),
                        std::min(m_visibleTabSlots, m_categoryNames.length) * slotHeight);
    // Re-clamps the first visible tab for the new slot count and answers the y below the last
    // visible tab; the lower strip starts 4 pixels above it.
    const int tabsBottom = scrollCategory(0);
    m_lowerTabStrip->setSize(imageWidth(kImageTabStrip), h + intAt(95) - (tabsBottom - 4));
    m_lowerTabStrip->setPosition(intAt(88), tabsBottom - 4);

    // Four 3-pixel sides along the top, right, bottom and left edges.
    m_border[0]->setSize(w, 3);
    m_border[0]->setPosition(0, 0);
    m_border[1]->setSize(3, h);
    m_border[1]->setPosition(w - 3, 0);
    m_border[2]->setSize(w, 3);
    m_border[2]->setPosition(0, h - 3);
    m_border[3]->setSize(3, h);
    m_border[3]->setPosition(0, 0);

    m_completedToggle->setPosition(intAt(80), h + intAt(81));
    m_hiddenMark->setPosition(intAt(99), h + intAt(100));
    m_grip->setPosition(w + intAt(145), h + intAt(146));
    m_link1->setPosition(intAt(125), h + intAt(126));
    m_link2->setPosition(intAt(127), h + intAt(128));
    m_link3->setPosition(intAt(129), intAt(130));
    const int emblemX = centredX(imageWidth(kImageEmblem));
    m_emblem->setPosition(emblemX, h + intAt(124));
    m_quit->setPosition(emblemX + imageWidth(kImageEmblem) + intAt(120), h + intAt(121));
    m_morePuzzles->setPosition(emblemX - imageWidth(kImageMore) + intAt(122), h + intAt(123));
    // Rows, columns and page count depend on the size, so the thumbnails are paged again.
    scrollPage(0);
}

int GallerySprite::scrollCategory(int delta) {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    const int count = m_categoryNames.length;
    const int slots = m_visibleTabSlots;
    m_firstVisibleTab += delta;
    // Clamped so the window of slots never runs past the end, then never before 0: with 10
    // categories, 4 slots, first at 5 and delta 3, first becomes 6; with more slots than
    // categories it becomes 0.
    if (m_firstVisibleTab + slots > count) m_firstVisibleTab = count - slots;
    if (m_firstVisibleTab < 0) m_firstVisibleTab = 0;
    const int first = m_firstVisibleTab;
    const int last = std::min(first + slots, count);

    for (int i = 0; i < count; ++i) {
        // Tabs outside the window are hidden and disabled; mouseDown and mouseMove skip hidden
        // tabs.
        if (i >= first && i < last) continue;
        m_tabs[i]->show(false);
        m_tabs[i]->enable(false);
        m_tabLabels[i]->show(false);
    }
    // The strips are chosen by place in the window, not in the whole list, so after a scroll the
    // top visible tab uses the first strip; the top label sits 2 pixels lower.
    int y = intAt(119) - 2;
    for (int i = first; i < last; ++i) {
        window::Image* strip = i == first      ? m_tabImages[0]
                               : i == last - 1 ? m_tabImages[2]
                                               : m_tabImages[1];
        sprite::ButtonSprite* tab = m_tabs[i];
        tab->setImage(strip, 1, intAt(109));
        tab->setPosition(m_tabX, y);
        m_tabLabels[i]->setPosition(m_tabX, i == first ? y + 2 : y);
        tab->setState(i == m_curCategory ? kTabSelected : kTabNormal);
        m_tabLabels[i]->show(true);
        y += tab->getHeight();
    }
    // The current tab, if any, stands out at m_selectedTabX.
    if (m_curCategory >= 0) {
        sprite::ButtonSprite* tab = m_tabs[m_curCategory];
        tab->setPosition(m_selectedTabX, tab->getY());
        m_tabLabels[m_curCategory]->setPosition(m_selectedTabX,
                                                tab->getY() + (m_curCategory == 0 ? 2 : 0));
    }
    // With one category the arrows are hidden; otherwise they sit 4 below the last tab and are
    // enabled only when there is more to scroll to that side.
    if (count == 1) {
        m_tabsUp->show(false);
        m_tabsDown->show(false);
    } else {
        m_tabsUp->setPosition(intAt(96), y + 4);
        m_tabsDown->setPosition(intAt(97), y + 4);
        m_tabsUp->enable(first > 0);
        m_tabsDown->enable(last < count);
    }
    // With no visible tab this is still the starting y.
    return y;
}

// --- Categories and thumbnails ---------------------------------------------------

void GallerySprite::setCurCategory(int n) {
    // Called by the constructor and by the reader thread, in three steps: the name and a new
    // generation under the gallery lock, the files read with no lock, and the result placed under
    // the scene monitor and then the gallery lock.
    lang::String folder;
    lang::String path;
    int generation = 0;
    {
        lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
        const int count = m_categoryNames.length;
        if (count == 0) return;
        // Out of range falls back to the first category: n of 7 with 3 categories reads category
        // 0.
        if (n < 0 || n >= count) n = 0;
        folder = *m_categoryNames[n];
        path = puzzlePath(folder);
        // Any later call, or any removeThumbnails, raises the generation and so marks this read as
        // overtaken.
        generation = ++m_buildGeneration;
    }

    // The puzzle files are read with the lock let go, so that the frames
    // go on meanwhile; a newer selection made in between wins. The tab, the
    // category and its thumbnails change together, once the files are
    // read, so that nobody meets the new category with the old thumbnails.
    auto build = std::make_unique<Build>();
    build->category = n;
    build->path = path;
    scanPictures(folder, path, generation, *build);
    bool changed = false;
    {
        SceneHold scene(m_sceneLock.load());
        lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
        // An overtaken build is dropped here, and its destructor releases its thumbnails.
        if (generation != m_buildGeneration.load()) return;
        // Measured before putInPlace changes m_curCategory; a build that is only held counts as a
        // change too.
        changed = n != m_curCategory;
        // A hidden gallery lies under the dialog of the puzzle the player
        // chose, or under the table: the thumbnail chosen stays current and
        // nothing of the gallery shows until it comes back (show).
        if (visible()) {
            m_heldBuild.reset();
            putInPlace(*build);
        } else {
            m_heldBuild = std::move(build);
        }
    }
    // The option is saved after both locks are let go.
    if (changed && m_user) m_user->setIntOption(lang::String("category"), n);
}

void GallerySprite::putInPlace(Build& build) {
    // selectTab goes first: it resets the page to 1 and brings the tab into view before scrollPage
    // pages the new thumbnails.
    selectTab(build.category);
    releaseStrings(m_fileNames);
    m_fileNames.setSize(static_cast<int>(build.fileNames.size()));
    for (size_t i = 0; i < build.fileNames.size(); ++i)
        m_fileNames[static_cast<int>(i)] = new lang::String(build.fileNames[i]);
    m_categoryPath = build.path;
    // installThumbnails goes through removeThumbnails, which raises the generation and clears
    // m_heldBuild, so any other read still running is dropped when it ends.
    installThumbnails(build);
    scrollPage(0);
    refresh();
}

void GallerySprite::show(bool v) {
    FancyContainer::show(v);
    if (!v) return;
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    // Moved out of m_heldBuild before putInPlace, since removeThumbnails resets m_heldBuild and
    // would otherwise destroy the build being installed.
    if (std::unique_ptr<Build> held = std::move(m_heldBuild)) putInPlace(*held);
}

void GallerySprite::selectTab(int n) {
    if (m_curCategory >= 0) {
        sprite::ButtonSprite* old = m_tabs[m_curCategory];
        old->setPosition(m_tabX, old->getY());
        m_tabLabels[m_curCategory]->setPosition(m_tabX, old->getY() + (m_curCategory == 0 ? 2 : 0));
        old->setState(kTabNormal);
    }
    m_curCategory = n;
    sprite::ButtonSprite* tab = m_tabs[n];
    tab->setPosition(m_selectedTabX, tab->getY());
    m_tabLabels[n]->setPosition(m_selectedTabX, tab->getY() + (n == 0 ? 2 : 0));
    tab->setState(kTabSelected);
    m_curPage = 1;
    scrollCategory(0);
    const int count = m_categoryNames.length;
    // Scrolls one tab at a time until n is inside the window, at most count steps: with 4 slots,
    // first at 0 and n 6, three steps leave first at 3.
    for (int steps = 0; n >= m_firstVisibleTab + m_visibleTabSlots && steps < count; ++steps)
        scrollCategory(1);
}

void GallerySprite::askForCategory(int n) {
    // The reader takes the ask up on its own thread and calls setCurCategory, so a tab click
    // returns before the files are read.
    m_reader->askCategory(n);
}

bool GallerySprite::categoryPending() {
    return m_reader->categoryPending();
}

void GallerySprite::waitForCategory() {
    m_reader->waitForCategory();
}

// These waits are made holding no gallery lock, since the reader needs that lock to finish its
// work.
void GallerySprite::waitForReader() {
    m_reader->waitUntilIdle();
}

// Ends the reader for good: finishing() then makes buildThumbnails stop early, and later asks are
// dropped.
void GallerySprite::stopReading() {
    m_reader->finish();
}

void GallerySprite::setSceneLock(lang::Object* scene) {
    // Until a scene is set, results are placed under the gallery lock alone; SceneHold skips a
    // null scene.
    m_sceneLock.store(scene);
}

bool GallerySprite::readingStopped() const {
    return m_reader->finishing();
}

void GallerySprite::setFileHook(FileHook hook) {
    // The hook is process-wide: it hears each puzzle file before its thumbnail is made and each
    // picture before it is decoded.
    std::lock_guard<std::mutex> hold(s_fileHookLock);
    fileHook() = std::move(hook);
}

void GallerySprite::callFileHook(const lang::String& path) {
    // Copied under the lock and called outside it, so a hook may take its time or set a new hook
    // without blocking on the lock.
    FileHook hook;
    {
        std::lock_guard<std::mutex> hold(s_fileHookLock);
        hook = fileHook();
    }
    if (hook) hook(path);
}

void GallerySprite::scanPictures(const lang::String& folder, const lang::String& path,
                                 int generation, Build& build) {
    // Only plain files whose names end in .jig, in any case, are taken, in listing order.
    for (const std::string& name : platform::listFolder(path.c_str(), platform::EntryKind::File))
        if (PictureFilter(name)) build.fileNames.push_back(stringOf(name));
    buildThumbnails(folder, path, generation, build);
}

void GallerySprite::buildThumbnails(const lang::String& folder, const lang::String& path,
                                    int generation, Build& build) {
    for (const lang::String& fileName : build.fileNames) {
        // A selection overtaken, or a program that ends, need not wait for
        // the rest of a large category.
        if (generation != m_buildGeneration.load() || m_reader->finishing()) return;
        callFileHook(joinPath(path, fileName));
        try {
            // Each thumbnail arrives with one reference, which the Build owns until it is
            // installed.
            build.thumbnails.push_back(new ThumbnailSprite(path, folder, fileName, m_user));
        } catch (lang::Exception* e) {
            // A file the reader refuses or cannot open gets no thumbnail.
            e->release();
        }
    }
    // Sorted by each thumbnail's name, not by file name; fileNames keeps the listing order.
    if (!build.thumbnails.empty())
        sortByName(build.thumbnails, 0, static_cast<int>(build.thumbnails.size()) - 1);
}

void GallerySprite::installThumbnails(Build& build) {
    // The current item is cleared first, so it never points into the new list.
    m_curItem = -1;
    removeThumbnails();
    for (ThumbnailSprite* t : build.thumbnails) {
        // Each thumbnail joins hidden and scrollPage shows the current page's; the build's
        // reference goes once the child list has its own, and the vector is cleared so the Build
        // destructor releases nothing twice.
        m_thumbnails.addElement(t);
        t->show(false);
        add(t);
        t->release();
    }
    build.thumbnails.clear();
    m_curPage = 1;
}

void GallerySprite::removeThumbnails() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    // A category still being read, or read and held, is not put in place
    // after this.
    ++m_buildGeneration;
    m_heldBuild.reset();
    for (int i = 0; i < m_thumbnails.size(); ++i) {
        ThumbnailSprite* t = thumbnailAt(i);
        // A removed thumbnail is kept in m_pendingReleases rather than dropped; the next frame of
        // a shown gallery empties that list.
        m_pendingReleases.addElement(t);
        remove(t);
    }
    m_thumbnails.removeAllElements();
}

// The container's own dirty area is changed by add, remove and refresh
// and by its frame step and drawing, and nothing of the container guards it
// against a category change on another thread: the frame step and the
// drawing run under the gallery's lock, like every change made here.
bool GallerySprite::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    // Whether the gallery is shown is known here, under the canvas's
    // monitor; the reader learns it from this frame.
    m_shownForReader = visible();
    if (m_shownForReader) {
        for (int i = 0; i < m_thumbnails.size(); ++i) {
            ThumbnailSprite* t = thumbnailAt(i);
            // One want per frame is enough: the reader then goes on decoding visible thumbnails
            // until none is left to claim.
            if (t->visible() && t->needsImage()) {
                m_reader->wantPictures();
                break;
            }
        }
        // Out of the child list, these can no longer be drawn; the reader
        // holds its own reference to one it decodes.
        m_pendingReleases.removeAllElements();
    }
    return FancyContainer::nextFrame(time, rect, region);
}

bool GallerySprite::readNextPicture() {
    // Runs on the reader thread. It answers false, ending the reader's run of pictures, when the
    // gallery is hidden or no visible thumbnail is left to claim with startReading.
    ThumbnailSprite* next = nullptr;
    {
        lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
        if (!m_shownForReader) return false;
        for (int i = 0; i < m_thumbnails.size() && !next; ++i) {
            ThumbnailSprite* t = thumbnailAt(i);
            if (t->visible() && t->startReading()) next = t;
        }
        if (!next) return false;
        // The extra reference keeps the thumbnail alive while it is decoded without the lock, even
        // if it is removed meanwhile.
        next->addRef();
    }
    lang::TRelease<ThumbnailSprite> held(next);
    callFileHook(next->getFilePath());
    lang::TRelease<window::Image> picture(
        next->readPicture([this] { return m_reader->abandoning(); }));
    // A picture given up for a quit or another category is no broken one:
    // should its thumbnail be shown again, it is read again.
    if (!picture && m_reader->abandoning()) {
        // Answering true keeps the reader's loop going; it then checks for a category ask and for
        // the end before the next picture.
        next->readingAbandoned();
        return true;
    }
    // A picture not given up is set as it came, null included, under the scene monitor and then
    // the gallery lock, the same order setCurCategory takes them in.
    SceneHold scene(m_sceneLock.load());
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    next->setPicture(picture);
    return true;
}

void GallerySprite::drawSprite(window::Graphics& g) {
    // Drawing holds the gallery lock, so it never meets a thumbnail list half changed.
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    FancyContainer::drawSprite(g);
}

// --- Paging ---------------------------------------------------------------------

ThumbnailSprite* GallerySprite::thumbnailAt(int i) const {
    // Out of range, including the -1 of no current item, answers null.
    if (i < 0 || i >= m_thumbnails.size()) return nullptr;
    return static_cast<ThumbnailSprite*>(m_thumbnails.elementAtUnsafe(i));
}

bool GallerySprite::isListed(ThumbnailSprite* t) const {
    // With completed puzzles shown, every thumbnail is listed.
    return m_showCompleted || t->getState() != ThumbnailSprite::kStateCompleted;
}

int GallerySprite::countVisibleThumbnails() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    int listed = 0;
    for (int i = 0; i < m_thumbnails.size(); ++i)
        if (isListed(thumbnailAt(i))) ++listed;
    return listed;
}

// The listed thumbnails before a page are counted one by one: with
// completed puzzles hidden, where they lie decides where a page starts.
int GallerySprite::pageStart(int page) {
    // With 2 rows of 3, page 2 skips 6 listed thumbnails and starts at the index of the seventh;
    // with fewer listed ones it answers the list size, an empty page.
    const int skip = (page - 1) * m_rows * m_columns;
    int seen = 0;
    for (int i = 0; i < m_thumbnails.size(); ++i) {
        if (!isListed(thumbnailAt(i))) continue;
        if (seen == skip) return i;
        ++seen;
    }
    return m_thumbnails.size();
}

void GallerySprite::recalcPages() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    int top = 0, left = 0, bottom = 0, right = 0;
    getMargins(top, left, bottom, right);
    // A window too small for one cell has none, not a negative count.
    m_rows = std::max(0, (bottom - top) / kCellHeight);
    // Whole cells only, in both directions: any leftover short of a full cell is dropped.
    m_columns = std::max(0, (right - left - 34) / kCellWidth);
}

void GallerySprite::positionThumbnails() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    int top = 0, left = 0, bottom = 0, right = 0;
    getMargins(top, left, bottom, right);
    top += 10;
    left += 16;
    right -= 10;
    const int perPage = m_rows * m_columns;
    if (perPage <= 0) return;
    // The width left over beyond the cells is spread between the columns; one column or one row
    // needs no gap.
    const int hgap =
        m_columns > 1 ? (right - left - m_columns * kCellWidth - 30) / (m_columns - 1) : 0;
    const int vgap = m_rows > 1 ? (bottom - top - m_rows * kCellHeight) / (m_rows - 1) : 0;
    const int count = m_thumbnails.size();
    const int start = pageStart(m_curPage);
    int end = std::min(start + perPage, count);
    int x = left + 20;
    // The first placed thumbnail moves y down by vgap + kCellHeight, so the first row lands at top
    // - 112 + kCellHeight.
    int y = top - vgap - 112;
    int placed = 0;
    for (int i = start; i < end; ++i) {
        ThumbnailSprite* t = thumbnailAt(i);
        // An unlisted thumbnail is hidden and the end moves on by one, so the page still holds up
        // to perPage listed ones.
        if (!isListed(t)) {
            t->show(false);
            end = std::min(end + 1, count);
            continue;
        }
        t->show(true);
        // Rows break on listed thumbnails only: with 3 columns, the 1st, 4th and 7th placed start
        // new rows.
        if (placed % m_columns == 0) {
            x = left + 20;
            y += vgap + kCellHeight;
        }
        t->setPosition(x, y);
        x += hgap + kCellWidth;
        ++placed;
    }
}

void GallerySprite::showThumbnails(bool show) {
    {
        lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
        // Every thumbnail is hidden first, then only the current page's listed ones are shown,
        // with the same end extension as positionThumbnails.
        for (int i = 0; i < m_thumbnails.size(); ++i)
            thumbnailAt(i)->show(false);
        const int perPage = m_rows * m_columns;
        if (show && perPage > 0) {
            const int count = m_thumbnails.size();
            const int start = pageStart(m_curPage);
            int end = std::min(start + perPage, count);
            for (int i = start; i < end; ++i) {
                ThumbnailSprite* t = thumbnailAt(i);
                if (isListed(t))
                    t->show(true);
                else
                    end = std::min(end + 1, count);
            }
        }
    }
    refresh();
}

void GallerySprite::scrollPage(int delta) {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    // The old page is hidden before the page number moves.
    showThumbnails(false);
    m_curPage += delta;
    recalcPages();
    const int perPage = m_rows * m_columns;
    // Pages round up: 7 listed thumbnails at 6 a page make 2. With none listed, pages is 0, the
    // clamps leave page 1, and both arrows end disabled.
    m_pages = perPage > 0 ? (perPage + countVisibleThumbnails() - 1) / perPage : 0;
    if (m_curPage > m_pages) m_curPage = m_pages;
    if (m_curPage < 1) m_curPage = 1;
    positionThumbnails();
    showThumbnails(true);
    // String entry 0 is the page format.
    m_pageText = pageText(stringAt(0), m_curPage, m_pages);
    m_pageIndicator->setText(m_pageText.c_str());
    m_previousPage->enable(m_curPage > 1);
    m_nextPage->enable(m_curPage < m_pages);
}

lang::String GallerySprite::pageText(const char* format, int page, int pages) {
    char text[kMaxPageText + 1];
    int n = -1;
    // A format is used only if it converts two ints and nothing else, and snprintf cuts the text
    // at kMaxPageText characters; a negative result, or any other format, falls back to "%d / %d",
    // giving "2 / 5".
    if (format && isPageFormat(format)) n = std::snprintf(text, sizeof text, format, page, pages);
    if (n < 0) std::snprintf(text, sizeof text, "%d / %d", page, pages);
    return lang::String(text);
}

// --- Mouse ----------------------------------------------------------------------

int GallerySprite::mouseDown(window::Event* e) {
    // Controls are tested in a fixed order and only the first hit acts; the grip answers kGrip at
    // once with no click sound. The sound, the saved option and a category ask come after the
    // gallery lock is let go.
    if (!e) return kNothing;
    const int x = e->x - getX();
    const int y = e->y - getY();
    int result = kNothing;
    bool click = false;
    bool toggled = false;
    bool showCompleted = true;
    int tab = -1;
    {
        lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
        if (hits(m_grip, x, y)) return kGrip;
        if (hitsEnabled(m_link1, x, y)) {
            click = true;
            result = kLink1;
        } else if (hitsEnabled(m_link2, x, y)) {
            click = true;
            result = kLink2;
        } else if (hitsEnabled(m_link3, x, y)) {
            click = true;
            result = kLink3;
        } else if (hits(m_quit, x, y)) {
            click = true;
            result = kQuit;
        } else if (hitsEnabled(m_morePuzzles, x, y)) {
            click = true;
            result = kMorePuzzles;
        } else if (hits(m_completedToggle, x, y)) {
            // The toggle flips the listing, the hidden mark and the paging under the lock; the
            // option is saved afterwards.
            click = true;
            toggled = true;
            m_showCompleted = !m_showCompleted;
            showCompleted = m_showCompleted;
            m_hiddenMark->show(!m_showCompleted);
            scrollPage(0);
        } else if (hitsEnabled(m_previousPage, x, y)) {
            click = true;
            scrollPage(-1);
        } else if (hitsEnabled(m_nextPage, x, y)) {
            click = true;
            scrollPage(1);
        } else if (hitsEnabled(m_tabsUp, x, y)) {
            click = true;
            scrollCategory(-1);
        } else if (hitsEnabled(m_tabsDown, x, y)) {
            click = true;
            scrollCategory(1);
        } else {
            // Only visible tabs count, and thumbnails are tried only if no tab was hit. A tab
            // click answers kNothing: the category changes later, on the reader thread.
            for (int i = 0; i < m_categoryNames.length && tab < 0; ++i)
                if (m_tabs[i]->visible() && hits(m_tabs[i], x, y)) tab = i;
            for (int i = 0; tab < 0 && i < m_thumbnails.size(); ++i) {
                int code = ThumbnailSprite::kHitPicture;
                if (!thumbnailAt(i)->mouseDown(x, y, code)) continue;
                // The hit thumbnail becomes the current item, so getCurPath names its file; its
                // info button answers kInfo, any other hit kPlay.
                setCurItem(i);
                result = code == ThumbnailSprite::kHitInfo ? kInfo : kPlay;
                click = true;
                break;
            }
            click = click || tab >= 0;
        }
    }
    if (click) JigsawCanvas::playClick();
    if (toggled && m_user)
        m_user->setIntOption(lang::String("showCompleted"), showCompleted ? 1 : 0);
    if (tab >= 0) askForCategory(tab);
    return result;
}

bool GallerySprite::mouseMove(window::Event* e) {
    if (!e) return false;
    const int x = e->x - getX();
    const int y = e->y - getY();
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    bool over = false;
    bool overTab = false;
    // Visible tabs take the hover or normal look; the current tab keeps the selected look either
    // way.
    for (int i = 0; i < m_categoryNames.length; ++i) {
        sprite::ButtonSprite* tab = m_tabs[i];
        if (!tab->visible()) continue;
        const bool current = i == m_curCategory;
        if (hits(tab, x, y)) {
            tab->setState(current ? kTabSelected : kTabHover);
            overTab = true;
        } else {
            tab->setState(current ? kTabSelected : kTabNormal);
        }
    }
    over = overTab;
    if (!overTab) {
        // Every thumbnail hears the move, so that a button left behind
        // loses its hover look; the first one under the pointer counts.
        int hit = -1;
        int hitCode = ThumbnailSprite::kHitPicture;
        for (int i = 0; i < m_thumbnails.size(); ++i) {
            int code = ThumbnailSprite::kHitPicture;
            if (thumbnailAt(i)->mouseMove(x, y, code) && hit < 0) {
                hit = i;
                hitCode = code;
            }
        }
        if (hit >= 0) {
            // A pointer on a thumbnail's info button leaves no current item.
            setCurItem(hitCode == ThumbnailSprite::kHitInfo ? -1 : hit);
            over = true;
        } else {
            setCurItem(-1);
        }
    }
    // Each button is given the move with no short-circuit, so each one updates its hover look.
    for (sprite::ButtonSprite* b : {m_previousPage, m_nextPage, m_completedToggle, m_link1, m_link2,
                                    m_link3, m_morePuzzles, m_quit})
        if (b->onMouseMove(x, y)) over = true;
    return over;
}

void GallerySprite::setCurItem(int n) {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    // Anything outside -1 to the last index becomes -1, and repeating the current item changes
    // nothing.
    if (n < -1 || n >= m_thumbnails.size()) n = -1;
    if (n == m_curItem) return;
    if (ThumbnailSprite* old = thumbnailAt(m_curItem)) {
        old->setSelected(false);
        // m_curFile follows the item: emptied on leaving one, set to the new one's file name.
        m_curFile = "";
    }
    m_curItem = n;
    if (ThumbnailSprite* t = thumbnailAt(n)) {
        t->setSelected(true);
        m_curFile = *t->getFileName();
    }
}

// --- Views ----------------------------------------------------------------------

int GallerySprite::getCurCategory() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return m_curCategory;
}

int GallerySprite::getCategoryCount() {
    return m_categoryNames.length;
}

lang::String* GallerySprite::getCurFolder() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    // With no current category the answer is m_noName.
    return m_curCategory >= 0 ? static_cast<lang::String*>(m_categoryNames[m_curCategory])
                              : &m_noName;
}

lang::String* GallerySprite::getCurFile() {
    return &m_curFile;
}

lang::String GallerySprite::getCurPath() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    // Base folder, subfolder, category folder, then the current file; with no file, joinPath still
    // adds a separator after the folder.
    return joinPath(puzzlePath(*getCurFolder()), m_curFile);
}

ThumbnailSprite* GallerySprite::getCurThumbnail() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return thumbnailAt(m_curItem);
}

int GallerySprite::getCurState() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    ThumbnailSprite* t = thumbnailAt(m_curItem);
    return t ? t->getState() : 0;
}

lang::String* GallerySprite::getThumbnailName(int i) {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    ThumbnailSprite* t = thumbnailAt(i);
    return t ? t->getName() : &m_noName;
}

bool GallerySprite::isValidPictureFile(const lang::String& name) {
    const int n = name.length();
    // The last four characters must be .jig in any case: "A.JIG" passes, and so does ".jig" alone.
    return n >= 4 && strcmpi(name.c_str() + n - 4, ".jig") == 0;
}

bool GallerySprite::FolderFilter(const std::string& name) {
    // Any non-empty name without a colon is taken as a category folder.
    return !name.empty() && name.find(':') == std::string::npos;
}

bool GallerySprite::PictureFilter(const std::string& name) {
    return isValidPictureFile(stringOf(name));
}

int GallerySprite::getCurPage() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return m_curPage;
}

int GallerySprite::getPageCount() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return m_pages;
}

int GallerySprite::getRows() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return m_rows;
}

int GallerySprite::getColumns() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return m_columns;
}

int GallerySprite::getCurItem() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return m_curItem;
}

bool GallerySprite::getShowCompleted() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return m_showCompleted;
}

int GallerySprite::getThumbnailCount() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return m_thumbnails.size();
}

int GallerySprite::getPendingReleases() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    // Thumbnails removed since the last frame of a shown gallery.
    return m_pendingReleases.size();
}

ThumbnailSprite* GallerySprite::getThumbnail(int i) {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return thumbnailAt(i);
}

lang::String GallerySprite::getCategoryName(int i) {
    if (i < 0 || i >= m_categoryNames.length) return lang::String();
    return *m_categoryNames[i];
}

lang::String GallerySprite::getPageText() {
    lang::Lock lock(m_thumbnails, lang::Lock::NoRef);
    return m_pageText;
}

sprite::ButtonSprite* GallerySprite::getButton(Button which) {
    switch (which) {
    case Button::Quit:
        return m_quit;
    case Button::Link1:
        return m_link1;
    case Button::Link2:
        return m_link2;
    case Button::Link3:
        return m_link3;
    case Button::MorePuzzles:
        return m_morePuzzles;
    case Button::CompletedToggle:
        return m_completedToggle;
    case Button::PreviousPage:
        return m_previousPage;
    case Button::NextPage:
        return m_nextPage;
    case Button::TabsUp:
        return m_tabsUp;
    case Button::TabsDown:
        return m_tabsDown;
    }
    // A value outside the enum answers null.
    return nullptr;
}

sprite::ButtonSprite* GallerySprite::getTab(int i) {
    // Out of range answers null.
    return i >= 0 && i < m_categoryNames.length ? m_tabs[i] : nullptr;
}

} // namespace jigsaw
