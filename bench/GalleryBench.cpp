// SPDX-License-Identifier: MIT
// The gallery from its construction (what the canvas's setImages does for
// it) to a first page whose thumbnails are all decoded, with 32 categories
// of 40 puzzles whose thumbnails are the shipped puzzles' own, the render
// thread's frames stepped one after the other. Goals: complete within 1 s
// of the splash, counting 40 ms for every frame it takes, and no frame of
// the gallery above 10 ms (a quarter of the frame period).
//
// Counters, over all iterations: construct_ms (building the gallery and its
// first category, mean) and construct_max_ms, frames (most frames until the
// page was decoded), frame_work_ms (the frames' work together, mean),
// worst_frame_ms (the longest single frame), median_worst_frame_ms (the
// median over the builds of each build's longest frame), complete_ms (the worst
// construct time + frames x 40 ms) and thumbnails (decoded on the page).
// The baseline, BM_GalleryDecodeOneThumbnail, decodes one thumbnail outside
// any gallery.
#include "ToScreen.h"

#include "jigsaw/jighandler/JigInfo.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "lang/TRelease.h"
#include "platform/FolderList.h"
#include "sprite/User.h"
#include "tests/jigsaw/LoadedGameMedia.h"
#include "util/Dimension.h"
#include "util/RectangleNM.h"
#include "util/Region.h"
#include "window/Image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
        const Clock::time_point start = Clock::now();
        lang::String root(s.root.c_str());
        lang::TRelease<jigsaw::GallerySprite> gallery(new jigsaw::GallerySprite(
            size, s.media->images, root, s.media->strings, s.media->ints, s.user));
        const double construct = millisecondsSince(start);
        int frames = 0;
        double longest = 0;
        for (int time = 0; pendingThumbnails(*gallery) > 0 && time < 1000; ++time) {
            const Clock::time_point frameStart = Clock::now();
            util::RectangleNM rect;
            util::Region region;
            gallery->nextFrame(time, rect, region);
            const double took = millisecondsSince(frameStart);
            workSum += took;
            longest = std::max(longest, took);
            ++frames;
        }
        worst = std::max(worst, longest);
        worstOfBuild.push_back(longest);
        constructSum += construct;
        constructMax = std::max(constructMax, construct);
        framesMax = std::max(framesMax, double(frames));
        completeMax = std::max(completeMax, construct + frames * kFramePeriodMs);
        decoded = 0;
        for (int i = 0; i < gallery->getThumbnailCount(); ++i)
            decoded += gallery->getThumbnail(i)->isImageLoaded() ? 1 : 0;
        state.PauseTiming();
        gallery = nullptr;
        state.ResumeTiming();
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
    ->Unit(benchmark::kMillisecond);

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

} // namespace
