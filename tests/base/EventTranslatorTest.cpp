// SPDX-License-Identifier: MIT
#include "platform/EventTranslator.h"
#include "platform/Clock.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using platform::EventTranslator;
using platform::MouseButton;
using platform::WindowEvent;
using platform::WindowEventKind;

namespace {

// Builds a key event the way SDL delivers one: state is pressed only for SDL_KEYDOWN, repeat
// becomes 0 or 1, and every field not set here stays zero from the brace initialization.
SDL_Event key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
              bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// Copies at most one byte less than the event's text buffer, so the last byte of the zeroed event
// stays a terminator and a longer string is cut short instead of being left unterminated.
SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// Mouse button event with its click count and position; state is pressed only for
// SDL_MOUSEBUTTONDOWN.
SDL_Event button(Uint32 type, Uint8 which, Uint8 clicks, Sint32 x, Sint32 y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// state is the held-buttons mask, such as SDL_BUTTON_LMASK; 0 means no button is held, and the
// mouse test expects that to read as a plain move.
SDL_Event motion(Uint32 state, Sint32 x, Sint32 y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.state = state;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Each test gets a fresh fixture, so whatever the translator remembers between calls, such as a
// key down still waiting for its text, lasts only within one test body.
class EventTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is pinned to 4321 so the when field of a record can be checked exactly;
        // setClockSource hands back the source it replaces, which TearDown puts back.
        m_previousClock = platform::setClockSource([] { return int32_t{4321}; });
    }
    // Restoring the saved source keeps the fixed clock out of tests that run later in the same
    // process.
    void TearDown() override { platform::setClockSource(m_previousClock); }

    // Collects what one event produces into a fresh vector. modState is passed apart from the
    // event because the mouse events built here have no modifier field of their own.
    std::vector<WindowEvent> feed(const SDL_Event& e, Uint16 modState = KMOD_NONE) {
        std::vector<WindowEvent> out;
        m_translator.translate(e, modState, out);
        return out;
    }

    EventTranslator m_translator;
    // Stays nullptr until SetUp stores the source it replaced.
    platform::ClockSource m_previousClock = nullptr;
};

// Keys that type no text give their character at once. Key codes: the
// classic desktop's virtual key code list (kVK_* in its HIToolbox
// Events.h), by key position on the US layout.
struct FixedKey {
    // Used only in SCOPED_TRACE, so that a failing row is named in the output.
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    // Expected byte in the character field, on both the key down and the key up.
    uint8_t character;
    uint16_t keyCode;
};

// Every function key from F1 to F15 expects the same character 16 and differs only by key code;
// Print Screen and Pause expect exactly the codes of F13 and F15.
const FixedKey kFixedKeys[] = {
    {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, 13, 0x24},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 3, 0x4C},
    {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27, 0x35},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 9, 0x30},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8, 0x33},
    {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, 127, 0x75},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 28, 0x7B},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 29, 0x7C},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, 30, 0x7E},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 31, 0x7D},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, 1, 0x73},
    {"End", SDL_SCANCODE_END, SDLK_END, 4, 0x77},
    {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 11, 0x74},
    {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 12, 0x79},
    {"Insert (Help)", SDL_SCANCODE_INSERT, SDLK_INSERT, 5, 0x72},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, 16, 0x7A},
    {"F2", SDL_SCANCODE_F2, SDLK_F2, 16, 0x78},
    {"F3", SDL_SCANCODE_F3, SDLK_F3, 16, 0x63},
    {"F4", SDL_SCANCODE_F4, SDLK_F4, 16, 0x76},
    {"F5", SDL_SCANCODE_F5, SDLK_F5, 16, 0x60},
    {"F6", SDL_SCANCODE_F6, SDLK_F6, 16, 0x61},
    {"F7", SDL_SCANCODE_F7, SDLK_F7, 16, 0x62},
    {"F8", SDL_SCANCODE_F8, SDLK_F8, 16, 0x64},
    {"F9", SDL_SCANCODE_F9, SDLK_F9, 16, 0x65},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, 16, 0x6D},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, 16, 0x67},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, 16, 0x6F},
    {"F13", SDL_SCANCODE_F13, SDLK_F13, 16, 0x69},
    {"Print Screen (F13)", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 16, 0x69},
    {"F14", SDL_SCANCODE_F14, SDLK_F14, 16, 0x6B},
    {"F15", SDL_SCANCODE_F15, SDLK_F15, 16, 0x71},
    {"Pause (F15)", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 16, 0x71},
};

} // namespace

