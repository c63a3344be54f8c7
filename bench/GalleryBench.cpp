// SPDX-License-Identifier: MIT
// The gallery from its construction (what the canvas's setImages does for
// it) to a first page whose thumbnails are all decoded, the render thread's
// frames stepped one every 40 ms as the game steps them.
//
// BM_GalleryUntilDecoded: 32 categories of 40 puzzles whose thumbnails are
// the shipped puzzles' own. Goals: complete within 1 s of the splash, and no
// frame of the gallery above 10 ms (a quarter of the frame period).
// Counters, over all iterations: construct_ms (building the gallery and its
// first category, mean) and construct_max_ms, frames (most frames until the
// page was decoded), frame_work_ms (the frames' work together, mean),
// worst_frame_ms (the longest single frame), median_worst_frame_ms (the
// median over the builds of each build's longest frame), complete_ms (the
// worst time from the start of the construction until the page was
// decoded) and thumbnails (decoded on the page).
//
// BM_GalleryOversizedPage: a page of puzzles whose thumbnails are far
// larger than their box, against a page of as many ordinary thumbnails
// built in the same iteration: 20 PNG thumbnails of 16384 x 4096 (the
// largest picture there may be), or 24 photographs of 4000 x 3000 (12
// megapixels). Counters: page_ms and baseline_ms (mean time until the page
// is decoded), ratio (page over baseline), worst_frame_ms (the oversized
// page's longest frame) and thumbnails (decoded on the oversized page).
//
// The baselines of one picture: BM_GalleryDecodeOneThumbnail decodes one
// shipped thumbnail outside any gallery; BM_GalleryDecodeOversized decodes
// one oversized thumbnail whole (argument 0, what the gallery once did) or
// for its box (argument 1).
#include "ToScreen.h"

#include "jigsaw/jighandler/JigInfo.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "lang/TRelease.h"
#include "platform/FolderList.h"
#include "sprite/User.h"
#include "tests/jigsaw/LoadedGameMedia.h"
#include "tests/window/JpegEncoder.h"
#include "util/Dimension.h"
#include "util/RectangleNM.h"
#include "util/Region.h"
#include "window/Image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCategories = 32;
constexpr int kPuzzlesPerCategory = 40;
constexpr double kFramePeriodMs = 40.0;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The puzzle folders, the media and the options, made once for the run.
struct Setup {
    Setup() {
#ifdef PELMAROO_RESOURCES_DIR
        setenv("PELMAROO_RESOURCES", PELMAROO_RESOURCES_DIR, 0);
#endif
        bench::chooseVideo();
        // Frames end at the window's pixels: only the drawing is timed.
        bench::drawOnly();
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        media = testsupport::gameMedia();
        if (!media || media->images.length < 57 || media->strings.length < 10) {
            error = "no Resources folder: build the resources target first";
            return;
        }
        char pattern[] = "/tmp/pelmaroo-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            error = "no temporary folder";
            return;
        }
        root = pattern;
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        fs::create_directories(root + "/config");

        const std::string shipped = media->folder + "/" + media->strings[9]->c_str();
        for (const std::string& category :
             platform::listFolder(shipped, platform::EntryKind::Folder))
            for (const std::string& file :
                 platform::listFolder(shipped + "/" + category, platform::EntryKind::File))
                addThumbnail(shipped + "/" + category + "/" + file);
        if (thumbnails.empty()) {
            error = "no shipped puzzles";
            return;
        }

