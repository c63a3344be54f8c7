// SPDX-License-Identifier: MIT
// The canvas's work with files: the gallery's puzzle files and thumbnail
// pictures and the desktop picture's files are read and written away from
// the canvas's monitor, so that the render thread's frames go on while the
// disk is slow; the desktop picture tells the player where it went when no
// desktop can be asked to show it, and leaves no copy behind.
#include "CanvasFixture.h"

#include "base/PlatformTestSupport.h"
#include "jigsaw/Startup.h"
#include "jigsaw/jighandler/JigInfo.h"
#include "jigsaw/screens/CompletedDialog.h"
#include "lang/Exception.h"
#include "platform/DesktopPicture.h"
#include "platform/InstanceLock.h"
#include "platform/Preferences.h"
#include "platform/Spawner.h"
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace canvas_test;
using jigsaw::GallerySprite;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
namespace fs = std::filesystem;

// A home of its own, so that the desktop picture lands in a folder of the
// test's: $HOME/Pictures, there being no user-dirs file.
struct PrivateHome {
    TempFolder home;
    TempFolder runtime;
    ScopedEnv homeEnv{"HOME", home.path().c_str()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", (home.path() + "/config").c_str()};
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path().c_str()};

    // The picture written into the pictures folder, or "".
    std::string picture() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(home.path() + "/Pictures", error))
            if (entry.path().filename().string().rfind("Pelmaroo.", 0) == 0)
                return entry.path().string();
        return "";
    }
};

// Holds up the first file operation it is armed for until it is opened,
// noting the canvas's frame count at that moment. Opened for good when the
// test ends, whatever happened.
class Gate {
public:
    void arm(std::function<bool(const std::string&)> matches) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_matches = std::move(matches);
        m_used = false;
        m_open = false;
        m_heldAtFrame.store(-1);
        m_passed.store(false);
    }
    void pass(const std::string& what, const sprite::GameCanvas* canvas) {
        std::unique_lock<std::mutex> hold(m_lock);
        if (!m_matches || !m_matches(what) || m_used) return;
        m_used = true;
        m_heldAtFrame.store(canvas->frameCounter());
        // A canvas whose frames wait for this file never lets the test open
        // the gate: it opens by itself after a while, so that the test
        // fails instead of hanging.
        m_opened.wait_for(hold, std::chrono::seconds(30), [this] { return m_open; });
        m_passed.store(true);
    }
    void open() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_opened.notify_all();
    }
    int heldAtFrame() const { return m_heldAtFrame.load(); }
    bool passed() const { return m_passed.load(); }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    std::function<bool(const std::string&)> m_matches;
    bool m_used = false;
    bool m_open = false;
    std::atomic<int> m_heldAtFrame{-1};
    std::atomic<bool> m_passed{false};
};

class CanvasFiles : public CanvasFixture {
public:
    void SetUp() override {
        CanvasFixture::SetUp();
        if (HasFatalFailure()) return;
        GallerySprite::setFileHook(
            [this](const lang::String& path) { gate.pass(path.c_str(), canvas); });
        canvas->beforeDesktopFile = [this](const std::string& folder) {
            gate.pass(folder, canvas);
        };
    }
    void TearDown() override {
        gate.open();
        CanvasFixture::TearDown();
        GallerySprite::setFileHook(nullptr);
    }

    // Completes a puzzle, presses the completion screen's desktop button
    // and carries out what it asked of the desktop; answers the picture
    // saved in the pictures folder, empty for none.
    std::string useAsDesktopPicture(const PrivateHome& home) {
        completeAPuzzle();
        press(at(completedDialog(), completedDialog()->desktopButton()));
        // The rest of the input thread's event, once the monitor is let go.
        canvas->processEvent();
        platform::finishDesktopRequests();
        return home.picture();
    }

