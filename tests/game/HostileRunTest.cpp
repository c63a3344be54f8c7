// SPDX-License-Identifier: MIT
// The whole program in hostile surroundings: a puzzle folder that is empty,
// missing or not a folder, a category of broken puzzle files, a picture of
// 16384 x 4000, a damaged preferences file, a configuration folder that
// takes no file or cannot be locked, a desktop too slow to wait for, and a
// data file cut short. Each run ends in a message the player can act on,
// never in a crash or a hang, nothing the player kept is lost, and nothing
// the game wrote for itself is left for good.
#include "GameDriver.h"

#include "base/ReadOnlyFolder.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/ExitDialog.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "platform/InstanceLock.h"
#include "window/JpegEncoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace game_test {
namespace {

using jigsaw::JigsawCanvas;

// A run that has not ended by then is taken for a hang: the alarm ends it.
// Cutting a picture of 16384 x 4000 takes a minute under ThreadSanitizer,
// and several on a busy machine of two cores.
constexpr unsigned kRunLimitSeconds = 900;
constexpr int kHung = 128 + SIGALRM;
// A run that could not make the configuration folder read-only.
constexpr int kNotBound = 77;

// The most a run with pictures of 16384 x 4000 may take: one such picture
// decoded (256 MiB) and the game. ThreadSanitizer's shadow memory is
// several times what it watches, so no such bound holds under it (0).
#if defined(__SANITIZE_THREAD__)
constexpr long kPeakLimitMiB = 0;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr long kPeakLimitMiB = 0;
#else
constexpr long kPeakLimitMiB = 1024;
#endif
#else
constexpr long kPeakLimitMiB = 1024;
#endif

int runBounded(const std::function<int()>& body) {
    return runAsProgram([&] {
        ::alarm(kRunLimitSeconds);
        return body();
    });
}

// Starts the first puzzle and plays it through: the completion screen, or
// null where play did not begin.
jigsaw::CompletedDialog* completeThePuzzle(Checks& check, Game& game) {
    JigsawCanvas* canvas = game.canvas();
    if (!check.that(game.startPuzzle(0, false), "play begins")) return nullptr;
    check.that(game.assemble() == 0, "every piece joins its neighbours");
    check.that(game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StateCompleted; }),
               "the puzzle completes");
    return static_cast<jigsaw::CompletedDialog*>(canvas->layer(JigsawCanvas::LayerCompleted));
}

// How a run ended, for the failure messages.
std::string ending(int code) {
    if (code == kHung) return "the run hung and was ended";
    if (code > 128) return "the run was ended by signal " + std::to_string(code - 128);
    return "the run ended with " + std::to_string(code);
}

// The alerts of a run, one a line, for the failure messages.
std::string alertsOf(const Game& game) {
    std::string all;
    for (const platform::AlertRequest& a : game.alerts.shown)
        all += "[" + a.caption + "] " + a.text + "\n";
    return all.empty() ? "(no alert)" : all;
}

// The first alert whose text holds the words, or null.
const platform::AlertRequest* alertWith(const Game& game, const std::string& words) {
    for (const platform::AlertRequest& a : game.alerts.shown)
        if (a.text.find(words) != std::string::npos) return &a;
    return nullptr;
}

// A saved-puzzle record in the preferences file's own form: a version 6
// record whose bytes the runs must leave as they are.
const char* const kKeptRecordKey = "Animals:cat.jig";
const char* const kKeptRecord = "BgF0"; // 06 01 74, base64

std::string preferencesWithRecord() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n\t<key>category</key>\n\t<integer>1</integer>\n"
           "\t<key>" +
           kKeptRecordKey + "</key>\n\t<data>" + kKeptRecord + "</data>\n</dict>\n</plist>\n";
}

// --- The puzzle folder -----------------------------------------------------

enum class PuzzleFolder { Empty, Missing, AFile };

class PuzzleFolderRun : public testing::TestWithParam<PuzzleFolder> {};

