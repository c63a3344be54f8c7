// SPDX-License-Identifier: MIT
#include "platform/AlertWindow.h"

#include "platform/EventLoop.h"
#include "platform/FontFace.h"
#include "platform/GoneWindows.h"
#include "platform/KeyboardFocus.h"
#include "platform/PlatformIndependent.h"
#include "platform/ScreenFit.h"
#include "platform/Text.h"
#include "platform/WindowManagerHints.h"
#include "platform/Window.h"
#include "platform/Windows1252.h"
#include "platform/XWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>

namespace platform {

namespace {

constexpr int32_t kMargin = 20;
// The text is wrapped to a width between these, as wide as its longest
// paragraph allows: short alerts stay small, long ones keep lines readable.
constexpr int32_t kMinTextWidth = 300;
constexpr int32_t kMaxTextWidth = 440;
constexpr int32_t kCaptionGap = 8;
constexpr int32_t kButtonGap = 20;
constexpr int32_t kButtonSpacing = 10;
constexpr int32_t kButtonMinWidth = 88;
constexpr int32_t kButtonPadding = 16;
constexpr int kCaptionSize = 15;
constexpr int kTextSize = 13;

constexpr uint32_t kBackground = 0xFFF2F2F0u;
constexpr uint32_t kEdge = 0xFF9A9A98u;
constexpr uint32_t kInk = 0xFF202020u;
constexpr uint32_t kButtonFace = 0xFFE2E2E0u;
constexpr uint32_t kButtonPressed = 0xFFC6C6C4u;
constexpr uint32_t kButtonEdge = 0xFF8A8A88u;
// The default button, the one Return answers, stands out.
constexpr uint32_t kDefaultFace = 0xFF2F6DB5u;
constexpr uint32_t kDefaultPressed = 0xFF22548Cu;
constexpr uint32_t kDefaultEdge = 0xFF1D4677u;
constexpr uint32_t kDefaultInk = 0xFFFFFFFFu;

// Never destroyed: an alert asked for by another thread may still be up
// while the program ends.
AlertWindow::Watcher& watcher() {
    static AlertWindow::Watcher& w = *new AlertWindow::Watcher;
    return w;
}

// The desktop's quit that last put an alert away, as it went back to the
// program; no event (type 0) before the first. Main task.
SDL_Event gCarriedQuit{};

// Whether the program is taking that quit now.
bool takingTheCarriedQuit() {
    const SDL_Event* inHand = EventLoop::sdlEventInHand();
    if (!inHand || gCarriedQuit.type == 0 || inHand->type != gCarriedQuit.type ||
        inHand->common.timestamp != gCarriedQuit.common.timestamp)
        return false;
    return inHand->type != SDL_WINDOWEVENT ||
           (inHand->window.windowID == gCarriedQuit.window.windowID &&
            inHand->window.event == gCarriedQuit.window.event);
}

int32_t lineHeight(const FontFace& face) {
    return face.ascent() + face.descent() + face.leading();
}

int32_t widthOf(const FontFace& face, std::string_view bytes) {
    return face.textWidth(bytes);
}

int32_t widthOf(const FontFace& face, std::u32string_view characters) {
    return face.textWidth(characters);
}

// The paragraphs of a text: its lines as written, ended by CR, LF or CR LF.
std::vector<std::u32string_view> paragraphs(std::u32string_view text) {
    std::vector<std::u32string_view> out;
    if (text.empty()) return out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of(U"\r\n", start);
        out.push_back(text.substr(start, end == std::u32string_view::npos ? end : end - start));
        if (end == std::u32string_view::npos) return out;
        start = end + 1;
        if (text[end] == U'\r' && start < text.size() && text[start] == U'\n') ++start;
    }
}

// One paragraph broken into lines of at most width pixels, at spaces; a
// word wider than a line (a file's path) is broken after the last slash
// that fits, else where it must be.
void wrapParagraph(const FontFace& face, std::u32string_view paragraph, int32_t width,
                   std::vector<std::u32string>& lines) {
    std::u32string line;
    size_t at = 0;
    while (at < paragraph.size()) {
        const size_t space = paragraph.find_first_of(U" \t", at);
        std::u32string_view word =
            paragraph.substr(at, space == std::u32string_view::npos ? space : space - at);
        at = space == std::u32string_view::npos ? paragraph.size() : space + 1;
        if (word.empty()) continue;
        const std::u32string joined =
            line.empty() ? std::u32string(word) : line + U" " + std::u32string(word);
        if (widthOf(face, joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        while (word.size() > 1 && widthOf(face, word) > width) {
            size_t fits = 1;
            while (fits + 1 < word.size() && widthOf(face, word.substr(0, fits + 1)) <= width)
                ++fits;
            if (const size_t slash = word.substr(0, fits).rfind(U'/');
                slash != std::u32string_view::npos && slash > 0)
                fits = slash + 1;
            lines.emplace_back(word.substr(0, fits));
            word.remove_prefix(fits);
        }
        line = std::u32string(word);
    }
    lines.push_back(line);
}

std::vector<std::u32string> wrap(const FontFace& face, std::u32string_view text, int32_t width) {
    std::vector<std::u32string> lines;
    for (std::u32string_view paragraph : paragraphs(text))
        wrapParagraph(face, paragraph, width, lines);
    return lines;
}

int32_t widestParagraph(const FontFace& face, std::u32string_view text) {
    int32_t widest = 0;
    for (std::u32string_view paragraph : paragraphs(text))
        widest = std::max(widest, widthOf(face, paragraph));
    return widest;
}

// What stands where a text too long for the screen was shortened.
constexpr char32_t kShortened = U'\u2026';

// The text with count characters taken from the middle of its part [from,
// from + length), the mark in their place.
std::u32string withoutMiddle(std::u32string_view text, size_t from, size_t length, size_t count) {
    const size_t cut = from + (length - count) / 2;
    std::u32string out(text.substr(0, cut));
    out += kShortened;
    out += text.substr(cut + count);
    return out;
}

// The text shortened as little as fits allows, in the middle of its part
// [from, from + length); nothing where even that whole part taken away is
// not enough. The count is searched for by halves, taking more away leaving
// the text no taller as a rule; whatever is answered fits.
std::optional<std::u32string> shortenedIn(std::u32string_view text, size_t from, size_t length,
                                          const std::function<bool(std::u32string_view)>& fits) {
    if (length == 0 || !fits(withoutMiddle(text, from, length, length))) return std::nullopt;
    size_t tooFew = 0;
    size_t enough = length;
    while (enough - tooFew > 1) {
        const size_t count = tooFew + (enough - tooFew) / 2;
        if (fits(withoutMiddle(text, from, length, count)))
            enough = count;
        else
            tooFew = count;
    }
    return withoutMiddle(text, from, length, enough);
}

// A text that fits is left whole. One too long for the screen (a path of
// thousands of characters) is shortened where it is least needed, in the
// middle of its path: the path's first folder, which says where it lies,
// and its last part, the name of the file the player looks for, stay. A
// path may hold spaces, so it is taken to run from the text's first slash
// to its last. Where that is not enough, or there is no path, the text is
// shortened in its own middle.
std::u32string shortenedToFit(std::u32string_view text,
                              const std::function<bool(std::u32string_view)>& fits) {
    if (fits(text)) return std::u32string(text);
    const size_t first = text.find(U'/');
    const size_t afterFirstFolder =
        first == std::u32string_view::npos ? first : text.find(U'/', first + 1);
    const size_t last = text.rfind(U'/');
    if (afterFirstFolder != std::u32string_view::npos && last > afterFirstFolder + 1) {
        if (std::optional<std::u32string> shorter =
                shortenedIn(text, afterFirstFolder + 1, last - afterFirstFolder - 1, fits))
            return *shorter;
    }
    if (std::optional<std::u32string> shorter = shortenedIn(text, 0, text.size(), fits))
        return *shorter;
    return std::u32string(1, kShortened);
}

void setPixel(const PixelBuffer& buffer, int32_t x, int32_t y, uint32_t argb) {
    if (x >= 0 && y >= 0 && x < buffer.width && y < buffer.height) buffer.row(y)[x] = argb;
}

} // namespace

std::optional<AlertButton> AlertWindow::show(const AlertRequest& request) {
    // Unseen windows would wait for an answer that can never come.
    if (Window::display() != Window::Display::Seen) return std::nullopt;
    // The desktop asks once to quit: the question whether to quit that its
    // request raises, once it has put another alert away, is answered Quit
    // unasked, as it would be were it up when the request came. A logout
    // would otherwise wait on it.
    if (request.buttons == AlertButtons::QuitCancel && takingTheCarriedQuit())
        return AlertButton::Default;
    AlertWindow alert(request);
    if (!alert.open(request.caption)) return std::nullopt;
    return alert.run();
}

void AlertWindow::setWatcher(Watcher w) {
    watcher() = std::move(w);
}

Box AlertWindow::buttonBounds(AlertButton answer) const {
    for (const Button& b : m_buttons) {
        if (b.answer == answer) return b.bounds;
    }
    return Box{0, 0, 0, 0};
}

std::vector<std::string> AlertWindow::lines() const {
    std::vector<std::string> out;
    for (const Line& line : m_lines) {
        std::string& utf8 = out.emplace_back();
        for (char32_t c : line.characters)
            appendUtf8(utf8, c);
    }
    return out;
}

AlertWindow::AlertWindow(const AlertRequest& request) {
    layOut(request);
}

AlertWindow::~AlertWindow() {
    if (m_sdl) {
        // The keyboard goes back before the alert closes, so that the
        // desktop never finds nobody holding it (a window manager would
        // then take it away from the program's window and give it back, and
        // the game would pause): to the program's window, which the player
        // comes back to, or, where the program has none (a second copy that
        // is told to go), to whatever had it. The alert is no longer modal
        // by then, or the window manager would hand the keyboard on to it.
        // A window another program destroyed the window manager has let go.
        if (!m_destroyedByOthers) WindowManagerHints::endModal(m_sdl);
        if (SDL_Window* owner = m_ownerId ? SDL_GetWindowFromID(m_ownerId) : nullptr) {
            SDL_RaiseWindow(owner);
            // The window that had the keyboard destroyed under it, a window
            // manager passes the keyboard on in its own time: handed over
            // here, the owner could get it first and lose it to that (and
            // the game pause). The window manager takes the request to
            // activate the owner after it has seen the alert go, and that
            // request hands it over, where it takes such requests.
            if (!m_destroyedByOthers || !WindowManagerHints::activatesOnRequest(owner))
                KeyboardFocus::give(owner);
        } else {
            m_focusBefore.giveBack();
        }
        if (m_destroyedByOthers)
            GoneWindows::destroyTakenAway(m_sdl);
        else
            GoneWindows::destroy(m_sdl);
    }
    // What came for the program while the alert was up goes to it now, in
    // the order it came.
    for (SDL_Event& event : m_heldBack)
        SDL_PushEvent(&event);
    // As SDL has queued it, its time of coming renewed.
    if (m_putAwayByQuit) gCarriedQuit = m_heldBack.back();
}

void AlertWindow::layOut(const AlertRequest& request) {
    m_buttonsAsked = request.buttons;
    const char* family = platform_independent::FontName();
    const FontFace& captionFace = FontFace::find(family, FontFace::kBold, kCaptionSize);
    const FontFace& textFace = FontFace::find(family, 0, kTextSize);

    switch (request.buttons) {
    case AlertButtons::Ok:
        m_buttons = {{"OK", AlertButton::Default, {}}};
        m_escapeAnswer = AlertButton::Default;
        break;
    case AlertButtons::OkCancel:
        m_buttons = {{"Cancel", AlertButton::Cancel, {}}, {"OK", AlertButton::Default, {}}};
        m_escapeAnswer = AlertButton::Cancel;
        break;
    case AlertButtons::YesNo:
        m_buttons = {{"No", AlertButton::Cancel, {}}, {"Yes", AlertButton::Default, {}}};
        m_escapeAnswer = AlertButton::Cancel;
        break;
    case AlertButtons::QuitCancel:
        // Quitting gives something up, so it is never the key's answer.
        m_buttons = {{"Quit", AlertButton::Default, {}}, {"Cancel", AlertButton::Cancel, {}}};
        m_escapeAnswer = AlertButton::Cancel;
        m_returnAnswer = AlertButton::Cancel;
        break;
    }
    const int32_t buttonHeight = lineHeight(textFace) + 12;
    int32_t buttonsWidth = 0;
    std::vector<int32_t> buttonWidths;
    for (const Button& b : m_buttons) {
        buttonWidths.push_back(
            std::max(kButtonMinWidth, widthOf(textFace, b.label) + 2 * kButtonPadding));
        buttonsWidth += buttonWidths.back() + (buttonsWidth > 0 ? kButtonSpacing : 0);
    }

    // The texts are UTF-8; they are laid out and drawn by characters.
    std::u32string caption = utf8ToCodePoints(request.caption);
    std::u32string text = utf8ToCodePoints(request.text);
    const int32_t natural =
        std::max(widestParagraph(captionFace, caption), widestParagraph(textFace, text));
    // However small the screen, the alert fits on it: the lines are only
    // broken sooner.
    const Box usable = Window::usableScreenBounds();
    const int32_t room = std::max(usable.right - usable.left - 2 * kMargin, kButtonMinWidth);
    const int32_t textWidth = std::max(
        std::min(std::clamp(natural, kMinTextWidth, kMaxTextWidth), room), buttonsWidth);
    m_width = textWidth + 2 * kMargin;

    // Lays out the lines of caption and text; answers where they end.
    const auto layLines = [&](std::u32string_view captionNow, std::u32string_view textNow) {
        m_lines.clear();
        int32_t y = kMargin;
        const auto addLines = [&](const FontFace& face, std::u32string_view characters) {
            for (std::u32string& line : wrap(face, characters, textWidth)) {
                m_lines.push_back(Line{std::move(line), &face, y + face.ascent()});
                y += lineHeight(face);
            }
        };
        addLines(captionFace, captionNow);
        if (!captionNow.empty() && !textNow.empty()) y += kCaptionGap;
        addLines(textFace, textNow);
        return y;
    };
    const auto heightWith = [&](std::u32string_view captionNow, std::u32string_view textNow) {
        const int32_t linesEnd = layLines(captionNow, textNow);
        return linesEnd + (m_lines.empty() ? 0 : kButtonGap) + buttonHeight + kMargin;
    };
    // Nor is the alert taller than the screen, less a margin as wide as its
    // own for the frame a window manager gives it: the text, and should that
    // not be enough the caption too, is shortened to fit.
    const int32_t roomHeight = usable.bottom - usable.top - 2 * kMargin;
    text = shortenedToFit(
        text, [&](std::u32string_view t) { return heightWith(caption, t) <= roomHeight; });
    caption = shortenedToFit(
        caption, [&](std::u32string_view c) { return heightWith(c, text) <= roomHeight; });

    int32_t y = layLines(caption, text);
    m_textBounds =
        m_lines.empty() ? Box{0, 0, 0, 0} : Box{kMargin, kMargin, kMargin + textWidth, y};
    if (!m_lines.empty()) y += kButtonGap;

    // Right-aligned in their order, so the default button ends up rightmost.
    int32_t right = m_width - kMargin;
    for (size_t i = m_buttons.size(); i-- > 0;) {
        m_buttons[i].bounds = Box{right - buttonWidths[i], y, right, y + buttonHeight};
        right -= buttonWidths[i] + kButtonSpacing;
    }
    m_height = y + buttonHeight + kMargin;

    m_pixels.assign(static_cast<size_t>(m_width) * m_height, kBackground);
    m_buffer = PixelBuffer{m_pixels.data(), m_width, m_height, m_width};
}

bool AlertWindow::open(const std::string& title) {
    // The window the player was working in, if any, owns the alert: the
    // desktop keeps the alert above it, and it has the keyboard afterwards.
    m_ownerId = Window::frontSdlId();
    SDL_Window* owner = m_ownerId ? SDL_GetWindowFromID(m_ownerId) : nullptr;
    const Box at =
        ScreenFit::centredBounds(m_width, m_height, Window::usableScreenBounds(), Box{0, 0, 0, 0});
    m_sdl = SDL_CreateWindow(title.c_str(), at.left, at.top, m_width, m_height, SDL_WINDOW_HIDDEN);
    if (!m_sdl) {
        std::fprintf(stderr, "Alert: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    m_sdlId = SDL_GetWindowID(m_sdl);
    m_xWindow = XWindow::of(m_sdl).window;
    GoneWindows::othersMayDestroy(m_sdl);
    m_focusBefore = KeyboardFocus::of(m_sdl);
    WindowManagerHints::markAsModalDialog(m_sdl, owner);
    draw();
    SDL_ShowWindow(m_sdl);
    // Without a window manager nobody else gives the alert the keyboard.
    // A window manager may show it only later: it is asked again then.
    takeKeyboard();
    present();
    return true;
}

void AlertWindow::draw() {
    // A thin edge of its own, so that the alert stands out from what lies
    // beneath also where no window manager draws a frame around it.
    fillRect(m_buffer, nullptr, Box{0, 0, m_width, m_height}, kEdge);
    fillRect(m_buffer, nullptr, Box{1, 1, m_width - 1, m_height - 1}, kBackground);
    for (const Line& line : m_lines)
        drawText(m_buffer, nullptr, *line.face, kInk, kMargin, line.baseline, line.characters);

    const FontFace& face = FontFace::find(platform_independent::FontName(), 0, kTextSize);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        const bool isDefault = b.answer == m_returnAnswer;
        const bool pressed = m_pressed == static_cast<int>(i) && m_pressedInside;
        const Box& r = b.bounds;
        fillRect(m_buffer, nullptr, r, isDefault ? kDefaultEdge : kButtonEdge);
        const uint32_t fill = isDefault ? (pressed ? kDefaultPressed : kDefaultFace)
                                        : (pressed ? kButtonPressed : kButtonFace);
        fillRect(m_buffer, nullptr, Box{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, fill);
        // Corners taken off, for a button's soft outline.
        for (const auto& [x, y] :
             {std::pair{r.left, r.top}, std::pair{r.right - 1, r.top},
              std::pair{r.left, r.bottom - 1}, std::pair{r.right - 1, r.bottom - 1}})
            setPixel(m_buffer, x, y, kBackground);
        const int32_t labelWidth = widthOf(face, b.label);
        const int32_t x = r.left + (r.right - r.left - labelWidth) / 2;
        const int32_t baseline =
            r.top + (r.bottom - r.top - face.ascent() - face.descent()) / 2 + face.ascent();
        drawText(m_buffer, nullptr, face, isDefault ? kDefaultInk : kInk, x, baseline, b.label);
    }
}

void AlertWindow::present() {
    SDL_Surface* target = SDL_GetWindowSurface(m_sdl);
    if (!target) {
        std::fprintf(stderr, "Alert: no pixels for the window: %s\n", SDL_GetError());
        return;
    }
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(m_pixels.data(), m_width, m_height, 32,
                                                             m_width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!source) {
        std::fprintf(stderr, "Alert: cannot draw the window: %s\n", SDL_GetError());
        return;
    }
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    if (SDL_UpdateWindowSurface(m_sdl) != 0)
        std::fprintf(stderr, "Alert: cannot show the window: %s\n", SDL_GetError());
}

std::optional<AlertButton> AlertWindow::run() {
    // The game may have hidden the pointer or shown a busy one; the alert
    // wants the plain arrow, and the program gets its own back afterwards.
    SDL_Cursor* cursor = SDL_GetCursor();
    const int cursorShown = SDL_ShowCursor(SDL_QUERY);
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
    m_buttonsDownBefore = SDL_GetMouseState(nullptr, nullptr);
    int keyCount = 0;
    const Uint8* keys = SDL_GetKeyboardState(&keyCount);
    m_keysDownBefore.assign(keys, keys + keyCount);
    // SDL tells nothing of the window's destruction by another program but
    // the X server's own event, which it hands on only when asked; the
    // program asks for none of these itself.
    const Uint8 rawEvents = SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (Watcher w = watcher()) w(*this);
    std::optional<AlertButton> answer;
    while (!answer) {
        SDL_Event event;
        // The time-out only bounds a wake-up that never came.
        if (SDL_WaitEventTimeout(&event, 500)) answer = take(event);
    }
    SDL_EventState(SDL_SYSWMEVENT, rawEvents);
    SDL_SetCursor(cursor);
    SDL_ShowCursor(cursorShown);
    return answer;
}

AlertButton AlertWindow::quitAnswer() const {
    // Asked whether to quit, a quit the desktop asks for is the answer: a
    // logout whose quit saves nothing would otherwise ask again at each
    // request and never end. Any other question is put away as Escape
    // would, so that nothing is given up unasked.
    return m_buttonsAsked == AlertButtons::QuitCancel ? AlertButton::Default : m_escapeAnswer;
}

void AlertWindow::takeKeyboard() {
    SDL_RaiseWindow(m_sdl);
    m_keyboardAsked = KeyboardFocus::give(m_sdl);
}

void AlertWindow::takeKeyboardBack() {
    // A window manager that hands the keyboard straight back to the
    // program's window would have the two pass it to and fro for ever:
    // after a few take-backs in quick succession, the window manager has
    // its way, and the player's click on the alert gives it the keyboard.
    const uint64_t now = SDL_GetTicks64();
    m_takeBacksInARow = now - m_lastTakeBack < kTakeBackSpacingMs ? m_takeBacksInARow + 1 : 1;
    m_lastTakeBack = now;
    if (m_takeBacksInARow <= kTakeBacksInARow) takeKeyboard();
}

int AlertWindow::buttonAt(int32_t x, int32_t y) const {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Box& r = m_buttons[i].bounds;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
    }
    return -1;
}

std::optional<AlertButton> AlertWindow::take(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.windowID == m_sdlId) {
            switch (event.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                present();
                // On screen at last, where the window manager showed it
                // later than asked.
                if (!m_keyboardAsked) takeKeyboard();
                break;
            case SDL_WINDOWEVENT_CLOSE:
                return m_escapeAnswer;
            default:
                break;
            }
            return std::nullopt;
        }
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_TAKE_FOCUS:
            // A click on the program's window gave it the keyboard (a
            // window manager that knows nothing of modal windows): the
            // alert takes it back, or Return and Escape would go nowhere.
            takeKeyboardBack();
            return std::nullopt;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The owner hands the keyboard to the alert and gets it back:
            // for the program it never left, and the game does not pause as
            // it does when the player goes to another window.
            if (event.window.windowID == m_ownerId) return std::nullopt;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // The desktop asks the program's window to close, which is the
            // program's quit: the question is put away as for a quit the
            // system asks, and the program then takes the request as ever.
            m_heldBack.push_back(event);
            m_putAwayByQuit = true;
            return quitAnswer();
        default:
            break;
        }
        // The pixels of the program's windows are all still there: an
        // uncovered part only needs them on screen again. (A window that has
        // never been drawn has nothing to show, and SDL says so harmlessly.)
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            if (SDL_Window* other = SDL_GetWindowFromID(event.window.windowID))
                SDL_UpdateWindowSurface(other);
        }
        m_heldBack.push_back(event);
        return std::nullopt;
    case SDL_KEYDOWN:
        // A key held down from before repeats; only a new press answers.
        if (event.key.windowID != m_sdlId || event.key.repeat) return std::nullopt;
        switch (event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return m_returnAnswer;
        case SDLK_ESCAPE:
            return m_escapeAnswer;
        default:
            return std::nullopt;
        }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.windowID != m_sdlId) {
            // A press on the program's window, dropped: it is the alert
            // that waits for the player.
            takeKeyboard();
            return std::nullopt;
        }
        // Where the window manager had its way with the keyboard, or there
        // is none to give it, a click on the alert takes it.
        if (SDL_GetKeyboardFocus() != m_sdl) takeKeyboard();
        if (event.button.button == SDL_BUTTON_LEFT) {
            m_pressed = buttonAt(event.button.x, event.button.y);
            m_pressedInside = m_pressed >= 0;
            if (m_pressed >= 0) {
                draw();
                present();
            }
        }
        return std::nullopt;
    case SDL_MOUSEMOTION:
        if (event.motion.windowID == m_sdlId && m_pressed >= 0) {
            const bool inside = buttonAt(event.motion.x, event.motion.y) == m_pressed;
            if (inside != m_pressedInside) {
                m_pressedInside = inside;
                draw();
                present();
            }
        }
        return std::nullopt;
    case SDL_MOUSEBUTTONUP:
        if (event.button.windowID != m_sdlId) {
            // A press begun in another window before the alert came ends
            // there, or its button would stay down for it; a release of a
            // press the alert dropped is dropped too.
            const uint32_t bit = SDL_BUTTON(event.button.button);
            if (m_buttonsDownBefore & bit) m_heldBack.push_back(event);
            m_buttonsDownBefore &= ~bit;
            return std::nullopt;
        }
        if (event.button.button == SDL_BUTTON_LEFT && m_pressed >= 0) {
            const int pressed = m_pressed;
            m_pressed = -1;
            // A press counts where it is let go on the button it began on.
            if (buttonAt(event.button.x, event.button.y) == pressed)
                return m_buttons[pressed].answer;
            draw();
            present();
        }
        return std::nullopt;
    case SDL_KEYUP: {
        const size_t key = static_cast<size_t>(event.key.keysym.scancode);
        if (event.key.windowID != m_sdlId && key < m_keysDownBefore.size() &&
            m_keysDownBefore[key]) {
            m_heldBack.push_back(event);
            m_keysDownBefore[key] = false;
        }
        return std::nullopt;
    }
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_MULTIGESTURE:
    case SDL_DOLLARGESTURE:
        // Input that would begin something: the alert is modal.
        return std::nullopt;
    case SDL_SYSWMEVENT: {
        // Another program destroyed the window: as its close box would.
        // The X server's other events are dropped, the program asking none.
        const SDL_SysWMmsg* raw = event.syswm.msg;
        if (raw && raw->subsystem == SDL_SYSWM_X11 && raw->msg.x11.event.type == DestroyNotify &&
            raw->msg.x11.event.xdestroywindow.window == m_xWindow) {
            m_destroyedByOthers = true;
            return m_escapeAnswer;
        }
        return std::nullopt;
    }
    case SDL_QUIT:
        // The system asks the program to end (a signal, the session
        // closing): the question is put away, and the program then takes
        // the request as ever.
        m_heldBack.push_back(event);
        m_putAwayByQuit = true;
        return quitAnswer();
    default:
        // The program's own events (its wake-ups among them), devices that
        // come and go: all wait.
        m_heldBack.push_back(event);
        return std::nullopt;
    }
}

} // namespace platform
