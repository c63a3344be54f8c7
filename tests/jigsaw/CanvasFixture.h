// SPDX-License-Identifier: MIT
// The game canvas built the way the loader builds it (the shipped data file
// and resources, the shipped images, clips that only log their plays), in a
// frame on SDL's dummy video driver, with its render and input threads off
// unless a test turns them on: frames are stepped and events handed to the
// handlers by the test, and a puzzle is cut by calling the canvas's own
// steps on the test thread.
#pragma once

#include "GameMediaFixture.h"
#include "PieceTestSupport.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/MenuSprite.h"
#include "jigsaw/screens/PictureSprite.h"
#include "jigsaw/screens/PreviewOutlines.h"
#include "jigsaw/screens/StartDialog.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "lang/ByteArray.h"
#include "lang/ObjectArray.h"
#include "lang/TRelease.h"
#include "platform/Alert.h"
#include "platform/EventLoop.h"
#include "platform/ResourcesPath.h"
#include "platform/Spawner.h"
#include "platform/Window.h"
#include "sprite/ButtonSprite.h"
#include "sprite/User.h"
#include "util/Point.h"
#include "util/RectangleNM.h"
#include "window/AudioClip.h"
#include "window/Event.h"
#include "window/Frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace canvas_test {

// The player's options in memory. Block writes are logged by key, and can
// be made to fail the way they fail on a read-only configuration folder:
// the store answers false and keeps nothing.
class MemoryOptions : public sprite::User {
public:
    int getIntOption(const lang::String& key, int def) override {
        if (onIntRead) onIntRead(key.c_str());
        const auto it = ints.find(key.c_str());
        return it == ints.end() ? def : it->second;
    }
    void setIntOption(const lang::String& key, int v) override { ints[key.c_str()] = v; }
    lang::String getStringOption(const lang::String& key, const lang::String& def) override {
        const auto it = strings.find(key.c_str());
        return it == strings.end() ? def : lang::String(it->second.c_str());
    }
    void setStringOption(const lang::String& key, const lang::String& v) override {
        strings[key.c_str()] = v.c_str();
    }
    void deleteOption(const lang::String& key) override {
        ints.erase(key.c_str());
        strings.erase(key.c_str());
        blocks.erase(key.c_str());
    }
    bool setDataOption(const lang::String& key, lang::ByteArray& bytes) override {
        return store(key, bytes);
    }
    bool setLargeDataOption(const lang::String& key, lang::ByteArray& bytes) override {
        return store(key, bytes);
    }
    bool getDataOption(const lang::String& key, lang::ByteArray& bytes) override {
        return fetch(key, bytes);
    }
    bool getLargeDataOption(const lang::String& key, lang::ByteArray& bytes) override {
        return fetch(key, bytes);
    }

    // The block under key; empty when there is none.
    std::vector<uint8_t> block(const std::string& key) const {
        const auto it = blocks.find(key);
        return it == blocks.end() ? std::vector<uint8_t>() : it->second;
    }

    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::vector<uint8_t>> blocks;
    std::vector<std::string> blockWrites;
    bool failBlockWrites = false;
    // Told the key of every integer read.
    std::function<void(const std::string&)> onIntRead;

private:
    bool store(const lang::String& key, lang::ByteArray& bytes) {
        blockWrites.emplace_back(key.c_str());
        if (failBlockWrites) return false;
        blocks[key.c_str()] = std::vector<uint8_t>(bytes.data, bytes.data + bytes.length);
        return true;
    }
    bool fetch(const lang::String& key, lang::ByteArray& bytes) {
        const auto it = blocks.find(key.c_str());
        if (it == blocks.end()) return false;
        bytes.setSize(static_cast<int>(it->second.size()));
        std::copy(it->second.begin(), it->second.end(), bytes.data);
        return true;
    }
};

// A clip that plays nothing and writes its index into a log shared by the
// clips of one canvas, so that tests see which sounds came in which order.
class LoggingClip : public window::AudioClip {
public:
    LoggingClip(int index, std::vector<int>& log) : m_index(index), m_log(log) {}
    void play() override { m_log.push_back(m_index); }
    void loop() override {}
    void stop() override {}

private:
    int m_index;
    std::vector<int>& m_log;
};

