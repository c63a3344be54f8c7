// SPDX-License-Identifier: MIT
#include "platform/PlatformIndependent.h"

#include "PlatformTestSupport.h"
#include "lang/String.h"
#include "platform/DesktopPicture.h"
#include "platform/Locale.h"
#include "platform/Spawner.h"
#include "platform/WebAddress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using testsupport::ScopedEnv;
using testsupport::TempFolder;
using Argv = std::vector<std::string>;

namespace {

// Records what would be started; the XFCE property list it answers is set
// by the test.
class RecordingSpawner : public platform::Spawner {
public:
    // Installs itself as the process-wide spawner and puts the previous one back when it is
    // destroyed, so instances must nest in stack order; each case makes a fresh one so its records
    // start empty.
    RecordingSpawner() : m_previous(platform::setSpawner(this)) {}
    ~RecordingSpawner() override { platform::setSpawner(m_previous); }

    // Programs that are started are only noted; programs whose output is wanted are noted in asked
    // and answered with answer, which is empty by default and so reads as a failed program.
    void start(const Argv& argv) override { started.push_back(argv); }
    std::optional<std::string> output(const Argv& argv) override {
        asked.push_back(argv);
        return answer;
    }

    std::vector<Argv> started;
    std::vector<Argv> asked;
    std::optional<std::string> answer;

private:
    platform::Spawner* m_previous;
};

} // namespace

TEST(LaunchURL, OpensOnlyWellFormedWebAddresses) {
    struct Case {
        const char* url;
        const char* opened; // null: nothing is started
    };
    const Case cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"localhost:8080/a?b=1#c", "http://localhost:8080/a?b=1#c"},
        {"https://example.com/x", "https://example.com/x"},
        {"HTTPS://Example.com", "HTTPS://Example.com"},
        {"http://[::1]:80/", "http://[::1]:80/"},
        {"example.com/path\n\r", "http://example.com/path"},
        {"example.com\r\n", "http://example.com"},
        // Only the first of each is taken out; what is left is no address.
        {"example.com\n\n", nullptr},
        {"example.com\n\r\r", nullptr},
        {"ftp://example.com/file", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"-x", nullptr},
        {"--help", nullptr},
        {"http://-x", nullptr},
        {"example.com/a b", nullptr},
        {"example.com/\"quoted\"", nullptr},
        {"example.com/\x7f", nullptr},
        {"example.com/caf\xc3\xa9", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.url)));
        RecordingSpawner spawner;
        platform_independent::LaunchURL(c.url, 0);
        if (c.opened)
            EXPECT_EQ(spawner.started, std::vector<Argv>{Argv({"xdg-open", c.opened})});
        else
            EXPECT_TRUE(spawner.started.empty());
    }
    RecordingSpawner spawner;
    // A null address starts nothing.
    platform_independent::LaunchURL(nullptr, 0);
    EXPECT_TRUE(spawner.started.empty());
}

TEST(LaunchURL, TakesOutOneLineFeedAndOneCarriageReturn) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\n\nb", "http://a\nb"},
        {"a\r\nb\n", "http://ab\n"},
        {"https://x\r\r", "https://x\r"},
        {"a://b", "a://b"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(platform::completeWebAddress(text), expected);
    }
}

// A name with no folder part, even an empty one, counts as existing without a look at the disk; a
// path with a folder is checked, a folder itself counts, and null does not.
TEST(FileExists, BareNamesCountAsExisting) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    testsupport::writeText(folder / "present.dat", "x");
    const std::string present = folder / "present.dat";
    const std::string missing = folder / "missing.dat";
    const std::pair<const char*, bool> cases[] = {
        {"Jigsaw.dat", true},
        {"", true},
        {present.c_str(), true},
        {folder.path().c_str(), true},
        {missing.c_str(), false},
        {"no-such-folder/Jigsaw.dat", false},
        {nullptr, false},
    };
    for (const auto& [path, exists] : cases) {
        SCOPED_TRACE(path ? path : "(null)");
        EXPECT_EQ(platform_independent::FileExists(path), exists);
    }
}

// After a call, both cache flags hold 1, and a repeated call still answers true.
TEST(PlatformIndependent, FixedAnswersAndCachedSystemTest) {
    EXPECT_STREQ(platform_independent::FontName(), "Helvetica");
    EXPECT_STREQ(platform_independent::PathSeparator(), "/");
    EXPECT_TRUE(platform_independent::FontSmoothing());
    EXPECT_EQ(platform_independent::ScreenDepth(nullptr), 32);
    EXPECT_TRUE(platform_independent::IsMacOSX());
    EXPECT_EQ(platform_independent::gGestalted.load(), 1);
    EXPECT_EQ(platform_independent::gMacOSX.load(), 1);
    EXPECT_TRUE(platform_independent::IsMacOSX());
}

