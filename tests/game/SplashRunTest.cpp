// SPDX-License-Identifier: MIT
// The loading screen as the window shows it during the two-second splash:
// the loading picture centred on the frame's background; when the player
// sizes the window before the splash is over, the screen is composed for the
// new size, the picture centred across and kept at its first height.
#include "GameDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace game_test {
namespace {

constexpr uint32_t kBackground = 0x50504C; // red 80, green 80, blue 76

// A picture file's pixels as 0x00RRGGBB words.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFu;
    }
};

Picture readPicture(const fs::path& file) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return picture;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels = std::move(pixels);
    return picture;
}

// Whether two colours differ by at most a few steps in each channel.
bool near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > 4)
            return false;
    return true;
}

std::string hex(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFFu);
    return text;
}

// Whether the window shows the picture's points with its top left at
// (left, top).
bool shows(platform::Window& window, const Picture& picture, int left, int top) {
    platform::PixelBuffer pixels = window.pixels();
    if (pixels.isEmpty()) return false;
    for (auto [px, py] : {std::pair{2, 2}, std::pair{picture.width - 3, picture.height - 3}}) {
        if (top + py >= pixels.height || left + px >= pixels.width) continue;
        if (!near(pixels.row(top + py)[left + px] & 0xFFFFFFu, picture.at(px, py))) return false;
    }
    return true;
}

// Compares window points with the picture's points shown there, the
// picture's top left lying at (left, top) of the window. The points keep
// clear of the logo (lower left) and the pulsing overlay (lower middle).
void checkPictureAt(Checks& check, platform::Window& window, const Picture& picture, int left,
                    int top, const std::string& when) {
    platform::PixelBuffer pixels = window.pixels();
    if (!check.that(!pixels.isEmpty(), when + ": the window has pixels")) return;
    const int w = picture.width;
    const int h = picture.height;
    for (auto [px, py] :
         {std::pair{2, 2}, std::pair{w - 3, 2}, std::pair{w / 2, h / 2}, std::pair{w - 3, h - 3}}) {
        if (top + py >= pixels.height || left + px >= pixels.width) continue;
        const uint32_t shown = pixels.row(top + py)[left + px] & 0xFFFFFFu;
        check.that(near(shown, picture.at(px, py)),
                   when + ": picture point " + std::to_string(px) + "," + std::to_string(py) +
                       " shows " + hex(shown) + ", not " + hex(picture.at(px, py)));
    }
    if (left > 0 && top > 0)
        check.that(near(pixels.row(1)[1] & 0xFFFFFFu, kBackground),
                   when + ": the background around the picture");
}

TEST(SplashRun, ShowsTheLoadingPictureAlsoAfterAResize) {
    const Picture picture = readPicture(fs::path(buildResources()) / "loading.png");
    ASSERT_GT(picture.width, 0) << "the build's loading picture";
    ASSERT_LE(picture.width, 640);
    ASSERT_LE(picture.height, 480);
    Surroundings place;
    const int code = runAsProgram([&] {
        place.enter();
        Checks check;
        const platform::Window::Size small{picture.width, picture.height};
        std::vector<SplashStep> splash;
        // At once: a busy machine may bring the splash to the screen late
        // in its two seconds.
        splash.push_back({0.0, [&](platform::Window& w) {
                              const platform::Window::Size s = w.size();
                              if (!check.that(s.width >= small.width && s.height >= small.height,
                                              "the window holds the picture"))
                                  return;
                              const int firstTop = (s.height - picture.height) / 2;
                              Game::waitFor([&] {
                                  return shows(w, picture, (s.width - picture.width) / 2, firstTop);
                              });
                              checkPictureAt(check, w, picture, (s.width - picture.width) / 2,
                                             firstTop, "as opened");
                              // The player sizes the window down to the picture.
                              SDL_SetWindowSize(SDL_GetWindowFromID(w.sdlId()), small.width,
                                                small.height);
                              check.that(Game::waitFor([&] { return w.size() == small; }),
                                         "the window takes its new size");
                              // The repaint for the new size.
                              Game::waitFor([&] { return shows(w, picture, 0, firstTop); });
                              checkPictureAt(check, w, picture, 0, firstTop, "after the resize");
                          }});
        Game game(std::move(splash));
        if (!check.that(game.frame != nullptr, "the game opens")) return 1;
        check.that(game.splashStepsLeft == 0, "the splash lasts long enough for its checks");
        check.that(game.ready(), "the gallery comes up after the splash");
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace game_test