        const std::string puzzles = root + "/" + media->strings[9]->c_str();
        size_t next = 0;
        for (int c = 0; c < kCategories; ++c) {
            char category[32];
            std::snprintf(category, sizeof category, "Category %02d", c);
            fs::create_directories(puzzles + "/" + category);
            for (int p = 0; p < kPuzzlesPerCategory; ++p) {
                jighandler::JigWriter writer;
                char name[32];
                std::snprintf(name, sizeof name, "Puzzle %02d", p);
                writer.name = name;
                writer.description = "A puzzle of the benchmark";
                writer.packId = "BNCH";
                writer.thumbnail = thumbnails[next++ % thumbnails.size()];
                // The gallery seeks past the picture; its bytes are not read.
                writer.picture = writer.thumbnail;
                std::string why;
                if (!writer.write(puzzles + "/" + category + "/" + name + ".jig", why)) {
                    error = why;
                    return;
                }
            }
        }
        user = new sprite::User();
        user->loadOptions(lang::String("GalleryBench"));
        window::ImageArray& images = media->images;
        jigsaw::ThumbnailSprite::setBadges(images[54], images[53], images[55]);
        jigsaw::ThumbnailSprite::setPlaceholder(images[56]);
    }
    ~Setup() {
        jigsaw::ThumbnailSprite::setBadges(nullptr, nullptr, nullptr);
        jigsaw::ThumbnailSprite::setPlaceholder(nullptr);
        if (user) user->release();
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }

    // Keeps the thumbnail bytes of a shipped puzzle file.
    void addThumbnail(const std::string& path) {
        jighandler::JigInfo info;
        if (!info.ReadInfo(lang::String(path.c_str()))) return;
        std::ifstream in(path, std::ios::binary);
        in.seekg(info.thumbOffset);
        std::vector<unsigned char> bytes(static_cast<size_t>(info.thumbLength));
        if (in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
            thumbnails.push_back(std::move(bytes));
    }

    testsupport::LoadedGameMedia* media = nullptr;
    std::string root;
    std::string error;
    std::vector<std::vector<unsigned char>> thumbnails;
    sprite::User* user = nullptr;
};

Setup& setup() {
    static Setup s;
    return s;
}

int pendingThumbnails(jigsaw::GallerySprite& gallery) {
    int n = 0;
    for (int i = 0; i < gallery.getThumbnailCount(); ++i) {
        jigsaw::ThumbnailSprite* t = gallery.getThumbnail(i);
        n += t->visible() && t->needsImage() ? 1 : 0;
    }
    return n;
}

// One gallery built and stepped, a frame every 40 ms, until its page is
// decoded (or maxFrames have passed).
struct PageRun {
    double constructMs = 0;
    double completeMs = 0;
    double workMs = 0;
    double worstFrameMs = 0;
    int frames = 0;
    int decoded = 0;
};

PageRun runUntilDecoded(const std::string& folder, const util::Dimension& size,
                        testsupport::LoadedGameMedia& media, sprite::User* user,
                        int maxFrames = 1000) {
    PageRun run;
    const Clock::time_point start = Clock::now();
    lang::String root(folder.c_str());
    lang::TRelease<jigsaw::GallerySprite> gallery(
        new jigsaw::GallerySprite(size, media.images, root, media.strings, media.ints, user));
    run.constructMs = millisecondsSince(start);
    Clock::time_point due = Clock::now();
    for (int time = 0; pendingThumbnails(*gallery) > 0 && time < maxFrames; ++time) {
        const Clock::time_point frameStart = Clock::now();
        util::RectangleNM rect;
        util::Region region;
        gallery->nextFrame(time, rect, region);
        const double took = millisecondsSince(frameStart);
        run.workMs += took;
        run.worstFrameMs = std::max(run.worstFrameMs, took);
        ++run.frames;
        // The render thread's schedule: a frame late by a whole period goes
        // on at once.
        due += std::chrono::milliseconds(int(kFramePeriodMs));
        if (due > Clock::now())
            std::this_thread::sleep_until(due);
        else
            due = Clock::now();
    }
    run.completeMs = millisecondsSince(start);
    for (int i = 0; i < gallery->getThumbnailCount(); ++i)
        run.decoded += gallery->getThumbnail(i)->isImageLoaded() ? 1 : 0;
    return run;
}