TEST_P(PuzzleFolderRun, TheGallerySaysNoPuzzlesAreInstalledAndTheGameQuits) {
    Surroundings place;
    const fs::path folder = place.resources / "Puzzles";
    if (GetParam() != PuzzleFolder::Empty) fs::remove_all(folder);
    if (GetParam() == PuzzleFolder::AFile) writeFile(folder, "not a folder");

    const int code = runBounded([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        check.that(game.alerts.shown.size() == 1 &&
                       game.alerts.shown[0].text == "No puzzles installed" &&
                       game.alerts.shown[0].caption == "Pelmaroo",
                   "one message: " + alertsOf(game));
        check.that(canvas->layerShown(JigsawCanvas::LayerGallery), "the gallery is shown");
        jigsaw::GallerySprite* gallery = canvas->gallery();
        check.that(gallery->getCategoryCount() == 0 && gallery->getThumbnailCount() == 0,
                   "an empty gallery");
        const std::string pageText = gallery->getPageText().c_str();
        check.that(pageText == "Page 1 of 0", "the page indicator: " + pageText);
        // A press where a thumbnail would be starts nothing.
        game.click(canvas->getSize().width / 2, canvas->getSize().height / 2);
        check.that(canvas->state() == JigsawCanvas::StateChooser, "still in the gallery");
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0) << ending(code);
    EXPECT_EQ(storedInt(readFile(place.preferences()), "NORMALEXIT", 0), 1)
        << "the run ended cleanly";
}

INSTANTIATE_TEST_SUITE_P(HostileRun, PuzzleFolderRun,
                         testing::Values(PuzzleFolder::Empty, PuzzleFolder::Missing,
                                         PuzzleFolder::AFile),
                         [](const testing::TestParamInfo<PuzzleFolder>& info) {
                             switch (info.param) {
                             case PuzzleFolder::Empty:
                                 return "Empty";
                             case PuzzleFolder::Missing:
                                 return "Missing";
                             default:
                                 return "AFile";
                             }
                         });

// --- A category of broken puzzle files -------------------------------------

TEST(HostileRun, ACategoryOfBrokenPuzzleFilesShowsWhatCanBeReadAndTheRestPlays) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    const fs::path good = place.resources / "Puzzles" / "Animals" / "cat.jig";
    const std::string whole = readFile(good);
    jighandler::JigInfo info;
    ASSERT_TRUE(info.ReadInfo(lang::String(good.c_str())));

    const fs::path broken = place.resources / "Puzzles" / "Broken";
    fs::create_directories(broken);
    fs::copy_file(place.resources / "Puzzles" / "Animals" / "categoryName.png",
                  broken / "categoryName.png");
    writeFile(broken / "garbage.jig", "JIGC this is not a puzzle file");
    writeFile(broken / "empty.jig", "");
    writeFile(broken / "header.jig", whole.substr(0, 16));
    // Cut inside the thumbnail, and inside the picture.
    writeFile(broken / "cut-thumbnail.jig",
              whole.substr(0, static_cast<size_t>(info.thumbOffset + info.thumbLength / 2)));
    writeFile(broken / "cut-picture.jig",
              whole.substr(0, static_cast<size_t>(info.pictureOffset + info.pictureLength / 2)));
    fs::create_directories(broken / "folder.jig");
    // Whole records, but the picture's bytes are no picture.
    std::string scrambled = whole;
    for (int i = 0; i < info.pictureLength; ++i)
        scrambled[static_cast<size_t>(info.pictureOffset + i)] = 'Z';
    writeFile(broken / "scrambled.jig", scrambled);

    const int code = runBounded([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        jigsaw::GallerySprite* gallery = canvas->gallery();
        check.that(gallery->getCategoryCount() == 2, "both categories have tabs");
        auto [tabX, tabY] = Game::at(gallery, gallery->getTab(1));
        game.click(tabX, tabY);
        check.that(gallery->getCurCategory() == 1, "the broken category is chosen");
        if (!check.that(gallery->getThumbnailCount() == 1,
                        "only the file whose records are whole is listed: " +
                            std::to_string(gallery->getThumbnailCount())))
            return check.failures + game.quit();
        jigsaw::ThumbnailSprite* scrambledThumbnail = gallery->getThumbnail(0);
        check.that(game.pumpUntil([&] { return scrambledThumbnail->isImageLoaded(); }),
                   "its thumbnail shows");

        game.clickThumbnail(scrambledThumbnail);
        check.that(game.pumpUntil([&] { return !game.alerts.shown.empty(); }), "a message comes");
        check.that(alertWith(game, "This puzzle's picture cannot be shown") != nullptr,
                   "the message tells why: " + alertsOf(game));
        check.that(canvas->state() == JigsawCanvas::StateChooser && gallery->visible() &&
                       !canvas->layerShown(JigsawCanvas::LayerStartDialog),
                   "the gallery stays, without a start dialog");

        // The good category plays.
        auto [goodX, goodY] = Game::at(gallery, gallery->getTab(0));
        game.click(goodX, goodY);
        check.that(game.startPuzzle(0, false), "the good puzzle starts");
        check.that(game.alerts.shown.size() == 1, "no further message: " + alertsOf(game));
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0) << ending(code);
    EXPECT_EQ(readFile(good), whole);
}

// --- A picture of 16384 x 4000 ----------------------------------------------

// A JPEG of w x h, written a row at a time so that the test itself never
// holds the picture: broad colour bands, which compress to well under the
// size a puzzle file's record may take.
bool writeJpeg(const fs::path& path, int w, int h) {
    const jpegenc::Bytes jpeg = jpegenc::encodeRows(
        w, h, 3,
        [w, h](int y, unsigned char* row) {
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &row[static_cast<size_t>(x) * 3];
                p[0] = static_cast<unsigned char>((x / 1024) * 16);
                p[1] = static_cast<unsigned char>(255 * y / h);
                p[2] = static_cast<unsigned char>(((x / 512 + y / 500) % 2) * 200);
            }
        },
        jpegenc::Settings{50});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
    return std::fclose(file) == 0 && written;
}