// Records the desktop's programs (the browser launcher, the desktop
// picture tools) instead of starting them.
class RecordingSpawner : public platform::Spawner {
public:
    RecordingSpawner() : m_previous(platform::setSpawner(this)) {}
    ~RecordingSpawner() override { platform::setSpawner(m_previous); }

    void start(const std::vector<std::string>& argv) override {
        std::lock_guard<std::mutex> hold(m_lock);
        started.push_back(argv);
    }
    std::optional<std::string> output(const std::vector<std::string>& argv) override {
        std::lock_guard<std::mutex> hold(m_lock);
        asked.push_back(argv);
        return std::string();
    }

    std::vector<std::vector<std::string>> started;
    std::vector<std::vector<std::string>> asked;

private:
    std::mutex m_lock;
    platform::Spawner* m_previous;
};

// The game canvas; a test may fix the seed of the next cuts, and see (or
// hold up) the writing of the desktop picture's files and the drawing of
// the preview's outlines.
class CanvasUnderTest : public jigsaw::JigsawCanvas {
public:
    int32_t fixedSeed = 0;
    bool seedFixed = false;
    // Called with the folder before each desktop picture file is written.
    std::function<void(const std::string& folder)> beforeDesktopFile;
    // Called before the preview's ordered outlines are drawn, and after.
    std::function<void(jigsaw::PreviewOutlines&)> beforeOutlines;
    std::function<void(jigsaw::PreviewOutlines&)> afterOutlines;

protected:
    int32_t newSeed() override { return seedFixed ? fixedSeed : JigsawCanvas::newSeed(); }
    std::string writeDesktopFile(const std::string& folder, const std::string& name,
                                 const lang::ByteArray& bytes) override {
        if (beforeDesktopFile) beforeDesktopFile(folder);
        return JigsawCanvas::writeDesktopFile(folder, name, bytes);
    }
    void drawOutlinesAway(jigsaw::PreviewOutlines& outlines) override {
        if (beforeOutlines) beforeOutlines(outlines);
        JigsawCanvas::drawOutlinesAway(outlines);
        if (afterOutlines) afterOutlines(outlines);
    }
};

// How a puzzle is cut: piece size, rotation, and whether the reference
// picture is shown in play (it lies over the table's top left corner).
struct Cut {
    int pieceWidth = 64;
    int pieceHeight = 48;
    bool rotation = false;
    bool picture = false;
};

// Where piece (row, col) lies relative to (1, 1) in an assembled puzzle
// turned rotation degrees: the grid offset turned about (1, 1).
inline util::Point gridOffset(int row, int col, int rotation) {
    const int x = (col - 1) * jigsaw::PieceSprite::getPieceWidth();
    const int y = (row - 1) * jigsaw::PieceSprite::getPieceHeight();
    switch (rotation) {
    case 90:
        return util::Point(-y, x);
    case 180:
        return util::Point(-x, -y);
    case 270:
        return util::Point(y, -x);
    default:
        return util::Point(x, y);
    }
}

// Public throughout, so that tables of cases can reach into it.
class CanvasFixture : public testsupport::GameMediaFixture {
public:
    using Canvas = jigsaw::JigsawCanvas;
    using PieceSprite = jigsaw::PieceSprite;

    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    void SetUp() override {
        GameMediaFixture::SetUp();
        if (HasFatalFailure()) return;
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        m_previousScreen = platform::Window::setScreenBoundsSource(&largeScreen);
        m_previousAlerts = platform::Alert::setBackend(&alerts);
        options = new MemoryOptions();
        options->ints = storedOptions;
        options->onIntRead = onOptionRead;
        if (!preferencesName.empty()) options->loadOptions(lang::String(preferencesName.c_str()));
        frame = new window::Frame();
        ASSERT_TRUE(frame->create(nullptr, util::RectangleNM(0, 0, kWidth, kHeight)));
        drain();
        // As the loader frame does it: the settings and the data file, the
        // media, then the start.
        canvas = new CanvasUnderTest();
        canvas->setThreadsEnabled(threads);
        canvas->create(frame, util::RectangleNM(0, 0, kWidth, kHeight));
        canvas->InitCanvas(lang::String(platform::resourcesFolder().c_str()), options,
                           lang::String("+datfile"), -1);
        ASSERT_TRUE(canvas->initGame());
        lang::ObjectArray clips(soundCount);
        for (int i = 0; i < clips.length; ++i)
            clips[i] = new LoggingClip(i, sounds);
        canvas->setImages(m_images, clips);
        canvas->start();
        canvas->show(true);
        drain();
        ASSERT_EQ(canvas->state(), Canvas::StateChooser);
    }

