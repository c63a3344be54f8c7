// SPDX-License-Identifier: MIT
#pragma once

#include "lang/String.h"
#include "lang/StringArray.h"
#include "sprite/FancyContainer.h"
#include "util/Vector.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lang {
class IntArray;
}
namespace sprite {
class ButtonSprite;
class TextSprite;
class TiledSprite;
class User;
} // namespace sprite
namespace util {
class Dimension;
}
namespace window {
class Event;
class Graphics;
class Image;
class ImageArray;
} // namespace window

namespace jigsaw {

class GalleryReader;
class ThumbnailSprite;

// The game's first screen: one tab per puzzle category along the left, the
// thumbnails of the chosen category in a grid of pages, buttons to page, to
// scroll the tabs, to hide completed puzzles, up to four link buttons and a
// quit button. It never starts anything itself: mouseDown answers a result
// code and the canvas acts on it.
//
// Categories are the subfolders of the puzzle folder (string 9 of the data
// file) inside the base folder given at construction; every path the
// gallery scans or builds starts from that one root. A folder whose name
// holds ':' is no category: the saved-puzzle key joins folder and file
// with ':', so two puzzles could share one record.
//
// Threads: built on the loading thread (the constructor may show the "No
// puzzles installed" alert and so waits for the main task: it must not run
// under the canvas's monitor). Mouse handling runs on the input thread,
// setSize on the main task at a resize, nextFrame on the render thread;
// the canvas calls every setter under its monitor, and the render thread
// calls nextFrame under it too.
// The disk and the picture decoders are left to the gallery's reader
// (GalleryReader), a thread of its own: it selects the categories asked
// for (askForCategory: the tabs, the canvas's return from a puzzle) and
// decodes the pictures of the shown thumbnails, so that no frame and no
// event waits for either while the canvas's monitor is held. setCurCategory
// itself reads the disk on the calling thread: only the reader, the
// loading thread and threads holding none of the game's locks call it.
// The monitor of m_thumbnails is the gallery's lock. It guards the
// thumbnail list, the pending releases, the paging, the current category,
// item, file and path, the file names, the tab column's scrolling, the
// positions of the scene's sprites and the container's own dirty area;
// every public operation takes it, the frame step and the drawing too. It
// comes after the canvas's monitor and the dirty region's (the render
// thread holds both when it steps the gallery, the main task when it draws
// it) and before the reader's lock, the container's child list and any
// sprite's own lock. Nothing done under it waits for the main task, for
// the reader, takes the canvas's monitor or writes the options store: a
// category's puzzle files are read and the pictures decoded with the lock
// let go, and what was made is put in place under the canvas's monitor
// (setSceneLock) and then this lock, as every other change of the scene. A thumbnail taken
// out of the scene is released by the render thread in the next frame in
// which the gallery is shown, once it can no longer be drawn (it has left
// the child list); the reader holds a reference of its own to the one it
// decodes.
class GallerySprite : public sprite::FancyContainer {
public:
    // Result codes of mouseDown.
    static constexpr int kNothing = 0;
    static constexpr int kPlay = 1001;
    static constexpr int kQuit = 1003;
    static constexpr int kGrip = 1004;
    static constexpr int kInfo = 1005;
    static constexpr int kLink1 = 1006;
    static constexpr int kMorePuzzles = 1007;
    static constexpr int kLink2 = 1008;
    static constexpr int kLink3 = 1009;

    static constexpr int kMaxCategories = 32;
    static constexpr int kCellWidth = 138;
    static constexpr int kCellHeight = 122;
    // The page indicator holds at most this many characters.
    static constexpr int kMaxPageText = 63;

    // The scene's buttons, for the canvas and for tests.
    enum class Button {
        Quit,
        Link1,
        Link2,
        Link3,
        MorePuzzles,
        CompletedToggle,
        PreviousPage,
        NextPage,
        TabsUp,
        TabsDown,
    };

    // Builds the whole scene and selects the stored category. The lists
    // are the canvas's data file lists; strings and ints are borrowed for
    // the gallery's life, the images are referenced where they are used.
    GallerySprite(const util::Dimension& size, window::ImageArray& images, lang::String& baseFolder,
                  lang::StringArray& strings, lang::IntArray& ints, sprite::User* user);
    ~GallerySprite() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "GallerySprite"; }

    // While the gallery is shown: has the reader decode the pictures of the
    // shown thumbnails, and releases the thumbnails taken out of the scene;
    // then the container's frame step.
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    // Under the gallery's lock (see the class comment).
    void drawSprite(window::Graphics& g) override;
    // Resizes and, unless either side is 0, lays the scene out anew.
    virtual void setSize(int width, int height);
    // Shown again, the gallery puts in place the category read while it
    // was hidden (setCurCategory).
    void show(bool v) override;

    int mouseDown(window::Event* e);
    bool mouseMove(window::Event* e);