// Who packs a puzzle file: the build's jigpack, as a player adding a puzzle
// would, or another tool, which stores any thumbnail it is given. jigpack
// refuses a thumbnail larger than the gallery's box, but the gallery may
// meet one all the same.
enum class Packer { Jigpack, AnyTool };

// Packs a puzzle of the given picture files into a category.
bool packPuzzle(const Surroundings& place, const std::string& category, const std::string& file,
                const fs::path& thumbnail, const fs::path& picture, Packer packer) {
    const fs::path folder = place.resources / "Puzzles" / category;
    fs::create_directories(folder);
    fs::copy_file(fs::path(buildResources()) / "Puzzles" / "Landscapes" / "categoryName.png",
                  folder / "categoryName.png", fs::copy_options::skip_existing);
    if (packer == Packer::AnyTool) {
        jighandler::JigWriter writer;
        writer.name = "Wide";
        writer.packId = "test";
        const std::string thumbnailBytes = readFile(thumbnail);
        const std::string pictureBytes = readFile(picture);
        writer.thumbnail.assign(thumbnailBytes.begin(), thumbnailBytes.end());
        writer.picture.assign(pictureBytes.begin(), pictureBytes.end());
        std::string error;
        if (writer.write((folder / file).string(), error)) return true;
        std::fprintf(stderr, "cannot pack %s: %s\n", file.c_str(), error.c_str());
        return false;
    }
    const std::string command = "'" + jigpack() + "' --name 'Wide' --pack-id test --thumbnail '" +
                                thumbnail.string() + "' --picture '" + picture.string() + "' '" +
                                (folder / file).string() + "'";
    return std::system(command.c_str()) == 0;
}

enum class HugeParts { PictureAndThumbnail, PictureOnly };

class HugePictureRun : public testing::TestWithParam<HugeParts> {};

TEST_P(HugePictureRun, IsFittedToTheTableAndPlays) {
    Surroundings place;
    const fs::path huge = place.root / "huge.jpg";
    ASSERT_TRUE(writeJpeg(huge, 16384, 4000));
    ASSERT_LT(fs::file_size(huge), static_cast<uintmax_t>(jighandler::kMaxRecordLength));
    fs::path thumbnail = huge;
    Packer packer = Packer::AnyTool;
    if (GetParam() == HugeParts::PictureOnly) {
        thumbnail = place.root / "thumbnail.jpg";
        ASSERT_TRUE(writeJpeg(thumbnail, 124, 30));
        packer = Packer::Jigpack;
    }
    ASSERT_TRUE(packPuzzle(place, "Wide", "wide.jig", thumbnail, huge, packer));
    // A page of them: the gallery holds every thumbnail of the category.
    const fs::path folder = place.resources / "Puzzles" / "Wide";
    for (const char* copy : {"wide-2.jig", "wide-3.jig", "wide-4.jig"})
        fs::copy_file(folder / "wide.jig", folder / copy);

    const int code = runBounded([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        jigsaw::GallerySprite* gallery = canvas->gallery();
        if (!check.that(gallery->getThumbnailCount() == 4, "the puzzles are listed"))
            return check.failures + game.quit();
        // The bound only tells a gallery that never shows them: four such
        // thumbnails may take minutes under a sanitizer on a busy machine.
        check.that(game.pumpUntil(
                       [&] {
                           for (int i = 0; i < 4; ++i)
                               if (!gallery->getThumbnail(i)->isImageLoaded()) return false;
                           return true;
                       },
                       kRunLimitSeconds / 2),
                   "their thumbnails show");

        // Fitting the picture may take longer than the driver waits for
        // play under a sanitizer.
        const bool started = game.startPuzzle(0, false) || game.pumpUntil([&] {
            return canvas->state() == JigsawCanvas::StatePlaying;
        });
        if (!check.that(started, "the puzzle starts: " + alertsOf(game)))
            return check.failures + game.quit();
        using jigsaw::PieceSprite;
        check.that(PieceSprite::getOrigWidth() == 16384 && PieceSprite::getOrigHeight() == 4000,
                   "the picture is read whole");
        check.that(PieceSprite::getScaledWidth() <= canvas->getPracticalWidth() &&
                       PieceSprite::getScaledHeight() <= canvas->getPracticalHeight(),
                   "and fitted to the table");
        check.that(canvas->pieces().size() == PieceSprite::getRows() * PieceSprite::getCols() &&
                       canvas->pieces().size() > 0,
                   "every piece lies on the table");
        check.that(game.alerts.shown.empty(), "no message: " + alertsOf(game));

        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const long peakMiB = usage.ru_maxrss / 1024;
        std::fprintf(stderr, "peak resident memory: %ld MiB\n", peakMiB);
        if (kPeakLimitMiB > 0)
            check.that(peakMiB < kPeakLimitMiB, "the run stays under " +
                                                    std::to_string(kPeakLimitMiB) +
                                                    " MiB: " + std::to_string(peakMiB) + " MiB");
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0) << ending(code);
}

INSTANTIATE_TEST_SUITE_P(HostileRun, HugePictureRun,
                         testing::Values(HugeParts::PictureAndThumbnail, HugeParts::PictureOnly),
                         [](const testing::TestParamInfo<HugeParts>& info) {
                             return info.param == HugeParts::PictureOnly ? "PictureOnly"
                                                                         : "PictureAndThumbnail";
                         });

// --- A preferences file that cannot be parsed --------------------------------

TEST(HostileRun, ADamagedPreferencesFileIsKeptAsideAndTheGameStartsWithDefaults) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    place.addPuzzle("Birds", "owl.jig", "Owl", false, "Patterns/honeycomb.jig");
    // Cut short in the middle of the saved record, as a full disk would.
    const std::string whole = preferencesWithRecord();
    const std::string damaged = whole.substr(0, whole.find(kKeptRecord) + 2);
    writeFile(place.preferences(), damaged);

    const int code = runBounded([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        check.that(game.pumpUntil([&] { return !game.alerts.shown.empty(); }), "a message comes");
        const platform::AlertRequest* told = alertWith(game, "default settings");
        check.that(told != nullptr && told->text.find(place.preferences().string() + ".corrupt-") !=
                                          std::string::npos,
                   "it says where the damaged file is kept: " + alertsOf(game));
        check.that(canvas->gallery()->getCurCategory() == 0, "the default category");
        check.that(canvas->gallery()->getThumbnail(0)->getState() == 0,
                   "no puzzle counts as saved");
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0) << ending(code);

    int aside = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(place.preferences().parent_path())) {
        if (e.path().filename().string().find(".corrupt-") == std::string::npos) continue;
        ++aside;
        EXPECT_EQ(readFile(e.path()), damaged) << "kept byte for byte";
    }
    EXPECT_EQ(aside, 1);
    const std::string fresh = readFile(place.preferences());
    EXPECT_NE(fresh.find("</plist>"), std::string::npos) << fresh;
    EXPECT_EQ(storedInt(fresh, "NORMALEXIT", 0), 1) << fresh;
}