    void TearDown() override {
        if (canvas) {
            canvas->destroy();
            canvas->release();
            canvas = nullptr;
        }
        platform::EventLoop::discardPosted();
        drain();
        if (frame) frame->release();
        frame = nullptr;
        if (options) options->release();
        options = nullptr;
        sounds.clear();
        alerts.shown.clear();
        platform::Alert::setBackend(m_previousAlerts);
        platform::Window::setScreenBoundsSource(m_previousScreen);
        GameMediaFixture::TearDown();
    }

    // A fresh canvas, as at start-up, for the next case of a table.
    void rebuild() {
        TearDown();
        SetUp();
    }

    static platform::Box largeScreen() { return platform::Box{0, 0, 1600, 1200}; }

    static void drain() {
        while (platform::EventLoop::dispatchOne(0.01)) {
        }
    }

    // --- Events, as the input thread would hand them over ---

    // A new event record of the canvas; the caller releases it.
    window::Event* event(int id, int x, int y, int32_t when, uint32_t modifiers = 0) {
        auto* e = new window::Event(canvas, id, canvas);
        e->x = x;
        e->y = y;
        e->when = when;
        e->modifiers = modifiers;
        return e;
    }
    bool press(int x, int y, int32_t when = 0, uint32_t modifiers = 0) {
        lang::TRelease<window::Event> e(event(window::Event::MOUSE_DOWN, x, y, when, modifiers));
        return canvas->handleMouseDown(e);
    }
    bool press(util::Point p, int32_t when = 0, uint32_t modifiers = 0) {
        return press(p.x, p.y, when, modifiers);
    }
    void move(int x, int y) {
        lang::TRelease<window::Event> e(event(window::Event::MOUSE_MOVE, x, y, 0));
        canvas->handleMouseMove(e);
    }
    void move(util::Point p) { move(p.x, p.y); }
    void drag(util::Point p) {
        lang::TRelease<window::Event> e(event(window::Event::MOUSE_DRAG, p.x, p.y, 0));
        canvas->handleMouseMove(e);
    }
    bool release(int x, int y, int32_t when) {
        lang::TRelease<window::Event> e(event(window::Event::MOUSE_UP, x, y, when));
        return canvas->handleMouseUp(e);
    }
    bool release(util::Point p, int32_t when) { return release(p.x, p.y, when); }
    bool key(int k) {
        lang::TRelease<window::Event> e(event(window::Event::KEY_DOWN, 0, 0, 0));
        e->key = k;
        return canvas->keyDown(e, k);
    }

    // The middle of a button inside a screen, in the canvas's coordinates.
    static util::Point at(sprite::Sprite* screen, sprite::Sprite* child) {
        const util::RectangleNM* b = child->getBounding();
        const int x = screen ? screen->getX() : 0;
        const int y = screen ? screen->getY() : 0;
        return util::Point(x + b->x + b->width / 2, y + b->y + b->height / 2);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            canvas->nextFrame();
    }
    // Frames until no piece glides any more.
    void settle() {
        for (int i = 0; i < 60 && anySliding(); ++i)
            canvas->nextFrame();
    }
    bool anySliding() {
        for (PieceSprite* p : pieces())
            if (p->Animating()) return true;
        return false;
    }

    // --- The screens ---

    jigsaw::StartDialog* startDialog() {
        return static_cast<jigsaw::StartDialog*>(canvas->layer(Canvas::LayerStartDialog));
    }
    jigsaw::MenuSprite* menu() { return canvas->menu(); }
    // Where a press on the gallery's thumbnail i plays its puzzle.
    util::Point thumbnailPoint(int i = 0) {
        jigsaw::ThumbnailSprite* thumbnail = canvas->gallery()->getThumbnail(i);
        return thumbnail ? util::Point(thumbnail->getX() + 60, thumbnail->getY() + 40)
                         : util::Point(-1, -1);
    }
    // From the gallery to the start dialog of thumbnail i (or to the resume
    // dialog when that puzzle is in progress), by a press as the player
    // makes it.
    void chooseThumbnail(int i = 0) {
        const util::Point p = thumbnailPoint(i);
        ASSERT_GE(p.x, 0) << "no thumbnail " << i;
        press(p);
    }
    // Opens a menu item from the closed menu.
    void menuItem(int k) {
        press(at(menu(), menu()->tab()));
        frames(menu()->glideFrames() + 12);
        press(at(menu(), menu()->item(k)));
    }