    // The render and input threads, as the loader starts them.
    void runThreads() {
        canvas->setThreadsEnabled(true);
        canvas->start();
    }
    // Serves the main task (the render thread's screen updates wait for
    // it) until done() holds or a minute has passed.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            platform::EventLoop::dispatchOne(0.01);
        }
        return true;
    }
    // A press as the player makes it: queued for the input thread.
    void queuePress(util::Point p) {
        lang::TRelease<window::Event> e(event(window::Event::MOUSE_DOWN, p.x, p.y, 0));
        canvas->setEvent(e);
    }
    // A puzzle of one piece, started as the player starts it (so that the
    // puzzle's leave to become the desktop picture is taken), is whole at
    // once.
    void completeAPuzzle() {
        chooseThumbnail(0);
        ASSERT_TRUE(canvas->gallery()->getCurThumbnail()->getDesktopPictureAllowed());
        PieceSprite::setPieceSize(64, 48);
        PieceSprite::setPuzzleSize(1, 1);
        press(at(startDialog(), startDialog()->startButton()));
        ASSERT_EQ(canvas->state(), Canvas::StateCutting);
        ASSERT_TRUE(canvas->newPuzzle());
        canvas->startedGame();
        ASSERT_EQ(canvas->state(), Canvas::StateCompleted);
        ASSERT_TRUE(completedDialog()->desktopButton()->visible());
    }
    jigsaw::CompletedDialog* completedDialog() {
        return static_cast<jigsaw::CompletedDialog*>(canvas->layer(Canvas::LayerCompleted));
    }

    Gate gate;
};