// --- FIFOs in place of files -----------------------------------------------------

// Nothing writes into these FIFOs: a game that opened one to read it would
// wait for ever, before its window comes up.
TEST(HostileRun, FifosInPlaceOfFilesAreSkippedAndTheGameQuitsNormally) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    place.addPuzzle("Birds", "owl.jig", "Owl", false, "Patterns/honeycomb.jig");
    const fs::path birds = place.resources / "Puzzles" / "Birds";
    fs::remove(birds / "categoryName.png");
    fs::create_directories(place.preferences().parent_path());
    for (const fs::path& fifo :
         {birds / "categoryName.png", birds / "wren.jig", place.preferences()})
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;

    const int code = runBounded([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        jigsaw::GallerySprite* gallery = game.canvas()->gallery();
        check.that(game.pumpUntil([&] { return !game.alerts.shown.empty(); }),
                   "a message comes");
        check.that(alertWith(game, "default settings") != nullptr,
                   "that the settings start anew: " + alertsOf(game));
        check.that(gallery->getCategoryCount() == 2, "both categories have tabs");
        auto [tabX, tabY] = Game::at(gallery, gallery->getTab(1));
        game.click(tabX, tabY);
        check.that(gallery->getCurCategory() == 1 && gallery->getThumbnailCount() == 1,
                   "the category without a label lists its one puzzle file: " +
                       std::to_string(gallery->getThumbnailCount()));
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0) << ending(code);

    int aside = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(place.preferences().parent_path())) {
        if (e.path().filename().string().find(".corrupt-") == std::string::npos) continue;
        ++aside;
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(e.path()))) << "kept aside as it was";
    }
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(storedInt(readFile(place.preferences()), "NORMALEXIT", 0), 1)
        << "the run ended cleanly";
}

// --- A read-only configuration folder ------------------------------------------