TEST(NumberSeparators, FromTheLocaleWithFallbacks) {
    // The C and POSIX locales, C.UTF-8 and an unknown name all give '.' and ','; an unknown locale
    // falls back to these rather than failing.
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NO.SUCH-LOCALE"}) {
        SCOPED_TRACE(name);
        const platform::NumberSeparators s = platform::numberSeparators(name);
        EXPECT_EQ(s.decimal, '.');
        EXPECT_EQ(s.thousands, ',');
    }
}

// The first candidate that reports a decimal comma is tested, and the test is skipped if there is
// none.
TEST(NumberSeparators, CommaLocale) {
    // Whichever of these is installed; the tests install none.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                             "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "de_DE", "fr_FR"}) {
        const platform::NumberSeparators s = platform::numberSeparators(name);
        if (s.decimal != ',')
            continue;
        SCOPED_TRACE(name);
        // French groups with a narrow no-break space, several bytes in UTF-8.
        EXPECT_NE(s.thousands, ',');
        // GetDecimalSeparator follows LC_ALL from the environment; a two-byte buffer gets the
        // comma and a terminator.
        ScopedEnv all("LC_ALL", name);
        char buf[2] = {'?', '?'};
        platform_independent::GetDecimalSeparator(buf, sizeof buf);
        EXPECT_EQ(buf[0], ',');
        EXPECT_EQ(buf[1], 0);
        return;
    }
    GTEST_SKIP() << "no locale with a decimal comma is installed";
}

TEST(NumberSeparators, WritesOneCharacterAndLeavesGlobalLocaleAlone) {
    ScopedEnv all("LC_ALL", "C");
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // The third byte shows that only one character and its terminator are written, and the
    // process-wide numeric locale is the same before and after both calls.
    char buf[3] = {'?', '?', '?'};
    platform_independent::GetDecimalSeparator(buf, sizeof buf);
    EXPECT_EQ(buf[0], '.');
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[2], '?');
    platform_independent::GetThousandsSeparator(buf, sizeof buf);
    EXPECT_EQ(buf[0], ',');
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[2], '?');
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
}

TEST(DesktopPicture, FileUriEscapesEveryByteButSafeOnes) {
    // Only unreserved characters and '/' are kept; space, %, # and ? become %XX in upper case, and
    // so does each byte of a UTF-8 sequence, so é becomes %C3%A9.
    EXPECT_EQ(platform::fileUri("/a b/100%/\xc3\xa9~-._/#?x"),
              "file:///a%20b/100%25/%C3%A9~-._/%23%3Fx");
}

// GNOME, a colon-separated list that includes GNOME, and Unity set both the light and the dark
// picture-uri to the escaped file URI; KDE passes the plain path; XFCE lists the properties first
// and then sets each backdrop last-image it found; any other desktop, an empty value or no value
// runs nothing.
TEST(SetDesktopImage, ArgumentsPerDesktop) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder / "pic 100%\xc3\xa9.jpg";
    testsupport::writeText(path, "picture");
    const std::string uri = "file://" + folder.path() + "/pic%20100%25%C3%A9.jpg";
    const Argv gnomeLight{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri};
    const Argv gnomeDark{"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark",
                         uri};
    // Of these five lines, only the two backdrop last-image lines are set; the color-style line,
    // the non-backdrop line and the bare /last-image are not.
    const std::string xfceListing = "/backdrop/screen0/monitoreDP-1/workspace0/color-style\n"
                                    "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n"
                                    "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n"
                                    "/desktop-icons/style\n"
                                    "/last-image\n";
    auto xfceSet = [&](const char* property) {
        return Argv{"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", path};
    };
    const Argv xfceList{"xfconf-query", "-c", "xfce4-desktop", "-l"};

    struct Case {
        const char* desktop;
        std::vector<Argv> ran;
    };
    const Case cases[] = {
        {"GNOME", {gnomeLight, gnomeDark}},
        {"ubuntu:GNOME", {gnomeLight, gnomeDark}},
        {"Unity", {gnomeLight, gnomeDark}},
        {"KDE", {{"plasma-apply-wallpaperimage", path}}},
        {"XFCE",
         {xfceList, xfceSet("/backdrop/screen0/monitoreDP-1/workspace0/last-image"),
          xfceSet("/backdrop/screen0/monitorHDMI-1/workspace1/last-image")}},
        {"X-Cinnamon", {}},
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop ? c.desktop : "(unset)");
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
        RecordingSpawner spawner;
        spawner.answer = xfceListing;
        lang::String picture(path.c_str());
        // The call returns 0 in every case, and programs are run through output and never through
        // start; the records are complete only after finishDesktopRequests has waited for the
        // queued work.
        EXPECT_EQ(platform_independent::SetDesktopImage(picture, 0), 0);
        platform::finishDesktopRequests();
        EXPECT_EQ(spawner.asked, c.ran);
        // The desktop says whether it was asked, so that the game can tell
        // the player where the picture is when it was not.
        EXPECT_EQ(platform::desktopCanBeAsked(), !c.ran.empty());
        EXPECT_TRUE(spawner.started.empty());
    }
}