// While the disk holds up a file the gallery or the desktop picture reads
// or writes, the render thread goes on with its frames. Each case holds up
// one file and counts the frames made meanwhile.
TEST_F(CanvasFiles, FramesGoOnWhileAFileIsSlowToCome) {
    struct Case {
        const char* name;
        // Before the threads run.
        std::function<void(CanvasFiles&)> prepare;
        // Which file to hold up.
        std::function<bool(const std::string&)> holds;
        // With the threads running.
        std::function<void(CanvasFiles&)> act;
        // The work is done once the file has come.
        std::function<bool(CanvasFiles&)> done;
    };
    auto in = [](const char* part) {
        return [part](const std::string& path) { return path.find(part) != std::string::npos; };
    };
    const Case cases[] = {
        {"a tab's category", [](CanvasFiles&) {}, in("/Patterns/"),
         [](CanvasFiles& t) {
             GallerySprite* g = t.canvas->gallery();
             t.queuePress(CanvasFixture::at(g, g->getTab(1)));
         },
         [](CanvasFiles& t) {
             return t.canvas->gallery()->getCurCategory() == 1 && !t.canvas->eventsPending();
         }},
        {"a thumbnail's picture", [](CanvasFiles&) {}, in("/Landscapes/"), [](CanvasFiles&) {},
         [](CanvasFiles& t) {
             jigsaw::ThumbnailSprite* first = t.canvas->gallery()->getThumbnail(0);
             return first && first->isImageLoaded();
         }},
        {"the gallery after a puzzle", [](CanvasFiles& t) { t.startPuzzle(2, 2); },
         in("/Landscapes/"), [](CanvasFiles& t) { t.canvas->showGallery(); },
         [](CanvasFiles& t) {
             return t.canvas->state() == Canvas::StatePlaying && t.canvas->gallery()->visible();
         }},
        {"the desktop picture", [](CanvasFiles& t) { t.completeAPuzzle(); }, in("/Pictures"),
         [](CanvasFiles& t) {
             t.queuePress(
                 CanvasFixture::at(t.completedDialog(), t.completedDialog()->desktopButton()));
         },
         [](CanvasFiles& t) { return !t.canvas->eventsPending(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        PrivateHome home;
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
        RecordingSpawner spawner;
        c.prepare(*this);
        if (HasFatalFailure()) return;
        gate.arm(c.holds);
        runThreads();
        c.act(*this);
        ASSERT_TRUE(pumpUntil([&] { return gate.heldAtFrame() >= 0; })) << "the file is read";
        const int held = gate.heldAtFrame();
        pumpUntil([&] { return canvas->frameCounter() >= held + 10 || gate.passed(); });
        EXPECT_GE(canvas->frameCounter() - held, 10) << "frames while the file was held up";
        EXPECT_FALSE(gate.passed()) << "the file came only when the gate opened by itself";
        gate.open();
        EXPECT_TRUE(pumpUntil([&] { return c.done(*this); }));
        canvas->stop();
    }
}

// Quitting waits neither for the rest of the page nor for the picture in
// hand: its decoder gives it up at its first row.
TEST_F(CanvasFiles, AStoppedGalleryGivesUpThePictureInHand) {
    std::atomic<int> reads{0};
    gate.arm([&](const std::string&) {
        ++reads;
        return true;
    });
    GallerySprite* g = canvas->gallery();
    // The first frame has the reader decode the page; it is held at the
    // first picture.
    frames(1);
    ASSERT_TRUE(pumpUntil([&] { return gate.heldAtFrame() >= 0; }));
    std::thread stopper([&] { g->stopReading(); });
    ASSERT_TRUE(pumpUntil([&] { return g->readingStopped(); }));
    gate.open();
    stopper.join();
    EXPECT_EQ(reads.load(), 1);
    int loaded = 0;
    for (int i = 0; i < g->getThumbnailCount(); ++i)
        loaded += g->getThumbnail(i)->isImageLoaded() ? 1 : 0;
    EXPECT_EQ(loaded, 0);
    // Nothing is read after the end.
    frames(1);
    g->waitForReader();
    EXPECT_EQ(reads.load(), 1);
}

// Where no desktop the game knows can be asked, the player is told where
// the picture was saved; where one can, the desktop is asked and nothing is
// said.
TEST_F(CanvasFiles, TheDesktopPictureTellsWhereItIsWhenNoDesktopCanBeAsked) {
    struct Case {
        const char* desktop;
        bool asked;
    };
    const Case cases[] = {
        {nullptr, false},
        {"X-Cinnamon", false},
        {"KDE", true},
        {"ubuntu:GNOME", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop ? c.desktop : "(unset)");
        rebuild();
        PrivateHome home;
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
        RecordingSpawner spawner;
        const std::string picture = useAsDesktopPicture(home);
        ASSERT_FALSE(picture.empty()) << "the picture is saved";
        EXPECT_EQ(platform::desktopCanBeAsked(), c.asked);
        if (c.asked) {
            EXPECT_TRUE(alerts.shown.empty()) << alerts.shown[0].text;
            ASSERT_FALSE(spawner.asked.empty());
            // The picture that stays is the last one asked for.
            EXPECT_NE(spawner.asked.back().back().find(picture), std::string::npos)
                << spawner.asked.back().back();
        } else {
            EXPECT_TRUE(spawner.asked.empty());
            ASSERT_EQ(alerts.shown.size(), 1u);
            EXPECT_EQ(alerts.shown[0].text,
                      "The picture was saved as " + picture +
                          ". Your desktop could not be asked to show it; set it as your desktop "
                          "picture in your desktop's settings.");
        }
    }
}

// The temporary copy of the picture is there only for the desktop to be
// shown a file other than the one that stays before that one, which makes it
// read the new picture: once the requests are carried out it is gone, and a
// folder made for it goes with it. Without a runtime folder the copy would
// otherwise pile up in the cache folder, one folder each time.
TEST_F(CanvasFiles, TheDesktopPictureLeavesNoTemporaryCopyBehind) {
    struct Case {
        const char* desktop;
        bool runtimeFolder;
    };
    const Case cases[] = {{"KDE", false}, {"KDE", true}, {nullptr, false}, {nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop ? c.desktop : "(unset)") +
                     (c.runtimeFolder ? ", runtime folder" : ", no runtime folder"));
        rebuild();
        PrivateHome home;
        TempFolder cache;
        ScopedEnv cacheEnv("XDG_CACHE_HOME", cache.path().c_str());
        std::optional<ScopedEnv> noRuntime;
        if (!c.runtimeFolder) noRuntime.emplace("XDG_RUNTIME_DIR", nullptr);
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
        RecordingSpawner spawner;
        const std::string picture = useAsDesktopPicture(home);
        ASSERT_FALSE(picture.empty()) << "the picture is saved";
        if (c.desktop) {
            // The copy was asked for first, the picture that stays last.
            ASSERT_EQ(spawner.asked.size(), 2u);
            EXPECT_NE(spawner.asked[0].back(), picture);
            EXPECT_EQ(spawner.asked[1].back(), picture);
            EXPECT_FALSE(fs::exists(spawner.asked[0].back())) << spawner.asked[0].back();
        }
        std::vector<std::string> left;
        for (const std::string& folder : {cache.path(), home.runtime.path()}) {
            std::error_code error;
            for (const auto& entry : fs::recursive_directory_iterator(folder, error))
                if (entry.path() != fs::path(cache / "pelmaroo")) left.push_back(entry.path());
        }
        EXPECT_EQ(left, std::vector<std::string>{});
        EXPECT_TRUE(fs::is_directory(home.runtime.path())) << "the runtime folder stays";
    }
}

} // namespace

namespace {

// Folder names as people give them, and how a message shows each: as it
// is, but for bytes that are not UTF-8, which show as U+FFFD. A long one
// makes a path longer than the old 255 characters of an alert.
struct FolderName {
    const char* name;
    std::string folder;
    std::string shown;
};

std::vector<FolderName> folderNames() {
    std::string longName = "Holiday photo";
    for (int i = 0; i < 14; ++i)
        longName += " of summer";
    longName += " (2026)";
    return {
        {"ASCII", "Photos", "Photos"},
        {"Latin-1 letters", "Zo\xC3\xAB d'\xC3\x89t\xC3\xA9", "Zo\xC3\xAB d'\xC3\x89t\xC3\xA9"},
        {"Turkish letters",
         "Zo\xC3\xAB \xC3\x87"
         "a\xC4\x9Fr\xC4\xB1",
         "Zo\xC3\xAB \xC3\x87"
         "a\xC4\x9Fr\xC4\xB1"},
        {"Japanese letters", "\xE5\x86\x99\xE7\x9C\x9F", "\xE5\x86\x99\xE7\x9C\x9F"},
        {"quotes", "\"ours\" 'n'", "\"ours\" 'n'"},
        {"bytes that are not UTF-8", "Zo\xEB", "Zo\xEF\xBF\xBD"},
        {"160 characters", longName, longName},
    };
}

// Every line the program wrote to standard error is UTF-8, whatever bytes
// the paths it names hold.
void expectUtf8(const std::string& told) {
    EXPECT_EQ(platform::wellFormedUtf8(told), told) << "standard error is not UTF-8:\n" << told;
}

} // namespace

// Where no desktop can be asked, the message says where the picture was
// saved: in the alert and on standard error the path reads as the folder is
// named, whatever its letters.
TEST_F(CanvasFiles, TheDesktopPictureNamesItsFolderAsWritten) {
    for (const FolderName& f : folderNames()) {
        SCOPED_TRACE(f.name);
        rebuild();
        TempFolder base;
        const std::string home = base / f.folder;
        ASSERT_TRUE(fs::create_directory(home));
        ScopedEnv homeEnv("HOME", home.c_str());
        ScopedEnv configEnv("XDG_CONFIG_HOME", (base / "config").c_str());
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
        RecordingSpawner spawner;
        testing::internal::CaptureStderr();
        completeAPuzzle();
        press(at(completedDialog(), completedDialog()->desktopButton()));
        canvas->processEvent();
        const std::string told = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(fs::exists(home + "/Pictures/Pelmaroo.jpeg"));
        const std::string text = "The picture was saved as " + base.path() + "/" + f.shown +
                                 "/Pictures/Pelmaroo.jpeg. Your desktop could not be asked to "
                                 "show it; set it as your desktop picture in your desktop's "
                                 "settings.";
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].text, text);
        EXPECT_NE(told.find(text + "\n"), std::string::npos) << told;
        expectUtf8(told);
    }
}