// Each row must give exactly one record per event with no text event in between, so these keys are
// not held back waiting for text. The key up repeats the key down's character and code.
TEST_F(EventTranslatorTest, KeysWithoutTextGiveTheirCharacterAndKeyCodeDownAndUp) {
    for (const FixedKey& k : kFixedKeys) {
        SCOPED_TRACE(k.name);
        const std::vector<WindowEvent> down = feed(key(SDL_KEYDOWN, k.scancode, k.sym));
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ(down[0].kind, WindowEventKind::KeyDown);
        EXPECT_EQ(down[0].character, k.character);
        EXPECT_EQ(down[0].keyCode, k.keyCode);
        // 4321 is the value the fixture's clock source returns.
        EXPECT_EQ(down[0].when, 4321);
        const std::vector<WindowEvent> up = feed(key(SDL_KEYUP, k.scancode, k.sym));
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].kind, WindowEventKind::KeyUp);
        EXPECT_EQ(up[0].character, k.character);
        EXPECT_EQ(up[0].keyCode, k.keyCode);
    }
}

// The record comes from the text event, not the key down: its character is taken from the text and
// its key code from the key down before it. So "a" and "shifted A" share scancode and code 0x00
// but differ in character, and the euro sign on the E key gives Windows-1252's 0x80 with the E
// key's 0x0E.
TEST_F(EventTranslatorTest, TextKeysTypeWhatTheLayoutMadeAsWindows1252) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        const char* utf8;
        uint8_t character;
        uint16_t keyCode;
    };
    // On the ISO key the sym is SDLK_LESS, yet the expected character follows the text and the
    // expected code follows the scancode, so the sym decides neither.
    const Case cases[] = {
        {"a", SDL_SCANCODE_A, SDLK_a, "a", 'a', 0x00},
        {"shifted A", SDL_SCANCODE_A, SDLK_a, "A", 'A', 0x00},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, " ", ' ', 0x31},
        {"e acute", SDL_SCANCODE_E, SDLK_e, "\xC3\xA9", 0xE9, 0x0E},
        {"euro sign", SDL_SCANCODE_E, SDLK_e, "\xE2\x82\xAC", 0x80, 0x0E},
        {"keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, "5", '5', 0x57},
        {"section sign on the ISO key", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, "\xC2\xA7", 0xA7,
         0x0A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The translator holds the key down until its text arrives, so nothing comes out yet.
        EXPECT_TRUE(feed(key(SDL_KEYDOWN, c.scancode, c.sym)).empty());
        const std::vector<WindowEvent> typed = feed(text(c.utf8));
        ASSERT_EQ(typed.size(), 1u);
        EXPECT_EQ(typed[0].kind, WindowEventKind::KeyDown);
        EXPECT_EQ(typed[0].character, c.character);
        EXPECT_EQ(typed[0].keyCode, c.keyCode);
        // The key up, sent without text, repeats the character typed.
        const std::vector<WindowEvent> up = feed(key(SDL_KEYUP, c.scancode, c.sym));
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].character, c.character);
        EXPECT_EQ(up[0].keyCode, c.keyCode);
    }
}

