// SPDX-License-Identifier: MIT
#include "platform/Cursor.h"

#include "platform/EventLoop.h"
#include "platform/MainTask.h"

#include <SDL.h>

#include <array>
#include <atomic>

namespace platform {

namespace {

// Work posted to the main task for the pointer: 'Pcur'.
constexpr uint32_t kCursorWorkClass = 0x50637572;

// clang-format off
constexpr const char* kOpenHand[Cursor::kPictureSide] = {
    "       ##       ",
    "      #..###    ",
    "    ###..#..#   ",
    "   #..#..#..##  ",
    "   #..#..#..#.# ",
    " # #..#..#..#.# ",
    "#.##..#..#..#.# ",
    "#..#..#..#..#.# ",
    " #............# ",
    " #............# ",
    "  #...........# ",
    "   #..........# ",
    "    #........#  ",
    "    #........#  ",
    "    #........#  ",
    "     ########   ",
};

// Same 16 by 16 format as kOpenHand; a row must hold exactly kPictureSide characters, because
// makePictureCursor reads that many from each.
constexpr const char* kClosedHand[Cursor::kPictureSide] = {
    "                ",
    "                ",
    "                ",
    "       ##       ",
    "    ###..###    ",
    "   #..#..#..##  ",
    "   #..#..#..#.# ",
    "  ##..........# ",
    " #............# ",
    " #............# ",
    "  #...........# ",
    "   #..........# ",
    "    #........#  ",
    "    #........#  ",
    "    #........#  ",
    "     ########   ",
};
// clang-format on

std::atomic<CursorKind> gRequested{CursorKind::Arrow};
// Written only by apply, on the main task. It is stored even when no display exists, so applied()
// still follows requests then.
std::atomic<CursorKind> gApplied{CursorKind::Arrow};
// True from posting the work until that work starts. Clearing it before applying means a request
// made during the apply posts fresh work rather than being lost.
std::atomic<bool> gApplyPosted{false};

// Main task only: the SDL cursors made so far (never freed: the program
// uses a handful for its whole run).
std::array<SDL_Cursor*, 8> gCursors{};

// Builds an ARGB surface from the character picture. '#' becomes opaque black, '.' opaque white,
// and anything else fully transparent (alpha 0).
SDL_Cursor* makePictureCursor(CursorKind shape) {
    const char* const* rows = Cursor::picture(shape);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, Cursor::kPictureSide, Cursor::kPictureSide, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    for (int y = 0; y < Cursor::kPictureSide; ++y) {
        // Each row is found through pitch, not width times four, because SDL may pad rows.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                y * surface->pitch);
        for (int x = 0; x < Cursor::kPictureSide; ++x) {
            switch (rows[y][x]) {
            case '#':
                row[x] = 0xFF000000u;
                break;
            case '.':
                row[x] = 0xFFFFFFFFu;
                break;
            default:
                row[x] = 0;
                break;
            }
        }
    }
    int hx = 0;
    int hy = 0;
    Cursor::hotSpot(shape, hx, hy);
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hx, hy);
    // The surface is freed whether or not the cursor was made.
    SDL_FreeSurface(surface);
    return cursor;
}

// Indexed by the enum's value and made only on first use. A creation that fails leaves null in the
// cache, so the next request tries again.
SDL_Cursor* sdlCursor(CursorKind shape) {
    const auto i = static_cast<size_t>(shape);
    if (i >= gCursors.size())
        return nullptr;
    if (!gCursors[i]) {
        switch (shape) {
        case CursorKind::Arrow:
            gCursors[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
            break;
        case CursorKind::IBeam:
            gCursors[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
            break;
        case CursorKind::Crosshair:
            gCursors[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
            break;
        case CursorKind::Wait:
            gCursors[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
            break;
        case CursorKind::PointingHand:
            gCursors[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
            break;
        case CursorKind::OpenHand:
        case CursorKind::ClosedHand:
            gCursors[i] = makePictureCursor(shape);
            break;
        // Hidden never has an SDL cursor; apply hides the pointer before reaching this.
        case CursorKind::Hidden:
            break;
        }
    }
    return gCursors[i];
}

void apply(CursorKind shape) {
    gApplied.store(shape, std::memory_order_release);
    // Without a display (the windows never opened one) there is no pointer.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (shape == CursorKind::Hidden) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // When no cursor could be made, the shape already on screen stays, but the pointer is still
    // shown.
    if (SDL_Cursor* cursor = sdlCursor(shape))
        SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
}

} // namespace

// On the main thread the shape is applied at once. Elsewhere, at most one piece of work is queued,
// and it applies whatever gRequested holds when it runs.
CursorKind Cursor::set(CursorKind shape) {
    const CursorKind previous = gRequested.exchange(shape, std::memory_order_acq_rel);
    if (isMainThread()) {
        apply(shape);
        return previous;
    }
    // One pending application is enough: it applies the latest request.
    if (!gApplyPosted.exchange(true, std::memory_order_acq_rel)) {
        // High priority, so that a pointer change is not left behind other queued work.
        EventLoop::post(PostedEvent{kCursorWorkClass, 1,
                                    [] {
                                        gApplyPosted.store(false, std::memory_order_release);
                                        apply(gRequested.load(std::memory_order_acquire));
                                    }},
                        EventPriority::High);
    }
    return previous;
}

CursorKind Cursor::requested() { return gRequested.load(std::memory_order_acquire); }

CursorKind Cursor::applied() { return gApplied.load(std::memory_order_acquire); }

// Only the two hands have pictures; every other shape, Hidden included, answers null.
const char* const* Cursor::picture(CursorKind shape) {
    switch (shape) {
    case CursorKind::OpenHand:
        return kOpenHand;
    case CursorKind::ClosedHand:
        return kClosedHand;
    default:
        return nullptr;
    }
}

// For example, OpenHand has a picture and gets (8, 9), while Arrow has none and gets (0, 0).
void Cursor::hotSpot(CursorKind shape, int& x, int& y) {
    // The middle of the palm, where the hand holds what it carries.
    const bool hand = picture(shape) != nullptr;
    x = hand ? 8 : 0;
    y = hand ? 9 : 0;
}

} // namespace platform