// Two requests in a row: the desktop must end on the second picture, so
// the first's programs have all ended before the second's begin, however
// slow they are.
TEST(SetDesktopImage, RequestsAreCarriedOutInTheOrderMade) {
    // Only the first output call is delayed, by 50 ms, so if the two requests overlapped, the
    // second picture's program would be asked first.
    class SlowFirst : public RecordingSpawner {
    public:
        std::optional<std::string> output(const Argv& argv) override {
            if (asked.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return RecordingSpawner::output(argv);
        }
    };
    TempFolder folder;
    testsupport::writeText(folder / "first.jpg", "picture");
    testsupport::writeText(folder / "second.jpg", "picture");
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
    SlowFirst spawner;
    lang::String first((folder / "first.jpg").c_str());
    lang::String second((folder / "second.jpg").c_str());
    platform_independent::SetDesktopImage(first, 0);
    platform_independent::SetDesktopImage(second, 0);
    platform::finishDesktopRequests();
    EXPECT_EQ(spawner.asked, (std::vector<Argv>{{"plasma-apply-wallpaperimage", folder / "first.jpg"},
                                                {"plasma-apply-wallpaperimage", folder / "second.jpg"}}));
}

// Pressed again and again while the desktop is slow to answer: the request
// under way runs to its end, the later ones wait as one, the last, and the
// desktop is never told a file that is not there. One copy at most is ever
// in the temporary folder, and none once the requests are done.
TEST(SetDesktopImage, RequestsAfreshGiveWayToTheLastAndKeepOneCopy) {
    // Holds up the first call until the test has made its other requests;
    // notes, at each call, whether the file named is there and how many
    // copies the temporary folder holds.
    class Held : public RecordingSpawner {
    public:
        explicit Held(std::string folder) : m_folder(std::move(folder)) {}
        // The first call blocks until open() is called, and each call records whether the file
        // named by the last argument exists and how many files in the runtime folder begin with
        // the temporary prefix.
        std::optional<std::string> output(const Argv& argv) override {
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_called = true;
                m_changed.notify_all();
                // Waiting on a predicate covers wake-ups without a change and an open() that comes
                // before this call waits.
                m_changed.wait(hold, [&] { return m_open; });
            }
            named.push_back(std::filesystem::exists(argv.back()));
            int found = 0;
            for (const auto& e : std::filesystem::directory_iterator(m_folder))
                found += e.path().filename().string().rfind("PelmarooTemp", 0) == 0;
            copies.push_back(found);
            return RecordingSpawner::output(argv);
        }
        void waitForTheFirstCall() {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold, [&] { return m_called; });
        }
        void open() {
            std::lock_guard<std::mutex> hold(m_lock);
            m_open = true;
            m_changed.notify_all();
        }
        std::vector<bool> named;
        std::vector<int> copies;

    private:
        std::string m_folder;
        std::mutex m_lock;
        std::condition_variable m_changed;
        bool m_called = false;
        bool m_open = false;
    };
    TempFolder folder;
    TempFolder runtime;
    // The copies go into the folder named by XDG_RUNTIME_DIR, as the paths asked for below show.
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().c_str());
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
    Held spawner(runtime.path());
    const std::vector<std::string> pictures = {folder / "a.jpeg", folder / "b.png",
                                               folder / "c.jpeg", folder / "d.gif"};
    for (const std::string& picture : pictures)
        testsupport::writeText(picture, "picture");
    // Each request passes its picture, a copy name with that picture's extension, and a short byte
    // sequence that differs between requests.
    const auto ask = [&](size_t i) {
        const std::string name =
            "PelmarooTemp" + std::filesystem::path(pictures[i]).extension().string();
        platform::setDesktopPictureAfresh(pictures[i], name,
                                          {'p', static_cast<unsigned char>('0' + i)});
    };
    // The test waits until the first request's program is held, so that requests 1 to 3 all arrive
    // while request 0 is under way.
    ask(0);
    spawner.waitForTheFirstCall();
    for (size_t i = 1; i < pictures.size(); ++i)
        ask(i);
    spawner.open();
    platform::finishDesktopRequests();
    const auto shown = [](const std::string& path) {
        return Argv{"plasma-apply-wallpaperimage", path};
    };
    // Each request that is carried out asks twice, once for its copy and once for the original;
    // requests 1 and 2 are dropped in favour of 3, so after request 0 come the .gif copy and the
    // original of d.gif.
    ASSERT_EQ(spawner.asked.size(), 4u);
    EXPECT_EQ(spawner.asked[0], shown(runtime / "PelmarooTemp.jpeg"));
    EXPECT_EQ(spawner.asked[1], shown(pictures[0]));
    EXPECT_EQ(spawner.asked[2], shown(runtime / "PelmarooTemp.gif"));
    EXPECT_EQ(spawner.asked[3], shown(pictures[3]));
    EXPECT_EQ(spawner.named, std::vector<bool>(4, true)) << "every file named was there";
    // The copy is still present while the original is shown, so exactly one is counted at every
    // call, and none is left once the requests are done.
    EXPECT_EQ(spawner.copies, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path())) << "no copy is left";
}