// The steps share one translator and run in order, so each starts after the one before has used up
// its pending key down.
TEST_F(EventTranslatorTest, TextOddities) {
    // A character Windows-1252 lacks is dropped, the others of the text stay.
    feed(key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a));
    // Only the x survives, so exactly one record is expected.
    std::vector<WindowEvent> typed = feed(text("\xD0\x96x"));
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].character, 'x');

    // An input method's word: the first character belongs to the key.
    feed(key(SDL_KEYDOWN, SDL_SCANCODE_K, SDLK_k));
    typed = feed(text("ab"));
    ASSERT_EQ(typed.size(), 2u);
    // 0x28 is the code expected for the K key that was pressed. The second character has no key
    // down left to claim, so it gets kKeyCodeUnknown.
    EXPECT_EQ(typed[0].keyCode, 0x28);
    EXPECT_EQ(typed[1].keyCode, platform::kKeyCodeUnknown);

    // A dead key types nothing; the next key types the composed character.
    EXPECT_TRUE(feed(key(SDL_KEYDOWN, SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE)).empty());
    feed(key(SDL_KEYUP, SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE));
    feed(key(SDL_KEYDOWN, SDL_SCANCODE_E, SDLK_e));
    // The composed character takes the code of the E key pressed last, 0x0E, not the code of the
    // grave key before it.
    typed = feed(text("\xC3\xA8"));
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].character, 0xE8);
    EXPECT_EQ(typed[0].keyCode, 0x0E);

    // Malformed UTF-8 types nothing and does not read past the text.
    EXPECT_TRUE(feed(text("\xC3")).empty());
    // A sequence cut off by the terminator and bytes that UTF-8 never uses both give no record.
    EXPECT_TRUE(feed(text("\xFF\xFE")).empty());

    // A held key repeats.
    feed(key(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b, KMOD_NONE, true));
    // The repeat flag is taken from the key down and carried onto the record that the text
    // produces.
    typed = feed(text("b"));
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_TRUE(typed[0].repeat);
}

// With Ctrl, right Ctrl or Super held, the key down yields its record at once, with the key's own
// letter as its character: lowercase q, or Q when Shift or Caps Lock is also down. 0x0C is the
// code the Q key is expected to give.
TEST_F(EventTranslatorTest, CommandKeysTypeTheKeyItselfOnce) {
    struct Case {
        const char* name;
        Uint16 mod;
        uint8_t character;
    };
    const Case cases[] = {
        {"Ctrl", KMOD_LCTRL, 'q'},
        {"right Ctrl", KMOD_RCTRL, 'q'},
        {"Super", KMOD_LGUI, 'q'},
        {"Ctrl and Shift", KMOD_LCTRL | KMOD_LSHIFT, 'Q'},
        {"Ctrl and Caps Lock", KMOD_LCTRL | KMOD_CAPS, 'Q'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<WindowEvent> down = feed(key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q, c.mod));
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ(down[0].character, c.character);
        EXPECT_EQ(down[0].keyCode, 0x0C);
        // On a key record, modifiers holds only the command bit, while keys also tells which
        // modifier keys are down.
        EXPECT_EQ(down[0].modifiers, platform::kModifierCommand);
        EXPECT_TRUE(down[0].keys & platform::kKeyCommand);
        // Text that a layout sends anyway is not typed a second time.
        EXPECT_TRUE(feed(text("q")).empty());
        const std::vector<WindowEvent> up = feed(key(SDL_KEYUP, SDL_SCANCODE_Q, SDLK_q, c.mod));
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].character, c.character);
        // The key up carries no modifiers, even though the event still has the command modifier in
        // mod.
        EXPECT_EQ(up[0].modifiers, 0u);
    }
}

// Alt counts as option, and both Ctrl and Super count as command. Shift and option show only in
// keys and leave modifiers at 0, and the key up has modifiers 0 in every row.
TEST_F(EventTranslatorTest, KeyRecordsCarryOnlyTheCommandBitAndModifierKeysAloneGiveNothing) {
    struct Case {
        const char* name;
        Uint16 mod;
        uint32_t modifiers;
        uint32_t keys;
    };
    const Case cases[] = {
        {"none", KMOD_NONE, 0, 0},
        {"shift", KMOD_LSHIFT, 0, platform::kKeyShift},
        {"option", KMOD_LALT, 0, platform::kKeyOption},
        {"command", KMOD_LCTRL, platform::kModifierCommand, platform::kKeyCommand},
        {"command and shift", KMOD_RGUI | KMOD_RSHIFT, platform::kModifierCommand,
         platform::kKeyCommand | platform::kKeyShift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<WindowEvent> down =
            feed(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, c.mod));
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ(down[0].modifiers, c.modifiers);
        EXPECT_EQ(down[0].keys, c.keys);
        const std::vector<WindowEvent> up =
            feed(key(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN, c.mod));
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].modifiers, 0u);
    }
    // Pressing or releasing a modifier key on its own, Caps Lock included, gives no record at
    // either end.
    for (SDL_Scancode s : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT,
                           SDL_SCANCODE_LGUI, SDL_SCANCODE_CAPSLOCK}) {
        SCOPED_TRACE(SDL_GetScancodeName(s));
        EXPECT_TRUE(feed(key(SDL_KEYDOWN, s, SDL_GetKeyFromScancode(s))).empty());
        EXPECT_TRUE(feed(key(SDL_KEYUP, s, SDL_GetKeyFromScancode(s))).empty());
    }
}