// Root's power to write anywhere is given up by the child's only thread
// before the game makes its own, which inherit that.
bool dropWriteOverride(const fs::path& probeFolder) {
    testsupport::ReadOnlyFolder::dropOverride();
    const std::string probe = (probeFolder / ".probe").string();
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

TEST(HostileRun, AReadOnlyConfigurationFolderPlaysSaysItCannotSaveAndKeepsEarlierSaves) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    place.addPuzzle("Animals", "dog.jig", "Dog", false, "Patterns/honeycomb.jig");
    const int first = runBounded([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready() && game.startPuzzle(0, false), "play begins"))
            return 1;
        game.menuItem(2);
        game.pump(1.0);
        return check.failures + game.quit();
    });
    ASSERT_EQ(first, 0) << ending(first);
    const std::string before = readFile(place.preferences());
    ASSERT_NE(before.find("Animals:cat.jig"), std::string::npos);

    const fs::path folder = place.preferences().parent_path();
    testsupport::ReadOnlyFolder readOnlyConfig(place.config.string());
    testsupport::ReadOnlyFolder readOnlyFolder(folder.string());
    // Asked to quit (the close box or the desktop's quit key, or the quit
    // screen's save-and-quit), the game first saves the table; as that
    // fails, it asks whether to quit all the same. Cancel keeps the game
    // running with the puzzle as it was; Quit ends the run.
    enum class Ending { CloseTheWindow, SaveAndQuit };
    for (const Ending way : {Ending::CloseTheWindow, Ending::SaveAndQuit}) {
        SCOPED_TRACE(way == Ending::CloseTheWindow ? "closing the window" : "save and quit");
        const int second = runBounded([&] {
            if (!dropWriteOverride(folder)) return kNotBound;
            place.enter();
            Checks check;
            Game game;
            if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
            JigsawCanvas* canvas = game.canvas();
            check.that(canvas->gallery()->getThumbnail(0)->getState() ==
                           jigsaw::ThumbnailSprite::kStateInProgress,
                       "the earlier save shows");
            if (!check.that(game.startPuzzle(1, false), "a new puzzle starts")) return 1;
            jigsaw::PieceSprite* piece = jigsaw::PieceSprite::getPiece(1, 1);
            check.that(game.carryBy(*piece, 40, 30), "a piece is carried");

            game.menuItem(2);
            check.that(game.pumpUntil([&] { return !game.alerts.shown.empty(); }),
                       "saving says something");
            check.that(alertWith(game, "could not be saved") != nullptr,
                       "that it cannot save: " + alertsOf(game));
            check.that(canvas->state() == JigsawCanvas::StatePlaying, "and play goes on");

            auto* quit = static_cast<jigsaw::ExitDialog*>(canvas->layer(JigsawCanvas::LayerExit));
            const auto askToQuit = [&] {
                const size_t before = game.alerts.shown.size();
                if (way == Ending::CloseTheWindow) {
                    SDL_Event close{};
                    close.type = SDL_WINDOWEVENT;
                    close.window.windowID = game.window()->sdlId();
                    close.window.event = SDL_WINDOWEVENT_CLOSE;
                    SDL_PushEvent(&close);
                } else {
                    game.menuItem(6);
                    if (!check.that(game.pumpUntil([&] { return quit->visible(); }),
                                    "the quit screen shows"))
                        return false;
                    game.clickOn(quit, quit->saveQuitButton());
                }
                return check.that(
                    game.pumpUntil([&] { return game.alerts.shown.size() > before; }),
                    "quitting asks: " + alertsOf(game));
            };
            const auto asked = [&] {
                const platform::AlertRequest& a = game.alerts.shown.back();
                return a.buttons == platform::AlertButtons::QuitCancel &&
                       a.text.find("could not be saved") != std::string::npos;
            };

            const auto table = [&] {
                return game.read([&] {
                    std::string where;
                    for (int i = 0; i < canvas->pieces().size(); ++i) {
                        auto* p = static_cast<jigsaw::PieceSprite*>(canvas->pieces().elementAt(i));
                        where += std::to_string(p->getX()) + "," + std::to_string(p->getY()) + " ";
                    }
                    return where;
                });
            };
            // A run that stops early quits answering Quit, so that it fails
            // instead of waiting for ever on a question nobody answers.
            const auto endEarly = [&] {
                game.alerts.answers = {platform::AlertButton::Default,
                                       platform::AlertButton::Default};
                return check.failures + game.quit();
            };
            const std::string before = table();
            game.alerts.answers = {platform::AlertButton::Cancel};
            if (!askToQuit()) return endEarly();
            check.that(asked(), "whether to quit without the puzzle: " + alertsOf(game));
            game.settle();
            check.that(!game.frame->isQuitting() && !canvas->isStopped() &&
                           game.window()->isVisible(),
                       "Cancel keeps the game running");
            check.that(table() == before, "with the puzzle as it was");
            if (way == Ending::SaveAndQuit) {
                // As after the quit screen's own Cancel: paused.
                check.that(canvas->state() == JigsawCanvas::StatePaused, "paused");
                game.click(canvas->getSize().width / 2, canvas->getSize().height / 3);
            }
            check.that(
                game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StatePlaying; }) &&
                    game.carryBy(*piece, -40, -30),
                "and play goes on");

            // Quit, the button Return does not press, ends the run.
            game.alerts.answers = {platform::AlertButton::Default};
            if (!askToQuit()) return endEarly();
            check.that(asked(), "asked again: " + alertsOf(game));
            platform::EventLoop::run();
            return check.failures + game.frame->exitCode();
        });
        if (second == kNotBound)
            GTEST_SKIP() << "the file system takes files in a read-only folder";
        EXPECT_EQ(second, 0) << ending(second);
        EXPECT_EQ(readFile(place.preferences()), before) << "the file is as the first run left it";
        int files = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            files += e.path().filename() != platform::InstanceLock::kFileName;
        EXPECT_EQ(files, 1) << "nothing was left beside it";
    }
}