    // Leaves the puzzle for the gallery through the menu, with the frames
    // that run the saving notice to its end and the one that finds the
    // gallery's category read again. The completion screen takes every
    // press while it is up: it is closed first.
    void leaveForGallery() {
        auto* done = static_cast<jigsaw::CompletedDialog*>(canvas->layer(Canvas::LayerCompleted));
        if (done->visible()) press(at(done, done->closeButton()));
        menuItem(5);
        finishSaving();
    }
    // Frames until the canvas is done saving: the notice's, and the one
    // after the gallery's reader has read the category again.
    void finishSaving() {
        for (int i = 0; i < 100 && canvas->state() == Canvas::StateSaving; ++i) {
            canvas->nextFrame();
            canvas->gallery()->waitForCategory();
        }
    }

    // --- Cutting ---

    // From the gallery (or the start dialog already shown) into play on a
    // new rows x cols puzzle of the first thumbnail: the piece geometry the
    // start dialog would set, then the canvas's steps of the cut, on this
    // thread.
    void startPuzzle(int rows, int cols, const Cut& cut = Cut()) {
        if (!canvas->layerShown(Canvas::LayerStartDialog)) {
            chooseThumbnail(0);
            ASSERT_TRUE(canvas->layerShown(Canvas::LayerStartDialog));
        }
        options->ints["SHOWPREVIEW"] = cut.picture ? 1 : 0;
        PieceSprite::setPieceSize(cut.pieceWidth, cut.pieceHeight);
        PieceSprite::setRotationAllowed(cut.rotation);
        PieceSprite::setPuzzleSize(rows, cols);
        canvas->startGame(jigsaw::StartDialog::kResultStart);
        ASSERT_EQ(canvas->state(), Canvas::StateCutting);
        ASSERT_TRUE(canvas->newPuzzle());
        canvas->startedGame();
        // The frame that lets go of the finished piece thread.
        frames(1);
    }

    // The pieces in creation (row-major) order.
    std::vector<PieceSprite*> pieces() {
        std::vector<PieceSprite*> out;
        util::Vector& list = canvas->pieces();
        for (int i = 0; i < list.size(); ++i)
            out.push_back(static_cast<PieceSprite*>(list.elementAt(i)));
        return out;
    }
    // The table's pieces, lowest first.
    std::vector<PieceSprite*> stacking() {
        std::vector<PieceSprite*> out;
        jigsaw::BackgroundSprite* table = canvas->table();
        for (int i = 0; i < table->getChildCount(); ++i) {
            sprite::SpriteBase* child = table->elementAt(i);
            if (child && child->typeof(PieceSprite::type()))
                out.push_back(static_cast<PieceSprite*>(child));
        }
        return out;
    }
    static PieceSprite* piece(int row, int col) { return PieceSprite::getPiece(row, col); }
    std::vector<PieceSprite*> groupOf(PieceSprite* p) {
        std::vector<PieceSprite*> out;
        for (PieceSprite* q : pieces())
            if (q->getGroup() == p->getGroup()) out.push_back(q);
        return out;
    }

    // Lays every piece out on its own spot of a grid over the upper part of
    // the table, clear of the gadgets at the bottom, in creation order.
    void spreadPieces(int left = 150, int top = 20) {
        const int stepX = PieceSprite::getMaxWidth() + 8;
        const int stepY = PieceSprite::getMaxHeight() + 4;
        const int perRow = std::max(1, (kWidth - left) / stepX);
        int i = 0;
        for (PieceSprite* p : pieces()) {
            p->setPosition(left + (i % perRow) * stepX, top + (i / perRow) * stepY);
            ++i;
        }
    }