void BM_GalleryUntilDecoded(benchmark::State& state) {
    Setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const util::Dimension size(int(state.range(0)), int(state.range(1)));
    double constructSum = 0, constructMax = 0, workSum = 0, worst = 0, framesMax = 0,
           completeMax = 0, decoded = 0;
    // The longest frame of each build, for a median less at the mercy of a
    // busy machine than the single worst frame.
    std::vector<double> worstOfBuild;
    for (auto _ : state) {
        const PageRun run = runUntilDecoded(s.root, size, *s.media, s.user);
        workSum += run.workMs;
        worst = std::max(worst, run.worstFrameMs);
        worstOfBuild.push_back(run.worstFrameMs);
        constructSum += run.constructMs;
        constructMax = std::max(constructMax, run.constructMs);
        framesMax = std::max(framesMax, double(run.frames));
        completeMax = std::max(completeMax, run.completeMs);
        decoded = run.decoded;
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["construct_ms"] = constructSum / n;
    state.counters["construct_max_ms"] = constructMax;
    state.counters["frames"] = framesMax;
    state.counters["frame_work_ms"] = workSum / n;
    state.counters["worst_frame_ms"] = worst;
    if (!worstOfBuild.empty()) {
        std::nth_element(worstOfBuild.begin(), worstOfBuild.begin() + worstOfBuild.size() / 2,
                         worstOfBuild.end());
        state.counters["median_worst_frame_ms"] = worstOfBuild[worstOfBuild.size() / 2];
    }
    state.counters["complete_ms"] = completeMax;
    state.counters["thumbnails"] = decoded;
}
BENCHMARK(BM_GalleryUntilDecoded)
    ->Args({800, 600})
    ->Args({1024, 768})
    ->Args({1600, 1200})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// --- Oversized thumbnails ---------------------------------------------------------

void appendPng(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void flushNothing(png_structp) {}

// A 16384 x 4096 picture of soft bands, as small a file as such a picture
// makes: the size of the largest picture there may be, in a few hundred
// kilobytes.
bool panoramaPng(std::vector<unsigned char>& out) {
    constexpr int kWidth = 16384;
    constexpr int kHeight = 4096;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(size_t(kWidth) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendPng, flushNothing);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            row[size_t(x) * 3] = static_cast<png_byte>(x / 64);
            row[size_t(x) * 3 + 1] = static_cast<png_byte>(y / 16);
            row[size_t(x) * 3 + 2] = static_cast<png_byte>(96 + (x / 512 + y / 512) % 64);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A 4000 x 3000 photograph-like picture (soft shapes and grain), at the
// quality a camera uses, within what a puzzle file's record may hold.
std::vector<unsigned char> photographJpeg() {
    constexpr int kWidth = 4000;
    constexpr int kHeight = 3000;
    std::vector<unsigned char> out;
    for (int quality : {90, 80, 70, 60}) {
        uint32_t grain = 12345;
        out = jpegenc::encodeRows(
            kWidth, kHeight, 3,
            [&](int y, unsigned char* row) {
                for (int x = 0; x < kWidth; ++x) {
                    grain = grain * 1103515245u + 12345u;
                    const int noise = int((grain >> 16) & 7) - 4;
                    const int shape = ((x / 300 + y / 200) % 3) * 30;
                    row[size_t(x) * 3] = JSAMPLE(std::clamp(60 + x / 40 + shape + noise, 0, 255));
                    row[size_t(x) * 3 + 1] = JSAMPLE(std::clamp(80 + y / 30 + noise, 0, 255));
                    row[size_t(x) * 3 + 2] =
                        JSAMPLE(std::clamp(120 + shape - y / 60 + noise, 0, 255));
                }
            },
            jpegenc::Settings{quality});
        if (out.size() <= size_t(jighandler::kMaxRecordLength)) break;
    }
    return out;
}

// Four categories, sorted as listed: 20 ordinary thumbnails, 20 panoramas,
// 24 ordinary thumbnails, 24 photographs.
struct OversizedSetup {
    enum Category { Ordinary20, Panoramas, Ordinary24, Photographs };

    OversizedSetup() {
        Setup& s = setup();
        if (!s.error.empty()) {
            error = s.error;
            return;
        }
        if (!panoramaPng(panorama)) {
            error = "the panorama could not be made";
            return;
        }
        photograph = photographJpeg();
        char pattern[] = "/tmp/pelmaroo-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            error = "no temporary folder";
            return;
        }
        root = pattern;
        const std::string puzzles = root + "/" + s.media->strings[9]->c_str();
        const struct {
            const char* folder;
            int count;
            const std::vector<unsigned char>* thumbnail;
        } categories[] = {{"A ordinary", 20, nullptr},
                          {"B panoramas", 20, &panorama},
                          {"C ordinary", 24, nullptr},
                          {"D photographs", 24, &photograph}};
        size_t next = 0;
        for (const auto& c : categories) {
            fs::create_directories(puzzles + "/" + c.folder);
            for (int p = 0; p < c.count; ++p) {
                jighandler::JigWriter writer;
                char name[32];
                std::snprintf(name, sizeof name, "Puzzle %02d", p);
                writer.name = name;
                writer.description = "A puzzle of the benchmark";
                writer.packId = "BNCH";
                writer.thumbnail =
                    c.thumbnail ? *c.thumbnail : s.thumbnails[next++ % s.thumbnails.size()];
                writer.picture = writer.thumbnail;
                std::string why;
                if (!writer.write(puzzles + "/" + c.folder + "/" + name + ".jig", why)) {
                    error = why;
                    return;
                }
            }
        }
    }
    ~OversizedSetup() {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }

    std::string root;
    std::string error;
    std::vector<unsigned char> panorama;
    std::vector<unsigned char> photograph;
};

OversizedSetup& oversized() {
    static OversizedSetup s;
    return s;
}

// Room for 24 thumbnails on one page.
const util::Dimension kLargeWindow(1600, 1200);

void BM_GalleryOversizedPage(benchmark::State& state) {
    OversizedSetup& o = oversized();
    if (!o.error.empty()) {
        state.SkipWithError(o.error.c_str());
        return;
    }
    Setup& s = setup();
    const bool panoramas = state.range(0) == 0;
    const int baseline = panoramas ? OversizedSetup::Ordinary20 : OversizedSetup::Ordinary24;
    const int subject = panoramas ? OversizedSetup::Panoramas : OversizedSetup::Photographs;
    double pageSum = 0, baselineSum = 0, worst = 0;
    int decoded = 0;
    for (auto _ : state) {
        s.user->setIntOption(lang::String("category"), baseline);
        baselineSum += runUntilDecoded(o.root, kLargeWindow, *s.media, s.user).completeMs;
        s.user->setIntOption(lang::String("category"), subject);
        const PageRun run = runUntilDecoded(o.root, kLargeWindow, *s.media, s.user, 100000);
        pageSum += run.completeMs;
        worst = std::max(worst, run.worstFrameMs);
        decoded = run.decoded;
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["page_ms"] = pageSum / n;
    state.counters["baseline_ms"] = baselineSum / n;
    state.counters["ratio"] = baselineSum > 0 ? pageSum / baselineSum : 0;
    state.counters["worst_frame_ms"] = worst;
    state.counters["thumbnails"] = decoded;
    state.counters["thumbnail_kb"] =
        double((panoramas ? o.panorama : o.photograph).size()) / 1024.0;
}
// 0: 20 panoramas; 1: 24 photographs.
BENCHMARK(BM_GalleryOversizedPage)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GalleryDecodeOneThumbnail(benchmark::State& state) {
    Setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    std::vector<unsigned char> bytes = s.thumbnails.front();
    for (auto _ : state) {
        lang::TRelease<window::Image> image(new window::Image(bytes.data(), int(bytes.size())));
        benchmark::DoNotOptimize(image->getImageBuffer());
    }
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_GalleryDecodeOneThumbnail)->Unit(benchmark::kMicrosecond);

void BM_GalleryDecodeOversized(benchmark::State& state) {
    OversizedSetup& o = oversized();
    if (!o.error.empty()) {
        state.SkipWithError(o.error.c_str());
        return;
    }
    const bool forBox = state.range(1) != 0;
    std::vector<unsigned char> bytes = state.range(0) == 0 ? o.panorama : o.photograph;
    for (auto _ : state) {
        lang::TRelease<window::Image> image(
            forBox ? new window::Image(bytes.data(), int(bytes.size()),
                                       jigsaw::ThumbnailSprite::kBoxWidth,
                                       jigsaw::ThumbnailSprite::kBoxHeight)
                   : new window::Image(bytes.data(), int(bytes.size())));
        benchmark::DoNotOptimize(image->getImageBuffer());
    }
}
// (0: the panorama, 1: the photograph) x (0: whole, 1: for the box).
BENCHMARK(BM_GalleryDecodeOversized)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
