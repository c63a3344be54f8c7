// SPDX-License-Identifier: MIT
// Every reader of files from outside the program, each given what is not a
// file of its kind at the path it reads: a FIFO without a writer, a link to
// /dev/zero, a folder, and a sparse file one byte past the reader's limit.
// Each refuses it at once as it refuses a broken file, without reading it.
#include "base/PlatformTestSupport.h"
#include "jigsaw/jighandler/JigInfo.h"
#include "lang/Exception.h"
#include "lang/ResourceFileHeader.h"
#include "lang/TRelease.h"
#include "platform/Alert.h"
#include "platform/FontFace.h"
#include "platform/Preferences.h"
#include "platform/ResourceFork.h"
#include "platform/SoundKit.h"
#include "platform/UserFolders.h"
#include "sprite/CompoundArchive.h"
#include "sprite/GameCanvas.h"
#include "util/Vector.h"
#include "window/Image.h"
#include "window/decoders/GifReader.h"
#include "window/decoders/JpegReader.h"
#include "window/decoders/PictureFileLimit.h"
#include "window/decoders/PngReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::TempFolder;

enum class Hostile { Fifo, LinkToDevZero, Folder, PastTheLimit };

const char* nameOf(Hostile h) {
    switch (h) {
    case Hostile::Fifo:
        return "a FIFO";
    case Hostile::LinkToDevZero:
        return "a link to /dev/zero";
    case Hostile::Folder:
        return "a folder";
    case Hostile::PastTheLimit:
        return "a file past the limit";
    }
    return "?";
}

bool make(Hostile h, const std::string& path, std::uint64_t maxBytes) {
    switch (h) {
    case Hostile::Fifo:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case Hostile::LinkToDevZero:
        return ::symlink("/dev/zero", path.c_str()) == 0;
    case Hostile::Folder:
        return ::mkdir(path.c_str(), 0700) == 0;
    case Hostile::PastTheLimit: {
        // Sparse: it takes no room on the disk.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool sized = ::ftruncate(fd, static_cast<off_t>(maxBytes + 1)) == 0;
        ::close(fd);
        return sized;
    }
    }
    return false;
}

// What this process has read through system calls so far, or nothing where
// the kernel does not count it.
std::optional<std::uint64_t> bytesRead() {
    std::ifstream in("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value)
        if (key == "rchar:") return value;
    return std::nullopt;
}

// Any read of the refused file fills at least a block of this size, while
// the readers read nothing else.
constexpr std::uint64_t kNothingRead = 4096;

// A reader that has not answered by then waits on the FIFO or reads without
// end: the test fails rather than hang. A refusal takes a few system calls,
// so this limit never decides a passing run.
constexpr unsigned kEndlessAfterSeconds = 30;

// A reader that reads without end is stopped by this much memory where no
// sanitizer needs the address space for its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr rlim_t kMemoryLimit = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr rlim_t kMemoryLimit = 0;
#else
constexpr rlim_t kMemoryLimit = rlim_t(2) << 30;
#endif
#else
constexpr rlim_t kMemoryLimit = rlim_t(2) << 30;
#endif

struct Outcome {
    std::string refusal; // "" when refused as a broken file is
    std::optional<std::uint64_t> read;
};

// Runs read in a child process, so that a reader that blocks or reads for
// ever can be ended; answers what it told, or how it ended.
Outcome inChild(const std::function<std::string()>& read) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return {"no pipe", std::nullopt};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return {"no child", std::nullopt};
    }
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(kEndlessAfterSeconds);
        if (kMemoryLimit > 0) {
            const rlimit limit{kMemoryLimit, kMemoryLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        const std::optional<std::uint64_t> before = bytesRead();
        std::string report;
        // Nothing may leave the child but its report: an exception would
        // carry on the rest of the test in a second process.
        try {
            report = read();
        } catch (...) {
            report = "it threw";
        }
        const std::optional<std::uint64_t> after = bytesRead();
        report += '\n';
        if (before && after) report += std::to_string(*after - *before);
        if (::write(channel[1], report.data(), report.size()) < 0) std::_Exit(2);
        std::_Exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char block[256];
    ssize_t n;
    while ((n = ::read(channel[0], block, sizeof block)) > 0)
        report.append(block, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return {WTERMSIG(status) == SIGALRM
                    ? "it waited or read without end"
                    : "it ended with signal " + std::to_string(WTERMSIG(status)),
                std::nullopt};
    const size_t line = report.find('\n');
    if (line == std::string::npos) return {"it ended without a report", std::nullopt};
    Outcome outcome{report.substr(0, line), std::nullopt};
    if (line + 1 < report.size()) outcome.read = std::stoull(report.substr(line + 1));
    return outcome;
}

// Runs f, answers "" when the exception it throws says that path cannot be
// opened, else what happened.
template <class F> std::string refusedOpening(const std::string& path, F f) {
    try {
        f();
    } catch (lang::Exception* e) {
        const std::string message = e->message().c_str();
        e->release();
        return message == "Error Opening " + path ? "" : "threw " + message;
    }
    return "opened it";
}

struct Reader {
    const char* name;
    const char* fileName;
    std::uint64_t maxBytes;
    // Reads the file at path in folder as the game does; answers "" when it
    // was refused as a broken file of its kind is, else what happened.
    std::function<std::string(const std::string& folder, const std::string& path, Hostile)> read;
};

class OutsideFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousAlerts = platform::Alert::setBackend(&m_alerts);
        ASSERT_TRUE(platform::SoundKit::start(22050, 2, platform::SoundKit::kOutputPull));
    }
    void TearDown() override {
        platform::SoundKit::close();
        platform::Alert::setBackend(m_previousAlerts);
    }

    platform::ScriptedAlertBackend m_alerts;
    platform::AlertBackend* m_previousAlerts = nullptr;
};