// What became of a settings file that could not be read is told with the
// file's path, in the alert and on standard error, as the folder is named;
// the alert ends with the whole path, the name of the file kept aside too.
TEST_F(CanvasFiles, TheSettingsMessagesNameTheirFolderAsWritten) {
    enum class Found { DamagedKeptAside, DamagedInPlace, Unreadable };
    const struct {
        const char* name;
        Found found;
        const char* words;
        const char* end;
    } kinds[] = {
        {"damaged, kept aside", Found::DamagedKeptAside, "The damaged file is kept as ", "."},
        {"damaged, left in place", Found::DamagedInPlace, "to leave the damaged file ",
         " as it is."},
        {"unreadable", Found::Unreadable, "and saves nothing, to leave ", " as it is."},
    };
    for (const FolderName& f : folderNames()) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(f.name) + ", " + kind.name);
            TempFolder base;
            const std::string config = base / f.folder;
            const std::string file = config + "/pelmaroo/tallowick.Jigsaw.plist";
            ASSERT_TRUE(fs::create_directories(config + "/pelmaroo"));
            if (kind.found == Found::Unreadable)
                fs::create_directory(file);
            else
                testsupport::writeText(file, "<plist><dict><key>cut sh");
            ScopedEnv configEnv("XDG_CONFIG_HOME", config.c_str());
            std::optional<platform::InstanceLock> otherCopy;
            if (kind.found == Found::DamagedInPlace)
                otherCopy.emplace(platform::Preferences::folder());
            preferencesName = "Jigsaw";
            testing::internal::CaptureStderr();
            rebuild();
            frames(1);
            const std::string told = testing::internal::GetCapturedStderr();
            preferencesName.clear();
            ASSERT_EQ(alerts.shown.size(), 1u);
            const std::string& text = alerts.shown[0].text;
            std::string shown = base.path() + "/" + f.shown + "/pelmaroo/tallowick.Jigsaw.plist";
            if (kind.found == Found::DamagedKeptAside) {
                std::string kept;
                for (const auto& entry : fs::directory_iterator(config + "/pelmaroo"))
                    if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                        kept = entry.path().filename().string();
                ASSERT_FALSE(kept.empty()) << "the damaged file is kept aside";
                shown = base.path() + "/" + f.shown + "/pelmaroo/" + kept;
            }
            const std::string ending = kind.words + shown + kind.end;
            EXPECT_TRUE(text.size() >= ending.size() &&
                        text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
                << "the alert does not end with " << ending << ":\n"
                << text;
            EXPECT_NE(told.find(text + "\n"), std::string::npos) << told;
            expectUtf8(told);
        }
    }
}