    // Joins the pieces of cells to the group of the first, laid out as the
    // assembled puzzle lies at rotation 0 from where the first lies: a
    // table set up without the drops that would make it.
    void makeGroup(const std::vector<std::pair<int, int>>& cells) {
        PieceSprite* first = piece(cells[0].first, cells[0].second);
        for (size_t i = 1; i < cells.size(); ++i) {
            PieceSprite* p = piece(cells[i].first, cells[i].second);
            const util::Point d =
                gridOffset(p->getRow() - first->getRow() + 1, p->getCol() - first->getCol() + 1, 0);
            p->setPosition(first->getX() + d.x, first->getY() + d.y);
            PieceSprite::changeGroup(p->getGroup(), first->getGroup());
        }
        for (PieceSprite* p : pieces())
            p->calcConnected();
    }

    // A point where a press picks up p's group: opaque on p, p the topmost
    // piece there, and no gadget or reference picture over it.
    util::Point grip(PieceSprite* p) {
        std::vector<PieceSprite*> order = stacking();
        jigsaw::PictureSprite* picture = canvas->referencePicture();
        for (int y = p->getY() + 2; y < p->getY() + p->getHeight(); y += 3) {
            for (int x = p->getX() + 2; x < p->getX() + p->getWidth(); x += 3) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                if (!p->hittestImage(x, y) || canvas->isLocationUnderSomething(x, y)) continue;
                if (picture->visible() && picture->hittest(x, y)) continue;
                PieceSprite* top = nullptr;
                for (auto it = order.rbegin(); it != order.rend() && !top; ++it)
                    if ((*it)->visible() && (*it)->hittest(x, y) && (*it)->hittestImage(x, y))
                        top = *it;
                if (top == p) return util::Point(x, y);
            }
        }
        ADD_FAILURE() << "no grip on piece (" << p->getRow() << ", " << p->getCol() << ")";
        return util::Point(-1, -1);
    }

    // Carries p's group by (dx, dy) and lets go a second after the press.
    void carryBy(PieceSprite* p, int dx, int dy) {
        const util::Point g = grip(p);
        const int32_t t = 100000;
        press(g, t);
        ASSERT_EQ(canvas->state(), Canvas::StateDragging);
        drag(util::Point(g.x + dx, g.y + dy));
        release(g.x + dx, g.y + dy, t + 1000);
    }
    // Carries p's group so that p lands where it fits beside other, off by
    // (offX, offY), at the rotation p has.
    void carryTo(PieceSprite* p, PieceSprite* other, int offX = 3, int offY = -2) {
        const int rotation = p->getRotation();
        const util::Point a = gridOffset(p->getRow(), p->getCol(), rotation);
        const util::Point b = gridOffset(other->getRow(), other->getCol(), rotation);
        carryBy(p, other->getX() + a.x - b.x + offX - p->getX(),
                other->getY() + a.y - b.y + offY - p->getY());
    }

    // How many events of this id wait in the canvas's queue.
    int queued(int id) {
        int n = 0;
        util::Vector& queue = canvas->eventQueue();
        for (int i = 0; i < queue.size(); ++i)
            if (static_cast<window::Event*>(queue.elementAt(i))->id == id) ++n;
        return n;
    }

    // --- Records ---

    std::string savedKey() {
        lang::String* folder = canvas->gallery()->getCurFolder();
        lang::String* file = canvas->gallery()->getCurFile();
        return std::string(folder->c_str()) + ":" + file->c_str();
    }
    int recordWrites() const { return static_cast<int>(options->blockWrites.size()); }

    // What the player had stored before the start, and how many sounds the
    // data file gives: set them before rebuild() for a start of another
    // kind.
    std::map<std::string, int> storedOptions;
    // Called at every read of an integer option, from the next SetUp on.
    std::function<void(const std::string& key)> onOptionRead;
    // When set, the store also opens the player's preferences file of that
    // name from the next SetUp on, as the loader does, so that what it found
    // there is told; its values are not used.
    std::string preferencesName;
    int soundCount = 9;
    // Whether the canvas runs its render and input threads; without them
    // the test steps the frames and hands over the events itself.
    bool threads = false;

    MemoryOptions* options = nullptr;
    window::Frame* frame = nullptr;
    CanvasUnderTest* canvas = nullptr;
    std::vector<int> sounds;
    platform::ScriptedAlertBackend alerts;
    // The class-wide piece settings the cuts change, put back afterwards.
    PieceSettings pieceSettings;

protected:
    platform::Window::ScreenBoundsSource m_previousScreen = nullptr;
    platform::AlertBackend* m_previousAlerts = nullptr;
};

} // namespace canvas_test