// A missing file or an empty name runs nothing on any desktop; after that, an XFCE listing that
// fails leads to the listing alone and to no property being set.
TEST(SetDesktopImage, NothingForAMissingFileOrAFailedListing) {
    TempFolder folder;
    for (const char* desktop : {"GNOME", "KDE", "XFCE"}) {
        SCOPED_TRACE(desktop);
        ScopedEnv env("XDG_CURRENT_DESKTOP", desktop);
        RecordingSpawner spawner;
        spawner.answer = "/backdrop/screen0/monitor0/workspace0/last-image\n";
        lang::String missing((folder / "missing.jpg").c_str());
        lang::String empty("");
        EXPECT_EQ(platform_independent::SetDesktopImage(missing, 0), 0);
        EXPECT_EQ(platform_independent::SetDesktopImage(empty, 0), 0);
        platform::finishDesktopRequests();
        EXPECT_TRUE(spawner.started.empty());
        EXPECT_TRUE(spawner.asked.empty());
    }
    ScopedEnv env("XDG_CURRENT_DESKTOP", "XFCE");
    testsupport::writeText(folder / "p.jpg", "picture");
    RecordingSpawner spawner; // answers nothing: xfconf-query failed
    lang::String picture((folder / "p.jpg").c_str());
    EXPECT_EQ(platform_independent::SetDesktopImage(picture, 0), 0);
    platform::finishDesktopRequests();
    EXPECT_EQ(spawner.asked,
              std::vector<Argv>{Argv({"xfconf-query", "-c", "xfce4-desktop", "-l"})});
    EXPECT_TRUE(spawner.started.empty());
}

TEST(Spawner, StartedProgramIsReaped) {
    // A started child is waited for, so its /proc entry disappears; the loop polls for up to 20 s
    // before the check.
    const int pid = platform::startProgram({"true"});
    ASSERT_GT(pid, 0);
    // A zombie keeps its /proc entry until it is waited for.
    const std::string entry = "/proc/" + std::to_string(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::filesystem::exists(entry) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(std::filesystem::exists(entry));
    // A program that cannot be found, or an empty argument list, gives -1.
    EXPECT_EQ(platform::startProgram({"pelmaroo-no-such-program"}), -1);
    EXPECT_EQ(platform::startProgram({}), -1);
}

TEST(Spawner, OutputOnlyFromAProgramThatSucceedsInTime) {
    // Arguments reach the program without a shell, so "a b" stays one argument and "$HOME;" is
    // printed literally; output is returned only on success, so an exit with failure or a program
    // that cannot be found gives nothing.
    EXPECT_EQ(platform::programOutput({"echo", "a b", "$HOME;"}, 10000), "a b $HOME;\n");
    EXPECT_EQ(platform::programOutput({"false"}, 10000), std::nullopt);
    EXPECT_EQ(platform::programOutput({"pelmaroo-no-such-program"}, 10000), std::nullopt);
    // A third argument of 1000 with 100000 bytes written gives nothing, so output beyond that cap
    // counts as failure.
    EXPECT_EQ(platform::programOutput({"head", "-c", "100000", "/dev/zero"}, 10000, 1000),
              std::nullopt);

    const auto begin = std::chrono::steady_clock::now();
    // A 100 ms limit stops a 30 s sleep early: the elapsed time must be at least 90 ms and below
    // 20 s.
    EXPECT_EQ(platform::programOutput({"sleep", "30"}, 100), std::nullopt);
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(took, std::chrono::milliseconds(90));
    EXPECT_LT(took, std::chrono::seconds(20));
}