// --- A settings folder that cannot be locked -----------------------------------

// The lock call of a network home without a lock daemon.
int noLocks(int, int) {
    errno = ENOLCK;
    return -1;
}

// Without a lock the game cannot be sure that no other copy of it writes
// the preferences: it plays, says that it saves nothing, and leaves the
// file as it was, the saved puzzle in it too. The question at quit gives
// that reason, and standard error tells it once, not at every change.
TEST(HostileRun, ASettingsFolderThatCannotBeLockedPlaysAndSavesNothing) {
    Surroundings place;
    // Not the puzzle of the saved record, whose bytes are no saved game.
    place.addPuzzle("Animals", "dog.jig", "Dog");
    fs::create_directories(place.preferences().parent_path());
    writeFile(place.preferences(), preferencesWithRecord());

    const fs::path errors = place.root / "stderr.txt";
    const int code = runBounded([&] {
        // The run's standard error, for the parent to read.
        const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0 || ::dup2(file, STDERR_FILENO) < 0) return 100;
        ::close(file);
        platform::InstanceLock::setLockCall(noLocks);
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        check.that(game.pumpUntil([&] { return !game.alerts.shown.empty(); }), "a message comes");
        check.that(alertWith(game, "saves nothing") != nullptr,
                   "that it saves nothing: " + alertsOf(game));
        if (!check.that(game.startPuzzle(0, false), "a puzzle starts"))
            return check.failures + game.quit();
        game.menuItem(2);
        check.that(game.pumpUntil([&] { return alertWith(game, "could not be saved") != nullptr; }),
                   "saving it says that it cannot: " + alertsOf(game));
        // Quitting asks whether to leave the unsaved puzzle; Quit does.
        game.alerts.answers = {platform::AlertButton::Default};
        const int quit = game.quit();
        const platform::AlertRequest* question = nullptr;
        for (const platform::AlertRequest& a : game.alerts.shown)
            if (a.caption == "Quit without saving the puzzle?") question = &a;
        check.that(question && question->text.find("the settings folder could not be locked, so "
                                                   "this run saves nothing") != std::string::npos,
                   "the question at quit says why nothing is saved: " + alertsOf(game));
        return check.failures + quit;
    });
    const std::string told = readFile(errors);
    EXPECT_EQ(code, 0) << ending(code) << "\n" << told;
    const std::string line = "the preferences of tallowick.Jigsaw cannot be saved";
    int times = 0;
    for (size_t at = told.find(line); at != std::string::npos; at = told.find(line, at + 1))
        ++times;
    EXPECT_EQ(times, 1) << "standard error says it once:\n" << told;
    EXPECT_EQ(readFile(place.preferences()), preferencesWithRecord()) << "the file is as it was";
    int files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(place.preferences().parent_path()))
        files += e.path().filename() != platform::InstanceLock::kFileName;
    EXPECT_EQ(files, 1) << "nothing was left beside it";
}

// --- A desktop too slow to wait for --------------------------------------------

