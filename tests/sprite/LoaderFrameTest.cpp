// SPDX-License-Identifier: MIT
#include "sprite/LoaderFrame.h"

#include "CanvasTestSupport.h"
#include "lang/Exception.h"
#include "lang/ResourceFile.h"
#include "lang/StringArray.h"
#include "lang/TRelease.h"
#include "lang/Thread.h"
#include "platform/EventLoop.h"
#include "sprite/CompoundArchive.h"
#include "sprite/GameCanvas.h"
#include "sprite/User.h"
#include "util/Vector.h"
#include "window/AudioClip.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using lang::TRelease;
using sprite::GameCanvas;
using sprite::LoaderFrame;
using window::Image;

namespace {

// Preferences of these tests live in a folder of their own.
class PrivatePreferences {
public:
    // Builds a folder under the system temporary directory whose name carries the process id, so
    // two test processes running at once get different folders. It then points XDG_CONFIG_HOME at
    // it, so anything that follows the XDG convention for its configuration writes there instead
    // of into the user's own settings.
    PrivatePreferences() {
        m_folder = std::filesystem::temp_directory_path() / ("pelmaroo-loader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        // The last argument 1 replaces any value already in the environment, so the redirect holds
        // even when the variable was set before the tests started.
        setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    }
    // Removes the folder with everything written into it. Because the object lives in a
    // function-local static, this runs once, at program exit.
    ~PrivatePreferences() { std::filesystem::remove_all(m_folder); }
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

// Built on the first call and never again, so calling it first in each test is enough to have the
// environment set before any User loads options.
PrivatePreferences& preferences() {
    static PrivatePreferences p;
    return p;
}

// Each test takes options of its own.
lang::String freshOptionsName() {
    // The counter grows by one on each call and the name joins it to the process id. In process
    // 4242 the calls give "LoaderTest4242_1", then "LoaderTest4242_2", so no test reads another's
    // stored options.
    static int n = 0;
    return lang::String(("LoaderTest" + std::to_string(::getpid()) + "_" + std::to_string(++n)).c_str());
}

// A game canvas that records what the loader did with it.
class RecordingCanvas : public GameCanvas {
public:
    // Threads are off for this canvas by default; the quit test turns them on again after
    // construction.
    RecordingCanvas() { setThreadsEnabled(false); }
    // Counts each call. When throwInInit is set it throws a heap-allocated lang::Exception;
    // otherwise it returns accept, which the loader cases use to make the game refuse.
    bool initGame() override {
        ++initGames;
        if (throwInInit) throw new lang::Exception("broken game");
        return accept;
    }
    // For each image it records the width when the image is valid, 0 when invalid and -1 for a
    // null entry, plus the clip count. It then forwards to the base, so the canvas still takes the
    // media and reports isLoaded().
    void setImages(window::ImageArray& images, lang::ObjectArray& clips) override {
        for (int i = 0; i < images.length; ++i) {
            auto* image = static_cast<Image*>(images.data[i]);
            imagesSeen.push_back(image ? (image->valid() ? image->getWidth() : 0) : -1);
        }
        clipsSeen = clips.length;
        GameCanvas::setImages(images, clips);
    }
    // Counts before forwarding, so a start the base refuses after shutdown is still counted.
    void start() override {
        ++starts;
        GameCanvas::start();
    }
    void destroy() override {
        ++destroys;
        GameCanvas::destroy();
    }
    void stop() override {
        ++stops;
        GameCanvas::stop();
    }
    // Resizes the image list to the number of names. A null pointer leaves a null entry at that
    // position, which the archive test relies on.
    void setImageNames(std::initializer_list<const char*> names) {
        getImageList().setSize(int(names.size()));
        int i = 0;
        for (const char* n : names) getImageList()[i++] = n ? new lang::String(n) : nullptr;
    }
    // Unlike setImageNames, every name becomes a String here, so "" gives an empty name that still
    // takes a position.
    void setSoundNames(std::initializer_list<const char*> names) {
        getSoundList().setSize(int(names.size()));
        int i = 0;
        for (const char* n : names) getSoundList()[i++] = new lang::String(n);
    }

    // Set by each test before loading; with the defaults, initGame succeeds and does not throw.
    bool accept = true;
    bool throwInInit = false;
    // The counters are atomic because the loading thread may call the hooks while the test's
    // thread polls them.
    std::atomic<int> initGames{0};
    std::atomic<int> starts{0};
    std::atomic<int> destroys{0};
    std::atomic<int> stops{0};
    // Filled by setImages in list order, one value per image position.
    std::vector<int> imagesSeen; // width of each image, 0 empty, -1 null
    int clipsSeen = -1;
};

// Replaces the loader's screen, sound, timing and full-screen hooks with recorders, so the tests
// can choose their outcomes without real hardware.
class TestLoader : public LoaderFrame {
public:
    using LoaderFrame::decideZoom;
    // Lets each zoom case choose the colour depth the loader sees.
    int screenDepth() override { return depth; }
    // Records each attempt and, when a canvas is watched, whether it already had its media. An
    // attempt succeeds once the attempt count exceeds failures: with failures 2, attempts 1 and 2
    // fail and the third succeeds.
    bool initializeSound(void*, int mixBuffer, bool force) override {
        attempts.push_back({mixBuffer, force});
        if (watched) handedOverAtAttempt.push_back(watched->isLoaded());
        return int(attempts.size()) > failures;
    }
    // Records the requested wait instead of sleeping, so retries cost no time.
    void pauseBeforeRetry(long ms) override { pauses.push_back(ms); }
    // Only the on/off flag is kept; the second argument is ignored.
    void setFullScreen(bool on, bool) override { fullScreenCalls.push_back(on); }
    void destroy() override {
        ++destroys;
        LoaderFrame::destroy();
    }
    // Relative image names are resolved against this folder, as "art/logo.png" is in the media
    // tests.
    void setFolder(const std::string& folder) { m_baseFolder = lang::String(folder.c_str()); }
    // Lets run() load without a loading thread.
    void allowLoading() { m_stopped.store(false); }

    struct Attempt {
        int mix;
        bool force;
    };
    int depth = 32;
    // With the default 0, the first sound attempt succeeds.
    int failures = 0;
    std::vector<Attempt> attempts;
    // Whether the watched canvas had its media at each attempt.
    GameCanvas* watched = nullptr;
    std::vector<bool> handedOverAtAttempt;
    std::vector<long> pauses;
    std::vector<bool> fullScreenCalls;
    // A plain int, read from the main task through pumpUntil in the quit test.
    int destroys = 0;
};

TEST(LoaderZoom, ByScreenDepthAndCleanExit) {
    // Called first so the preference folder is in place before any User reads options.
    preferences();
    struct Case {
        int depth;
        int storedFullScreen; // -1: none stored
        int storedNormalExit; // -1: none stored
        bool zoomed;
        int fullScreenAfter; // -1: none stored
    };
    // Per the rows: with nothing stored, depths 8 and 24 zoom while 16 and 32 do not. A stored
    // FULLSCREEN of 1 zooms even at 32. A stored NORMALEXIT of 0 prevents the zoom and leaves
    // FULLSCREEN at 0.
    const Case cases[] = {
        {24, -1, -1, true, -1},  {16, -1, -1, false, -1}, {32, -1, -1, false, -1}, {15, 1, -1, true, 1},
        {8, -1, -1, true, -1},   {8, 0, 1, true, 0},      {24, -1, 0, false, 0},   {8, 1, 0, false, 0},
        {32, 1, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " FULLSCREEN " << c.storedFullScreen
                                        << " NORMALEXIT " << c.storedNormalExit);
        // A fresh name per row keeps one row's stored values out of the next.
        const lang::String options = freshOptionsName();
        {
            // This user stands in for an earlier run. It is released at the end of the block,
            // before the loader opens the same options.
            TRelease<sprite::User> earlier(new sprite::User());
            earlier->loadOptions(options);
            if (c.storedFullScreen >= 0) earlier->setIntOption(lang::String("FULLSCREEN"), c.storedFullScreen);
            if (c.storedNormalExit >= 0) earlier->setIntOption(lang::String("NORMALEXIT"), c.storedNormalExit);
        }
        TRelease<TestLoader> loader(new TestLoader());
        loader->depth = c.depth;
        TRelease<RecordingCanvas> canvas(new RecordingCanvas());
        loader->init(canvas, lang::String("+no such data"), options);
        // When zooming, the loader asks for full screen exactly once; otherwise it never calls
        // setFullScreen.
        EXPECT_EQ(loader->fullScreenCalls, c.zoomed ? std::vector<bool>{true} : std::vector<bool>{});
        sprite::User* user = loader->user();
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(canvas->user(), user);
        // Whatever was stored, init leaves NORMALEXIT at 0. The default 7 would show if the option
        // were absent.
        EXPECT_EQ(user->getIntOption(lang::String("NORMALEXIT"), 7), 0) << "the run is marked unfinished";
        EXPECT_EQ(user->getIntOption(lang::String("FULLSCREEN"), -1), c.fullScreenAfter);
    }
}

TEST(LoaderSound, ThreeAttemptsTheLastForced) {
    preferences();
    struct Case {
        int failures;
        size_t attempts;
        std::vector<long> pauses;
        bool lastForced;
    };
    // Each case traces the retry rule. 0 failures gives one attempt and no pause. 1 failure gives
    // two attempts with a 3000 pause between them. 2 failures gives three attempts, still one
    // pause, and the third attempt is forced.
    const Case cases[] = {
        {0, 1, {}, false},
        {1, 2, {3000}, false},
        {2, 3, {3000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        TRelease<TestLoader> loader(new TestLoader());
        TRelease<RecordingCanvas> canvas(new RecordingCanvas());
        loader->init(canvas, lang::String("+no such data"), freshOptionsName());
        // Set after init and before soundInit, so the first attempt carries 250 as its mix buffer.
        loader->user()->setIntOption(lang::String("MIXBUFFER"), 250);
        loader->failures = c.failures;
        loader->soundInit();
        ASSERT_EQ(loader->attempts.size(), c.attempts);
        EXPECT_EQ(loader->pauses, c.pauses);
        EXPECT_EQ(loader->attempts.back().force, c.lastForced);
        EXPECT_EQ(loader->attempts.front().mix, 250);
    }
}

class LoaderMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        preferences();
        // The folder name joins the process id and the test's name, so tests of this fixture never
        // share files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("pelmaroo-media-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder / "art");
        // When the variable is unset, the path becomes "/logo.png", the read returns nothing and
        // the assertion below stops the test.
        const std::string resources = std::getenv("PELMAROO_RESOURCES") ? std::getenv("PELMAROO_RESOURCES") : "";
        m_logo = readFile(resources + "/logo.png");
        ASSERT_FALSE(m_logo.empty()) << "the built resources hold logo.png";
        writeFile(m_folder / "art" / "logo.png", m_logo);
        // The file holds text, not picture data, so loading it gives an invalid image.
        writeFile(m_folder / "broken.png", std::string("not a picture"));
        // Names that start with '+' are read from the resource file chosen here, as the "+logo"
        // cases show.
        lang::setResourceDLL(lang::String("Jigsaw.dll"));
        loader = new TestLoader();
        canvas = new RecordingCanvas();
        // init comes before setFolder, and the loader and canvas held in raw pointers are released
        // in TearDown.
        loader->init(canvas, lang::String("+no such data"), freshOptionsName());
        loader->setFolder(m_folder.string());
    }
    void TearDown() override {
        loader->release();
        canvas->release();
        std::filesystem::remove_all(m_folder);
    }

    // Reads the whole file as bytes. A missing file gives an empty string.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeFile(const std::filesystem::path& path, const std::string& bytes) {
        // The temporary stream is closed, and its bytes flushed, at the end of this statement.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Gives the loaded image's width, or 0 when the loader returned an invalid image.
    int widthOf(const char* name) {
        TRelease<Image> image(loader->loadImage(lang::String(name)));
        return image->valid() ? image->getWidth() : 0;
    }

    std::filesystem::path m_folder;
    std::string m_logo;
    TestLoader* loader = nullptr;
    RecordingCanvas* canvas = nullptr;
};

TEST_F(LoaderMediaTest, ImageNames) {
    TRelease<Image> logo(new Image(lang::String((m_folder / "art" / "logo.png").c_str())));
    ASSERT_TRUE(logo->valid());
    const int logoWidth = logo->getWidth();
    TRelease<Image> item(new Image(lang::String("+logo")));
    ASSERT_TRUE(item->valid()) << "the resource file holds the item logo";
    const int itemWidth = item->getWidth();

    sprite::User* user = loader->user();
    user->setStringOption(lang::String("broken"), lang::String("broken.png"));
    user->setStringOption(lang::String("escape"), lang::String("../art/logo.png"));
    user->setStringOption(lang::String("absolute"), lang::String((m_folder / "art" / "logo.png").c_str()));
    user->setStringOption(lang::String("picture"), lang::String("art/logo.png"));
    struct Case {
        const char* name;
        int width;
    };
    // A plain name is a path inside the folder and is refused if it climbs out with "..". A '@'
    // name looks up the user option of that key; when the option yields no picture, it falls back
    // to the resource item "+key". Option values outside the folder or absolute are refused.
    const Case cases[] = {
        {"art/logo.png", logoWidth},
        {"+logo", itemWidth},
        {"missing.png", 0},
        {"broken.png", 0},
        {"../logo.png", 0},
        {"art/../../logo.png", 0},
        {"@logo", itemWidth},    // no option: the resource item "+logo"
        {"@picture", logoWidth}, // the option names a file of the folder
        {"@broken", 0},          // not a picture, and no item "+broken"
        {"@escape", 0},          // outside the folder: refused
        {"@absolute", 0},        // an absolute path: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(widthOf(c.name), c.width);
    }
    // The option's fallback is the resource item named by the key.
    user->setStringOption(lang::String("logo"), lang::String("broken.png"));
    EXPECT_EQ(widthOf("@logo"), itemWidth);
}

TEST_F(LoaderMediaTest, CompoundArchiveEntriesTakePositions) {
    std::string archive;
    // Writes v as four bytes, most significant first: put(2) appends 00 00 00 02.
    auto put = [&](int32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) archive.push_back(char(uint32_t(v) >> shift));
    };
    std::string scrambled = m_logo;
    // Each byte of the picture is XORed with kCompoundMask before it goes into the archive.
    for (char& b : scrambled) b = char(uint8_t(b) ^ sprite::kCompoundMask);
    put(2);
    // This word equals the archive's total length: 4 + 4 + 4 + the picture's size + the final 4.
    put(int32_t(8 + 4 + scrambled.size() + 4));
    put(int32_t(scrambled.size()));
    archive += scrambled;
    put(0);
    writeFile(m_folder / "art" / "set.bin", archive);

    // One plain archive, one starred name, one null name, one name that leaves the folder and one
    // archive that does not exist.
    canvas->setImageNames({"art/set.bin", "*art/logo.png", nullptr, "../set.bin", "art/missing.bin"});
    // Clears the stopped flag so run() loads on this thread.
    loader->allowLoading();
    loader->run();
    // Two entries for the archive, one for the starred name, one for the
    // empty name; the refused and the missing archive take no position.
    ASSERT_EQ(canvas->imagesSeen.size(), 4u);
    EXPECT_GT(canvas->imagesSeen[0], 0);
    EXPECT_EQ(canvas->imagesSeen[1], -1);
    EXPECT_EQ(canvas->imagesSeen[2], canvas->imagesSeen[0]);
    EXPECT_EQ(canvas->imagesSeen[3], -1);
}

// Forced initialisation, so the kinds can be checked without depending on the sound device.
TEST_F(LoaderMediaTest, SoundKinds) {
    ASSERT_TRUE(window::AudioClip::initialize(nullptr, -1, true));
    struct Case {
        const char* name;
        bool asSample;
        int kind;
    };
    // ".xm", ".mod" and ".s3m" become modules whatever asSample says, but the extension must be
    // lower case: "TUNE.XM" loads as a sample. For other names asSample alone chooses between
    // sample and stream.
    const Case cases[] = {
        {"snap.ogg", true, window::AudioClip::kSample},
        {"music.ogg", false, window::AudioClip::kStream},
        {"tune.xm", true, window::AudioClip::kModule},
        {"tune.mod", false, window::AudioClip::kModule},
        {"tune.s3m", true, window::AudioClip::kModule},
        {"TUNE.XM", true, window::AudioClip::kSample},
        {"+snap", true, window::AudioClip::kSample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<window::AudioClip> clip(loader->loadAudio(lang::String(c.name), c.asSample));
        ASSERT_NE(static_cast<window::AudioClip*>(clip), nullptr);
        EXPECT_EQ(clip->kind(), c.kind);
    }
    // Closes the sound system opened at the start of this test.
    window::AudioClip::deinitialize();
}

TEST_F(LoaderMediaTest, LoadingOutcomes) {
    struct Case {
        const char* name;
        std::vector<const char*> images;
        bool accept;
        bool throwInInit;
        bool stopFirst;
        int initGames;
        bool loaded;
        int starts;
    };
    // Only the first row both loads and starts. With no images the game is never asked; a refusal
    // or a throw leaves the canvas without media; a stop before start() asks nothing at all.
    const Case cases[] = {
        {"loads and starts", {"art/logo.png"}, true, false, false, 1, true, 1},
        {"no images: nothing happens", {}, true, false, false, 0, false, 0},
        {"the game refuses", {"art/logo.png"}, false, false, false, 1, false, 0},
        {"a failure before the hand-over starts nothing", {"art/logo.png"}, true, true, false, 1, false, 0},
        {"cancelled before the first item", {"art/logo.png"}, true, false, true, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<TestLoader> l(new TestLoader());
        TRelease<RecordingCanvas> game(new RecordingCanvas());
        l->init(game, lang::String("+no such data"), freshOptionsName());
        l->setFolder(m_folder.string());
        game->getImageList().setSize(int(c.images.size()));
        for (size_t i = 0; i < c.images.size(); ++i) game->getImageList()[int(i)] = new lang::String(c.images[i]);
        // The empty first name still counts, which is why a loaded canvas sees 2 clips.
        game->setSoundNames({"", "snap.ogg"});
        game->accept = c.accept;
        game->throwInInit = c.throwInInit;
        // With stopFirst the loader is stopped before any start, and the test then runs run() on
        // its own thread, where it must end before the first item.
        if (c.stopFirst)
            l->stop();
        else
            l->start();
        // start() may hand the work to a loading thread; the test waits up to 5000 for it, and
        // otherwise runs the loop here.
        if (lang::Thread* t = l->loadingThread()) {
            t->join(5000);
        } else {
            l->run();
        }
        EXPECT_EQ(game->initGames.load(), c.initGames);
        EXPECT_EQ(game->isLoaded(), c.loaded);
        EXPECT_EQ(game->starts.load(), c.starts);
        if (c.loaded) {
            EXPECT_EQ(game->clipsSeen, 2);
        }
        l->stop();
        // Stopping the clips posts commands holding them to the main task.
        while (platform::EventLoop::dispatchOne(0.01)) {
        }
    }
}

// Loading begun early, while the opening screen is up: the media are handed
// over only once sound has started (the clips need it), at once when the
// first attempt succeeds, and the pause and further attempts wait for the
// next start(), as after the opening screen; the canvas starts only then.
TEST_F(LoaderMediaTest, PreloadHandsOverAfterSoundAndStartsAtStart) {
    struct Case {
        int failures;
        std::vector<long> pauses;
        size_t attempts;
    };
    // As in the sound test, one pause is recorded however many attempts fail, and the number of
    // attempts is failures + 1.
    const Case cases[] = {
        {0, {}, 1},
        {1, {3000}, 2},
        {2, {3000}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        TRelease<TestLoader> l(new TestLoader());
        TRelease<RecordingCanvas> game(new RecordingCanvas());
        l->init(game, lang::String("+no such data"), freshOptionsName());
        l->setFolder(m_folder.string());
        game->setImageNames({"art/logo.png"});
        game->setSoundNames({"", "snap.ogg"});
        l->failures = c.failures;
        l->watched = game;
        // Begins loading before start(); the sound attempts are scheduled through the main task's
        // queue.
        l->preload();
        // The first attempt comes from the main task's queue.
        ASSERT_TRUE(toolkit_test::pumpUntil([&] { return !l->attempts.empty(); }));
        if (c.failures == 0) {
            EXPECT_TRUE(toolkit_test::pumpUntil([&] { return game->isLoaded(); }));
        } else {
            // The images are in and the game has been asked: only sound is
            // missing.
            ASSERT_TRUE(toolkit_test::pumpUntil([&] { return game->initGames.load() == 1; }));
            EXPECT_FALSE(game->isLoaded()) << "handed over before sound started";
        }
        EXPECT_EQ(game->starts.load(), 0) << "the canvas started before start()";
        EXPECT_TRUE(l->pauses.empty());

        // start() resumes the waiting thread; the pause and any further attempts run only from
        // here.
        l->start();
        lang::Thread* t = l->loadingThread();
        ASSERT_NE(t, nullptr);
        t->join(5000);
        EXPECT_FALSE(t->isActive());
        EXPECT_EQ(l->attempts.size(), c.attempts);
        EXPECT_EQ(l->pauses, c.pauses);
        // At every attempt the canvas was still without media, which shows the hand-over came
        // after sound.
        EXPECT_EQ(l->handedOverAtAttempt, std::vector<bool>(c.attempts, false));
        EXPECT_TRUE(game->isLoaded());
        EXPECT_EQ(game->clipsSeen, 2);
        EXPECT_EQ(game->starts.load(), 1);
        l->stop();
        while (platform::EventLoop::dispatchOne(0.01)) {
        }
    }
}

// A preload stopped while its thread waits, for sound or for start(), ends
// the thread without starting the canvas; the start() that follows the
// opening screen then begins loading anew.
TEST_F(LoaderMediaTest, PreloadStoppedWhileWaitingEndsTheThread) {
    // With 0 failures the thread stops while waiting for start(); with 1 failure it stops while
    // waiting to retry sound.
    for (const int failures : {0, 1}) {
        SCOPED_TRACE(failures);
        TRelease<TestLoader> l(new TestLoader());
        TRelease<RecordingCanvas> game(new RecordingCanvas());
        l->init(game, lang::String("+no such data"), freshOptionsName());
        l->setFolder(m_folder.string());
        game->setImageNames({"art/logo.png"});
        l->failures = failures;
        l->preload();
        ASSERT_TRUE(toolkit_test::pumpUntil([&] { return !l->attempts.empty(); }));
        if (failures == 0) {
            ASSERT_TRUE(toolkit_test::pumpUntil([&] { return game->isLoaded(); }));
        }
        lang::Thread* t = l->loadingThread();
        ASSERT_NE(t, nullptr);
        l->stop();
        t->join(5000);
        EXPECT_FALSE(t->isActive());
        EXPECT_EQ(game->starts.load(), 0);
        // Only a first attempt that succeeded has handed over the media before the stop.
        EXPECT_EQ(game->isLoaded(), failures == 0);

        // A start after the stop makes a new loading thread, which loads again and starts the
        // canvas once.
        l->start();
        ASSERT_NE(l->loadingThread(), nullptr);
        l->loadingThread()->join(5000);
        EXPECT_EQ(game->starts.load(), 1);
        l->stop();
        while (platform::EventLoop::dispatchOne(0.01)) {
        }
    }
}

// --- Quitting with a window ----------------------------------------------------

using LoaderQuitTest = toolkit_test::ToolkitTest;

TEST_F(LoaderQuitTest, QuitAndDestroyRunOnceInOrder) {
    preferences();
    const lang::String options = freshOptionsName();
    // The loader here is a real window frame, unlike in the other tests.
    auto* loader = openFrame<TestLoader>(util::RectangleNM(0, 0, 200, 150));
    TRelease<RecordingCanvas> game(new RecordingCanvas());
    // Threads are turned back on for this canvas, so it runs as in a real game.
    game->setThreadsEnabled(true);
    game->create(loader, util::RectangleNM(0, 0, 200, 150));
    loader->init(game, lang::String("+no such data"), options);
    game->setImageNames({"+logo"});
    loader->start();
    ASSERT_TRUE(toolkit_test::pumpUntil([&] { return game->starts.load() == 1; }));

    // The close box and the quit command both arrive.
    loader->close();
    // The close box, the loader's quit and the game's quit arrive together; the test expects them
    // to lead to a single destroy.
    loader->quit();
    game->quit();
    EXPECT_TRUE(loader->isQuitting());
    // Quitting records a clean exit, the counterpart of the 0 that init stores.
    EXPECT_EQ(loader->user()->getIntOption(lang::String("NORMALEXIT"), 0), 1);
    ASSERT_TRUE(toolkit_test::pumpUntil([&] { return loader->destroys == 1; }));
    toolkit_test::drain();
    // Still 1 after all queued work has run, so the later quit requests did not destroy again.
    EXPECT_EQ(loader->destroys, 1);
    EXPECT_EQ(game->destroys.load(), 1);
    EXPECT_TRUE(game->isStopped());
    EXPECT_EQ(loader->loadingThread(), nullptr);
    EXPECT_TRUE(platform::EventLoop::quitRequested());
    platform::EventLoop::run(); // takes the pending quit

    // Shutdown has begun: the canvas is never started again.
    game->start();
    // After shutdown has begun, start() leaves the canvas stopped.
    EXPECT_TRUE(game->isStopped());
}

} // namespace