// A second copy of the game started on the same settings ends at once, and
// says on standard error where those settings are, as the folder is named.
TEST_F(CanvasFiles, TheSecondCopyNamesTheSettingsFolderAsWritten) {
    for (const FolderName& f : folderNames()) {
        SCOPED_TRACE(f.name);
        TempFolder base;
        const std::string config = base / f.folder;
        ASSERT_TRUE(fs::create_directories(config + "/pelmaroo"));
        ScopedEnv configEnv("XDG_CONFIG_HOME", config.c_str());
        const platform::InstanceLock firstCopy(platform::Preferences::folder());
        alerts.shown.clear();
        int code = 0;
        testing::internal::CaptureStderr();
        jigsaw::MyFrame* frame = jigsaw::openGame(code);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(frame, nullptr);
        EXPECT_EQ(code, 1);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].caption, "Pelmaroo is already running");
        EXPECT_NE(told.find("Pelmaroo is already running with the settings in " + base.path() +
                            "/" + f.shown + "/pelmaroo\n"),
                  std::string::npos)
            << told;
        expectUtf8(told);
    }
}

// A puzzle file that cannot be opened says so with its path, from the
// reader's refusal to the player's alert and standard error, as the folder
// is named.
TEST_F(CanvasFiles, APuzzleThatCannotBeOpenedIsNamedAsWritten) {
    for (const FolderName& f : folderNames()) {
        SCOPED_TRACE(f.name);
        rebuild();
        TempFolder base;
        ASSERT_TRUE(fs::create_directory(base / f.folder));
        const std::string gone = base / f.folder + "/gone.jig";
        platform::MessageText why;
        try {
            lang::ByteArray bytes;
            jighandler::JigInfo::GetJPEG(lang::String(gone.c_str()), bytes);
            FAIL() << "a missing puzzle file was read";
        } catch (lang::Exception* e) {
            why = e->text();
            e->release();
        }
        testing::internal::CaptureStderr();
        canvas->cutFailed(why);
        const std::string told = testing::internal::GetCapturedStderr();
        const std::string text = "Error Opening " + base.path() + "/" + f.shown + "/gone.jig";
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].text, text);
        EXPECT_NE(told.find(text + "\n"), std::string::npos) << told;
        expectUtf8(told);
    }
}