    // An n outside the categories selects category 0; without categories
    // nothing happens. Reads the category's puzzle files on the calling
    // thread, with the gallery's lock let go; the category changes once its
    // thumbnails are made, all at once. A category read while the gallery
    // is hidden (a dialog of the chosen puzzle is up, or a puzzle is cut or
    // played) changes nothing yet: it is held, and put in place when the
    // gallery shows again; removeThumbnails drops it. Never under the
    // canvas's monitor or on the render thread.
    void setCurCategory(int n);
    // Has the reader select category n (setCurCategory); any thread, under
    // any lock. A later ask replaces one not yet taken up.
    void askForCategory(int n);
    // Whether a category asked for is not yet in place.
    bool categoryPending();
    // Waits until the category asked for is in place; holding none of the
    // game's locks.
    void waitForCategory();
    // Waits until the reader has nothing left to do: no category asked for
    // and no shown picture to decode. For tests and benchmarks; holding
    // none of the game's locks.
    void waitForReader();
    // Ends the reader after the work in hand (one puzzle file; a picture
    // being decoded is given up within a row) and waits for that; the
    // canvas calls it when the program ends. Nothing is read or decoded
    // afterwards.
    void stopReading();
    // The monitor that every change of the scene is made under, and that
    // every reader of the scene holds: the canvas's. The reader takes it,
    // then the gallery's lock, to put what it read in place. Null (as for a
    // gallery without a canvas): the gallery's lock alone. Set before the
    // render and input threads run.
    void setSceneLock(lang::Object* scene);
    // Called on the reader with a puzzle file's path before the file is
    // read, for the category's records or for the thumbnail's picture:
    // tests slow the disk down with it. Empty by default.
    using FileHook = std::function<void(const lang::String& path)>;
    static void setFileHook(FileHook hook);
    int getCurCategory();
    int getCategoryCount();
    // The current category's folder name ("" without one), the current
    // file name, and the current puzzle's full path.
    lang::String* getCurFolder();
    lang::String* getCurFile();
    lang::String getCurPath();
    // Null without a current item. The thumbnail stays valid while the
    // canvas's monitor is held: a thumbnail taken out of the list is
    // released only by the render thread's frame, which holds that monitor.
    ThumbnailSprite* getCurThumbnail();
    int getCurState();
    // The display name of thumbnail i; "" for an index outside the list.
    lang::String* getThumbnailName(int i);

    void showThumbnails(bool show);
    void scrollPage(int delta);
    // Answers the y just below the last visible tab.
    int scrollCategory(int delta);
    // An n outside the list counts as -1 (no item).
    void setCurItem(int n);
    void removeThumbnails();
    int countVisibleThumbnails();
    void recalcPages();
    void positionThumbnails();
    void getMargins(int& top, int& left, int& bottom, int& right);

    // Whether name ends in ".jig", in any mix of case.
    static bool isValidPictureFile(const lang::String& name);
    // The filters of the folder walks: a category folder's name, a puzzle
    // file's name.
    static bool FolderFilter(const std::string& name);
    static bool PictureFilter(const std::string& name);
    // The page indicator's text: format applied to (page, pages) when it
    // holds exactly two integer conversions and nothing else to convert,
    // else "%d / %d"; at most kMaxPageText characters.
    static lang::String pageText(const char* format, int page, int pages);

    // --- Read-only views for the canvas and tests ---
    int getCurPage();
    int getPageCount();
    int getRows();
    int getColumns();
    int getCurItem();
    bool getShowCompleted();
    int getThumbnailCount();
    // No reference is added; null for an index outside the list.
    ThumbnailSprite* getThumbnail(int i);
    lang::String getCategoryName(int i);
    lang::String getPageText();
    sprite::ButtonSprite* getButton(Button which);
    // Null for an index outside the categories.
    sprite::ButtonSprite* getTab(int i);
    sprite::Sprite* getHiddenCompletedMark() const { return m_hiddenMark; }
    sprite::Sprite* getGripArea() const { return m_grip; }
    int getPendingReleases();
    // Whether stopReading has been called.
    bool readingStopped() const;

private:
    friend class GalleryReader;

    // The thumbnails of one folder, built without the gallery's lock.
    struct Build;

    int intAt(int i) const;
    const char* stringAt(int i) const;
    int imageWidth(int i) const;
    int imageHeight(int i) const;
    int intOption(const char* key, int def) const;
    // The puzzle folder (or one of its entries) below the root.
    lang::String puzzlePath(const lang::String& name) const;

    void createScene(window::ImageArray& images, int w, int h);
    void buildCategories(window::ImageArray& images);
    void scanForCategories();
    // The ".jig" files of the category's folder (path), in the walk's
    // order, made into thumbnails. No lock is held.
    void scanPictures(const lang::String& folder, const lang::String& path, int generation,
                      Build& build);
    // Reads the puzzle files of build's names into new thumbnails, sorted
    // by display name; a file the reader refuses is skipped. No lock is
    // held. Gives up once the selection of this generation is overtaken or
    // the reader ends.
    void buildThumbnails(const lang::String& folder, const lang::String& path, int generation,
                         Build& build);
    // Moves the selected tab to category n; lock held.
    void selectTab(int n);
    // Puts a build's thumbnails in place of the current ones; lock held.
    void installThumbnails(Build& build);
    // Makes a build's category the current one, with its tab, file names
    // and thumbnails, on its first page; lock held.
    void putInPlace(Build& build);
    // The reader's step: decodes the picture of the first shown thumbnail
    // that waits for one, and puts it in place. False when none waits or
    // the gallery is hidden. No lock may be held.
    bool readNextPicture();
    static void callFileHook(const lang::String& path);
    void layout(int w, int h);
    // The vector index of the first listed thumbnail of a page.
    int pageStart(int page);
    bool isListed(ThumbnailSprite* t) const;
    ThumbnailSprite* thumbnailAt(int i) const;
    int centredX(int width);