// The player quits right after asking for the desktop picture, while the
// desktop's settings tool is still being asked to show the temporary copy
// (each of its calls outlasts the helper's time limit, and it has many
// backdrops to set). The run does not wait for the desktop to the end, and
// the copy is left in the temporary folder, the last picture the desktop was
// told to show. The next run, as it starts, keeps that copy, in either form
// the temporary folder takes, and leaves nothing else of its kind: no other
// copy, no half-written one, no made folder without the copy; the picture
// that stays stays too.
TEST(HostileRun, TheNextStartKeepsOnlyTheCopyASlowDesktopShows) {
    const struct {
        const char* name;
        bool runtimeFolder;
    } cases[] = {{"in the runtime folder", true}, {"in a folder made in the cache folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surroundings place;
        place.addPuzzle("Animals", "cat.jig", "Cat", true);
        const fs::path tool = place.bin / "xfconf-query";
        writeFile(tool, "#!/bin/sh\necho \"xfconf-query $*\" >> '" +
                            (place.root / "launched.txt").string() +
                            "'\n"
                            "if [ \"$3\" = -l ]; then\n"
                            "  for i in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19; do\n"
                            "    echo /backdrop/screen0/monitor$i/workspace0/last-image\n"
                            "  done\n"
                            "  exit 0\n"
                            "fi\n"
                            "exec sleep 5\n");
        fs::permissions(tool, fs::perms::owner_all);
        const fs::path runtime = place.root / "runtime";
        const fs::path cache = place.root / "cache";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        const auto enter = [&] {
            place.enter();
            setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
            setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            if (c.runtimeFolder)
                setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            else
                unsetenv("XDG_RUNTIME_DIR");
        };
        // The copies, whole or half-written, and the folders made for them.
        const auto copies = [&] {
            std::set<std::string> found;
            for (const fs::path& folder : {runtime, cache}) {
                std::error_code ignored;
                for (const auto& e : fs::recursive_directory_iterator(folder, ignored)) {
                    const std::string name = e.path().filename().string();
                    if (name.find("PelmarooTemp") != std::string::npos ||
                        name.rfind("tmp-", 0) == 0)
                        found.insert(e.path().string());
                }
            }
            return found;
        };
        // What each backdrop was last told to show, by the calls the tool
        // logged ("... -p PROPERTY -s PATH").
        const auto lastTold = [&] {
            std::map<std::string, std::string> told;
            std::istringstream lines(place.launched());
            for (std::string line; std::getline(lines, line);) {
                const std::size_t property = line.find(" -p ");
                const std::size_t set = line.find(" -s ");
                if (property == std::string::npos || set == std::string::npos) continue;
                told[line.substr(property + 4, set - property - 4)] = line.substr(set + 4);
            }
            return told;
        };

        const int first = runBounded([&] {
            enter();
            Checks check;
            Game game;
            if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
            jigsaw::CompletedDialog* done = completeThePuzzle(check, game);
            if (!done) return check.failures + game.quit();
            game.clickOn(done, done->desktopButton());
            check.that(game.pumpUntil([&] {
                return place.launched().find("PelmarooTemp") != std::string::npos;
            }),
                       "the desktop is asked to show the copy: " + place.launched());
            return check.failures + game.quit();
        });
        EXPECT_EQ(first, 0) << ending(first);
        EXPECT_TRUE(fs::exists(place.pictures / "Pelmaroo.jpeg"));
        ASSERT_FALSE(copies().empty()) << "the first run left its copy";

        const int second = runBounded([&] {
            enter();
            Checks check;
            Game game;
            if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
            return check.failures + game.quit();
        });
        EXPECT_EQ(second, 0) << ending(second);
        // The desktop still finds each picture it was told to show last,
        // and the copy among them is all that is left of its kind.
        std::set<std::string> shown;
        for (const auto& [property, path] : lastTold()) {
            EXPECT_TRUE(fs::exists(path)) << property << " names " << path;
            if (path.find("PelmarooTemp") != std::string::npos) shown.insert(path);
        }
        ASSERT_EQ(shown.size(), 1u) << place.launched();
        std::set<std::string> expected = shown;
        if (!c.runtimeFolder) expected.insert(fs::path(*shown.begin()).parent_path().string());
        EXPECT_EQ(copies(), expected);
        EXPECT_TRUE(fs::is_directory(runtime)) << "the runtime folder stays";
        EXPECT_TRUE(fs::exists(place.pictures / "Pelmaroo.jpeg")) << "the picture that stays";
    }
}

// The path of a file:// address as the desktop reads it back.
std::string pathOfUri(const std::string& uri) {
    std::string path;
    for (size_t i = std::string("file://").size(); i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size()) {
            path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

// The player presses "Use as desktop" a second time while GNOME's settings
// tool, slow as a desktop under load is, still works on the first request,
// and quits while the second is under way. However the requests overlap,
// each key of the desktop names a file that is there when the run has
// ended and still after the next start, and no more than one copy is left.
TEST(HostileRun, OverlappingDesktopRequestsLeaveTheDesktopOnFilesThatExist) {
    const struct {
        const char* name;
        // The run quits once the tool has been started this many times: the
        // first request asks for two keys twice (copy, then the picture
        // that stays); the second request's first call is the fifth.
        size_t callsBeforeQuit;
    } cases[] = {{"quit as the second request begins", 5},
                 {"quit as the second request shows the picture that stays", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surroundings place;
        place.addPuzzle("Animals", "cat.jig", "Cat", true);
        const fs::path log = place.root / "launched.txt";
        // Each call outlasts the helper's time limit.
        writeFile(place.bin / "gsettings",
                  "#!/bin/sh\necho \"gsettings $*\" >> '" + log.string() + "'\nexec sleep 6\n");
        fs::permissions(place.bin / "gsettings", fs::perms::owner_all);
        const fs::path runtime = place.root / "runtime";
        const fs::path cache = place.root / "cache";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        const auto enter = [&] {
            place.enter();
            setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
            setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        };
        const auto calls = [&] {
            std::vector<std::string> lines;
            std::istringstream in(place.launched());
            for (std::string line; std::getline(in, line);)
                if (line.rfind("gsettings set ", 0) == 0) lines.push_back(line);
            return lines;
        };
        // What each key was last told to show.
        const auto lastTold = [&] {
            std::map<std::string, std::string> told;
            for (const std::string& line : calls()) {
                std::istringstream words(line);
                std::string tool, set, schema, key, uri;
                words >> tool >> set >> schema >> key >> uri;
                told[key] = pathOfUri(uri);
            }
            return told;
        };
        const auto copies = [&] {
            std::set<std::string> found;
            for (const fs::path& folder : {runtime, cache}) {
                std::error_code ignored;
                for (const auto& e : fs::recursive_directory_iterator(folder, ignored))
                    if (e.path().filename().string().find("PelmarooTemp") != std::string::npos)
                        found.insert(e.path().string());
            }
            return found;
        };

        const int first = runBounded([&] {
            enter();
            Checks check;
            Game game;
            if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
            jigsaw::CompletedDialog* done = completeThePuzzle(check, game);
            if (!done) return check.failures + game.quit();
            game.clickOn(done, done->desktopButton());
            check.that(game.pumpUntil([&] { return !calls().empty(); }),
                       "the desktop is asked to show the first picture");
            game.clickOn(done, done->desktopButton());
            check.that(game.pumpUntil([&] { return calls().size() >= c.callsBeforeQuit; }, 60),
                       "the second request is under way: " + place.launched());
            return check.failures + game.quit();
        });
        EXPECT_EQ(first, 0) << ending(first);
        ASSERT_EQ(lastTold().size(), 2u) << place.launched();
        for (const auto& [key, path] : lastTold())
            EXPECT_TRUE(fs::exists(path)) << "as the run ends, " << key << " names " << path;
        EXPECT_LE(copies().size(), 1u) << "copies left";

        const int second = runBounded([&] {
            enter();
            Checks check;
            Game game;
            if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
            return check.failures + game.quit();
        });
        EXPECT_EQ(second, 0) << ending(second);
        for (const auto& [key, path] : lastTold())
            EXPECT_TRUE(fs::exists(path)) << "after the next start, " << key << " names " << path;
        EXPECT_LE(copies().size(), 1u) << "copies left";
    }
}

// --- A data file cut short -----------------------------------------------------

struct Cut {
    const char* name;
    // The data file is cut just before the first appearance of this text.
    const char* before;
};

void PrintTo(const Cut& cut, std::ostream* out) {
    *out << cut.name;
}

class DataFileRun : public testing::TestWithParam<Cut> {};

// A resources folder whose resource file holds the data file cut where the
// case says, packed as the build packs the whole one.
bool packCutResources(const Surroundings& place, const Cut& cut) {
    const fs::path items = place.root / "rsrc";
    fs::copy(PELMAROO_RSRC_ITEMS, items, fs::copy_options::recursive);
    const std::string data = readFile(items / "datfile.txt");
    const size_t at = data.find(cut.before);
    if (at == std::string::npos) return false;
    writeFile(items / "datfile.txt", data.substr(0, at));
    const fs::path packed = place.resources / "Pelmaroo.rsrc";
    fs::remove(packed);
    const std::string command = std::string("'") + PELMAROO_RSRCPACK + "' '" +
                                (items / "Pelmaroo.rsrc.txt").string() + "' '" + packed.string() +
                                "'";
    return std::system(command.c_str()) == 0;
}

TEST_P(DataFileRun, TheGameSaysItsDataFileIsIncompleteAndEndsWithOne) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    ASSERT_TRUE(packCutResources(place, GetParam()));
    writeFile(place.preferences(), preferencesWithRecord());

    const int code = runBounded([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame != nullptr, "the game starts up")) return 100;
        if (!check.that(game.pumpUntil([] { return platform::EventLoop::quitRequested(); }),
                        "the run ends by itself: " + alertsOf(game)))
            return 100;
        platform::EventLoop::run();
        const platform::AlertRequest* told = alertWith(game, "data file is incomplete");
        check.that(told && told->caption == "Pelmaroo cannot start" &&
                       game.alerts.shown.size() == 1,
                   "one message, that the data file is incomplete: " + alertsOf(game));
        return check.failures > 0 ? 100 + check.failures : game.frame->exitCode();
    });
    EXPECT_EQ(code, 1) << ending(code);
    const std::string prefs = readFile(place.preferences());
    EXPECT_NE(prefs.find(std::string("<data>") + kKeptRecord + "</data>"), std::string::npos)
        << "the saved puzzle is kept: " << prefs;
}

INSTANTIATE_TEST_SUITE_P(HostileRun, DataFileRun,
                         testing::Values(Cut{"InItsHeader", "Four counted lists"},
                                         Cut{"InTheImages", "; I40"},
                                         Cut{"InTheIntegers", "; L100"},
                                         Cut{"InTheStrings", "; S4"}),
                         [](const testing::TestParamInfo<Cut>& info) { return info.param.name; });

} // namespace
} // namespace game_test