// Modifiers come from the state passed beside the event. On the left button, shift adds 2 and any
// of Ctrl, Alt or Super adds 1. A right button alone gives 5, and with shift 7 (5 plus shift's 2).
// Shift with Ctrl on a move gives 3. Motion becomes a drag naming the button in its mask, a right
// drag also giving 5, and with no button it is a move with MouseButton::None. Motion rows expect
// clickCount 0, while button rows pass clicks through.
TEST_F(EventTranslatorTest, MouseEventsByButtonModifiersAndClicks) {
    struct Case {
        const char* name;
        SDL_Event event;
        Uint16 mod;
        WindowEventKind kind;
        MouseButton button;
        uint32_t modifiers;
        int32_t clicks;
    };
    const Case cases[] = {
        {"left down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20), KMOD_NONE,
         WindowEventKind::MouseDown, MouseButton::Primary, 0, 1},
        {"double click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 10, 20), KMOD_NONE,
         WindowEventKind::MouseDown, MouseButton::Primary, 0, 2},
        {"triple click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 10, 20), KMOD_NONE,
         WindowEventKind::MouseDown, MouseButton::Primary, 0, 3},
        {"shift click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20), KMOD_LSHIFT,
         WindowEventKind::MouseDown, MouseButton::Primary, 2, 1},
        {"ctrl click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20), KMOD_LCTRL,
         WindowEventKind::MouseDown, MouseButton::Primary, 1, 1},
        {"alt click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20), KMOD_RALT,
         WindowEventKind::MouseDown, MouseButton::Primary, 1, 1},
        {"super click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20), KMOD_LGUI,
         WindowEventKind::MouseDown, MouseButton::Primary, 1, 1},
        {"right down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 10, 20), KMOD_NONE,
         WindowEventKind::MouseDown, MouseButton::Secondary, 5, 1},
        {"shift right down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 10, 20), KMOD_RSHIFT,
         WindowEventKind::MouseDown, MouseButton::Secondary, 7, 1},
        {"right up", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 10, 20), KMOD_NONE,
         WindowEventKind::MouseUp, MouseButton::Secondary, 5, 1},
        {"middle down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 10, 20), KMOD_NONE,
         WindowEventKind::MouseDown, MouseButton::Middle, 0, 1},
        {"left drag", motion(SDL_BUTTON_LMASK, 10, 20), KMOD_NONE, WindowEventKind::MouseDrag,
         MouseButton::Primary, 0, 0},
        {"right drag", motion(SDL_BUTTON_RMASK, 10, 20), KMOD_NONE, WindowEventKind::MouseDrag,
         MouseButton::Secondary, 5, 0},
        {"plain move", motion(0, 10, 20), KMOD_NONE, WindowEventKind::MouseMove, MouseButton::None,
         0, 0},
        {"move with shift and ctrl", motion(0, 10, 20), KMOD_LSHIFT | KMOD_LCTRL,
         WindowEventKind::MouseMove, MouseButton::None, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row is one event at 10,20, so position and time are checked the same way for all
        // kinds.
        const std::vector<WindowEvent> out = feed(c.event, c.mod);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].kind, c.kind);
        EXPECT_EQ(out[0].button, c.button);
        EXPECT_EQ(out[0].modifiers, c.modifiers);
        EXPECT_EQ(out[0].clickCount, c.clicks);
        EXPECT_EQ(out[0].x, 10);
        EXPECT_EQ(out[0].y, 20);
        EXPECT_EQ(out[0].when, 4321);
    }
    // The side buttons of some mice mean nothing.
    EXPECT_TRUE(feed(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 0, 0)).empty());
}