    // The scene's sprites; the child list owns them.
    sprite::TiledSprite* m_background = nullptr;
    sprite::TiledSprite* m_backdrop = nullptr;
    sprite::TiledSprite* m_topBar = nullptr;
    sprite::Sprite* m_corner = nullptr;
    sprite::Sprite* m_title = nullptr;
    sprite::Sprite* m_upperRight = nullptr;
    sprite::Sprite* m_lowerRight = nullptr;
    sprite::Sprite* m_lowerLeft = nullptr;
    sprite::ButtonSprite* m_tabsUp = nullptr;
    sprite::ButtonSprite* m_tabsDown = nullptr;
    sprite::Sprite* m_topLeft = nullptr;
    sprite::TiledSprite* m_rightEdge = nullptr;
    sprite::TiledSprite* m_bottomEdge = nullptr;
    sprite::TiledSprite* m_tabSlots = nullptr;
    sprite::TiledSprite* m_upperTabStrip = nullptr;
    sprite::TiledSprite* m_lowerTabStrip = nullptr;
    sprite::ButtonSprite* m_quit = nullptr;
    sprite::ButtonSprite* m_link1 = nullptr;
    sprite::ButtonSprite* m_link2 = nullptr;
    sprite::ButtonSprite* m_link3 = nullptr;
    sprite::ButtonSprite* m_morePuzzles = nullptr;
    sprite::Sprite* m_emblem = nullptr;
    sprite::TiledSprite* m_border[4] = {};
    sprite::ButtonSprite* m_completedToggle = nullptr;
    sprite::Sprite* m_hiddenMark = nullptr;
    sprite::Sprite* m_pageBar = nullptr;
    sprite::ButtonSprite* m_previousPage = nullptr;
    sprite::ButtonSprite* m_nextPage = nullptr;
    sprite::TextSprite* m_pageIndicator = nullptr;

    // First, middle and last tab strips, referenced.
    window::Image* m_tabImages[3] = {};
    sprite::ButtonSprite* m_tabs[kMaxCategories] = {};
    sprite::Sprite* m_tabLabels[kMaxCategories] = {};
    int32_t m_tabX = 0;
    int32_t m_selectedTabX = 0;
    lang::String m_baseFolder;
    int32_t m_curCategory = -1;
    lang::String m_curFile;
    int32_t m_curItem = -1;
    lang::StringArray* m_strings;
    int32_t m_firstVisibleTab = 0;
    int32_t m_curPage = 1;
    // Sorted, at most kMaxCategories; the strings are owned.
    lang::StringArray m_categoryNames;
    lang::IntArray* m_ints;
    // The current category's ".jig" names in walk order; owned.
    lang::StringArray m_fileNames;
    lang::String m_categoryPath;
    // Never in the child list and never drawn: it only answers hit tests.
    sprite::Sprite* m_grip = nullptr;
    bool m_showCompleted = true;
    // ThumbnailSprite, sorted by display name; one reference each.
    util::Vector m_thumbnails{10};
    util::Vector m_pendingReleases{10};
    sprite::User* m_user;
    int32_t m_visibleTabSlots = 0;
    int32_t m_rows = 0;
    int32_t m_columns = 0;

    // The sizes of the data file's images, kept for the layout: the list
    // itself is lent for the construction only.
    std::vector<int32_t> m_imageWidths;
    std::vector<int32_t> m_imageHeights;
    // Stands in for an image the data file's list lacks.
    window::Image* m_emptyImage = nullptr;
    // What getCurFolder and getThumbnailName answer for nothing.
    lang::String m_noName;
    int32_t m_pages = 0;
    lang::String m_pageText;
    // Counts category selections and drops of the thumbnails, so that a
    // build overtaken by either is dropped rather than installed. Written
    // under the gallery's lock; a build looks at it without, to give up
    // early.
    std::atomic<int32_t> m_buildGeneration{0};
    // Whether the gallery was shown at the last frame: the reader decodes
    // only then. Guarded by the gallery's lock.
    bool m_shownForReader = false;
    // A category read while the gallery was hidden, until it shows again
    // or its thumbnails are dropped. Guarded by the gallery's lock.
    std::unique_ptr<Build> m_heldBuild;
    // Owned (one reference); made with the gallery, ended before it goes.
    GalleryReader* m_reader = nullptr;
    // Not referenced: the canvas outlives its gallery's reader.
    std::atomic<lang::Object*> m_sceneLock{nullptr};
};

} // namespace jigsaw