TEST_F(OutsideFiles, EveryReaderRefusesWhatIsNoRegularFileOfItsSizeAtOnce) {
    const Reader readers[] = {
        {"preferences", "tallowick.Outside.plist", platform::Preferences::kMaxFileBytes,
         [](const std::string& folder, const std::string& path, Hostile h) -> std::string {
             using Found = platform::Preferences::Found;
             struct stat before;
             ::lstat(path.c_str(), &before);
             const auto prefs = platform::Preferences::openInFolder(folder, "tallowick.Outside");
             if (!prefs->keys().empty()) return "took up values";
             // A folder is left as it is and never written over; anything
             // else is kept aside as it stands, as a damaged file is, and a
             // save writes a file in its place.
             if (h == Hostile::Folder)
                 return prefs->found() == Found::Unreadable ? "" : "did not leave the folder";
             if (prefs->found() != Found::DamagedKeptAside) return "did not keep it aside";
             struct stat aside;
             if (::lstat(prefs->foundDetail().c_str(), &aside) != 0 ||
                 aside.st_ino != before.st_ino || aside.st_mode != before.st_mode)
                 return "kept something else aside";
             prefs->setInt("fresh", 1);
             if (!prefs->synchronize()) return "could not save afterwards";
             const bool saved =
                 testsupport::readText(path).find("<key>fresh</key>") != std::string::npos;
             return saved ? "" : "saved no file";
         }},
        {"resource file", "Pelmaroo.rsrc", platform::ResourceFork::kMaxFileBytes,
         [](const std::string&, const std::string& path, Hostile) -> std::string {
             return platform::ResourceFork::open(path)->size() == 0 ? "" : "took up resources";
         }},
        {"resource archive", "Jigsaw.arc", lang::ResourceFileHeader::kMaxFileBytes,
         [](const std::string&, const std::string& path, Hostile) {
             return refusedOpening(path, [&] {
                 lang::TRelease<lang::ResourceFileHeader> header(
                     new lang::ResourceFileHeader(lang::String(path.c_str())));
             });
         }},
        {"puzzle file", "cat.jig", jighandler::kMaxPuzzleFileBytes,
         [](const std::string&, const std::string& path, Hostile) {
             return refusedOpening(path, [&] {
                 jighandler::JigInfo info;
                 info.ReadInfo(lang::String(path.c_str()));
             });
         }},
        {"picture", "categoryName.png", kMaxPictureFileBytes,
         [](const std::string&, const std::string& path, Hostile) -> std::string {
             lang::TRelease<window::Image> image(new window::Image(lang::String(path.c_str())));
             return image->getWidth() == 0 ? "" : "took up a picture";
         }},
        {"PNG reader", "picture.png", kMaxPictureFileBytes,
         [](const std::string&, const std::string& path, Hostile) -> std::string {
             unsigned char* pixels = nullptr;
             int w = 0, h = 0;
             unsigned char alpha = 0;
             return ReadPNG(path.c_str(), 0, pixels, w, h, alpha) ? "decoded it" : "";
         }},
        {"JPEG reader", "picture.jpg", kMaxPictureFileBytes,
         [](const std::string&, const std::string& path, Hostile) -> std::string {
             unsigned char* pixels = nullptr;
             int w = 0, h = 0;
             return ReadJPEG(path.c_str(), 0, pixels, w, h) ? "decoded it" : "";
         }},
        {"GIF reader", "picture.gif", kMaxPictureFileBytes,
         [](const std::string&, const std::string& path, Hostile) {
             return refusedOpening(path, [&] {
                 platform::Surface* world = nullptr;
                 unsigned char* pixels = nullptr;
                 unsigned char transparency = 0;
                 ReadGIF(path.c_str(), 0, world, pixels, transparency);
             });
         }},
        {"image archive", "pieces.bin", sprite::kCompoundMaxSize,
         [](const std::string&, const std::string& path, Hostile) -> std::string {
             util::Vector images(0);
             const std::atomic<bool> stopped{false};
             sprite::loadCompound(lang::String(path.c_str()), images, stopped);
             return images.size() == 0 ? "" : "took up pictures";
         }},
        {"data file", "game.dat", sprite::GameCanvas::kMaxDataFileBytes,
         [this](const std::string& folder, const std::string& path, Hostile) -> std::string {
             m_alerts.shown.clear();
             lang::TRelease<sprite::GameCanvas> canvas(new sprite::GameCanvas());
             canvas->InitCanvas(lang::String(folder.c_str()), nullptr, lang::String("game.dat"),
                                -1);
             canvas->loadDataFile(canvas->baseFolder());
             if (canvas->getImageList().length != 0) return "took up images";
             if (m_alerts.shown.size() != 1) return "no message";
             const std::string text = m_alerts.shown[0].text;
             return text.find("Error Opening " + path) != std::string::npos ? "" : "told " + text;
         }},
        {"sound", "snap.ogg", platform::SoundKit::kMaxFileBytes,
         [](const std::string&, const std::string& path, Hostile) -> std::string {
             return platform::SoundKit::loadSample(path.c_str()) == 0 ? "" : "loaded it";
         }},
        {"font", "face.ttf", platform::FontFace::kMaxFileBytes,
         [](const std::string&, const std::string& path, Hostile) -> std::string {
             return platform::FontFace::openFile(path, 12) == nullptr ? "" : "opened it";
         }},
        {"user folders", "user-dirs.dirs", platform::kMaxUserDirsBytes,
         [](const std::string& folder, const std::string&, Hostile) -> std::string {
             testsupport::ScopedEnv home("HOME", (folder + "/home").c_str());
             testsupport::ScopedEnv config("XDG_CONFIG_HOME", folder.c_str());
             const std::string pictures = platform::picturesFolder();
             return pictures == folder + "/home/Pictures" ? "" : "answered " + pictures;
         }},
    };

    for (const Reader& reader : readers) {
        for (const Hostile hostile :
             {Hostile::Fifo, Hostile::LinkToDevZero, Hostile::Folder, Hostile::PastTheLimit}) {
            SCOPED_TRACE(std::string(reader.name) + " reading " + nameOf(hostile));
            TempFolder folder;
            const std::string path = folder / reader.fileName;
            ASSERT_TRUE(make(hostile, path, reader.maxBytes)) << path;

            const Outcome outcome =
                inChild([&] { return reader.read(folder.path(), path, hostile); });
            EXPECT_EQ(outcome.refusal, "") << "not refused as a broken file is";
            if (outcome.read) {
                EXPECT_LT(*outcome.read, kNothingRead) << "bytes read";
            }
        }
    }
}

} // namespace
