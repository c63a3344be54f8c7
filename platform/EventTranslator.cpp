// SPDX-License-Identifier: MIT
#include "platform/EventTranslator.h"

#include "platform/Clock.h"
#include "platform/Windows1252.h"

#include <SDL.h>

#include <cstring>
#include <optional>
#include <string>

namespace platform {

namespace {

// m_typed in the header holds 512 entries, and every scancode check below compares against
// SDL_NUM_SCANCODES; the build stops if SDL's count ever differs, so neither table can be indexed
// past its end.
static_assert(SDL_NUM_SCANCODES == 512, "the typed-character table is sized for SDL's scancodes");

// keyDown acts on the role: Modifier rows make nothing, Fixed rows send their character at once,
// and Text or Unknown rows wait for SDL's text event unless the command key is held.
enum class KeyRole : uint8_t {
    // Not in the table: SDL's text may still type something.
    Unknown,
    // Types text; the character comes from SDL's text event.
    Text,
    // Types the row's fixed character.
    Fixed,
    // A modifier key: no event of its own.
    Modifier,
};

// One key of the table. character is set only on Fixed rows. Several scancodes may share one key
// code (both Return keys, Help and Insert) and so reach the program as the same key.
struct KeyRow {
    SDL_Scancode scancode;
    uint16_t keyCode;
    KeyRole role;
    uint8_t character;
};

// The one table of keys. Key codes are the classic desktop's virtual key
// codes of the US layout by position; keys of a PC keyboard that keyboard
// lacks take the codes that desktop gives them on a PC keyboard (Insert is
// Help, Print Screen, Scroll Lock and Pause are F13 to F15, Num Lock is the
// keypad's Clear).
constexpr KeyRow kKeyRows[] = {
    {SDL_SCANCODE_A, 0x00, KeyRole::Text, 0},
    {SDL_SCANCODE_S, 0x01, KeyRole::Text, 0},
    {SDL_SCANCODE_D, 0x02, KeyRole::Text, 0},
    {SDL_SCANCODE_F, 0x03, KeyRole::Text, 0},
    {SDL_SCANCODE_H, 0x04, KeyRole::Text, 0},
    {SDL_SCANCODE_G, 0x05, KeyRole::Text, 0},
    {SDL_SCANCODE_Z, 0x06, KeyRole::Text, 0},
    {SDL_SCANCODE_X, 0x07, KeyRole::Text, 0},
    {SDL_SCANCODE_C, 0x08, KeyRole::Text, 0},
    {SDL_SCANCODE_V, 0x09, KeyRole::Text, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x0A, KeyRole::Text, 0},
    {SDL_SCANCODE_B, 0x0B, KeyRole::Text, 0},
    {SDL_SCANCODE_Q, 0x0C, KeyRole::Text, 0},
    {SDL_SCANCODE_W, 0x0D, KeyRole::Text, 0},
    {SDL_SCANCODE_E, 0x0E, KeyRole::Text, 0},
    {SDL_SCANCODE_R, 0x0F, KeyRole::Text, 0},
    {SDL_SCANCODE_Y, 0x10, KeyRole::Text, 0},
    {SDL_SCANCODE_T, 0x11, KeyRole::Text, 0},
    {SDL_SCANCODE_1, 0x12, KeyRole::Text, 0},
    {SDL_SCANCODE_2, 0x13, KeyRole::Text, 0},
    {SDL_SCANCODE_3, 0x14, KeyRole::Text, 0},
    {SDL_SCANCODE_4, 0x15, KeyRole::Text, 0},
    {SDL_SCANCODE_6, 0x16, KeyRole::Text, 0},
    {SDL_SCANCODE_5, 0x17, KeyRole::Text, 0},
    {SDL_SCANCODE_EQUALS, 0x18, KeyRole::Text, 0},
    {SDL_SCANCODE_9, 0x19, KeyRole::Text, 0},
    {SDL_SCANCODE_7, 0x1A, KeyRole::Text, 0},
    {SDL_SCANCODE_MINUS, 0x1B, KeyRole::Text, 0},
    {SDL_SCANCODE_8, 0x1C, KeyRole::Text, 0},
    {SDL_SCANCODE_0, 0x1D, KeyRole::Text, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1E, KeyRole::Text, 0},
    {SDL_SCANCODE_O, 0x1F, KeyRole::Text, 0},
    {SDL_SCANCODE_U, 0x20, KeyRole::Text, 0},
    {SDL_SCANCODE_LEFTBRACKET, 0x21, KeyRole::Text, 0},
    {SDL_SCANCODE_I, 0x22, KeyRole::Text, 0},
    {SDL_SCANCODE_P, 0x23, KeyRole::Text, 0},
    {SDL_SCANCODE_RETURN, 0x24, KeyRole::Fixed, kCharReturn},
    {SDL_SCANCODE_RETURN2, 0x24, KeyRole::Fixed, kCharReturn},
    {SDL_SCANCODE_L, 0x25, KeyRole::Text, 0},
    {SDL_SCANCODE_J, 0x26, KeyRole::Text, 0},
    {SDL_SCANCODE_APOSTROPHE, 0x27, KeyRole::Text, 0},
    {SDL_SCANCODE_K, 0x28, KeyRole::Text, 0},
    {SDL_SCANCODE_SEMICOLON, 0x29, KeyRole::Text, 0},
    {SDL_SCANCODE_BACKSLASH, 0x2A, KeyRole::Text, 0},
    {SDL_SCANCODE_NONUSHASH, 0x2A, KeyRole::Text, 0},
    {SDL_SCANCODE_COMMA, 0x2B, KeyRole::Text, 0},
    {SDL_SCANCODE_SLASH, 0x2C, KeyRole::Text, 0},
    {SDL_SCANCODE_N, 0x2D, KeyRole::Text, 0},
    {SDL_SCANCODE_M, 0x2E, KeyRole::Text, 0},
    {SDL_SCANCODE_PERIOD, 0x2F, KeyRole::Text, 0},
    {SDL_SCANCODE_TAB, 0x30, KeyRole::Fixed, kCharTab},
    {SDL_SCANCODE_SPACE, 0x31, KeyRole::Text, 0},
    {SDL_SCANCODE_GRAVE, 0x32, KeyRole::Text, 0},
    {SDL_SCANCODE_BACKSPACE, 0x33, KeyRole::Fixed, kCharBackspace},
    {SDL_SCANCODE_ESCAPE, 0x35, KeyRole::Fixed, kCharEscape},
    {SDL_SCANCODE_RGUI, 0x36, KeyRole::Modifier, 0},
    {SDL_SCANCODE_LGUI, 0x37, KeyRole::Modifier, 0},
    {SDL_SCANCODE_LSHIFT, 0x38, KeyRole::Modifier, 0},
    {SDL_SCANCODE_CAPSLOCK, 0x39, KeyRole::Modifier, 0},
    {SDL_SCANCODE_LALT, 0x3A, KeyRole::Modifier, 0},
    {SDL_SCANCODE_LCTRL, 0x3B, KeyRole::Modifier, 0},
    {SDL_SCANCODE_RSHIFT, 0x3C, KeyRole::Modifier, 0},
    {SDL_SCANCODE_RALT, 0x3D, KeyRole::Modifier, 0},
    {SDL_SCANCODE_RCTRL, 0x3E, KeyRole::Modifier, 0},
    {SDL_SCANCODE_MODE, 0x3D, KeyRole::Modifier, 0},
    {SDL_SCANCODE_F17, 0x40, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_KP_PERIOD, 0x41, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_MULTIPLY, 0x43, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_PLUS, 0x45, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_CLEAR, 0x47, KeyRole::Fixed, kCharEscape},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x47, KeyRole::Fixed, kCharEscape},
    {SDL_SCANCODE_KP_DIVIDE, 0x4B, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_ENTER, 0x4C, KeyRole::Fixed, kCharEnter},
    {SDL_SCANCODE_KP_MINUS, 0x4E, KeyRole::Text, 0},
    {SDL_SCANCODE_F18, 0x4F, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F19, 0x50, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_KP_EQUALS, 0x51, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_0, 0x52, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_1, 0x53, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_2, 0x54, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_3, 0x55, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_4, 0x56, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_5, 0x57, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_6, 0x58, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_7, 0x59, KeyRole::Text, 0},
    {SDL_SCANCODE_F20, 0x5A, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_KP_8, 0x5B, KeyRole::Text, 0},
    {SDL_SCANCODE_KP_9, 0x5C, KeyRole::Text, 0},
    {SDL_SCANCODE_F5, 0x60, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F6, 0x61, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F7, 0x62, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F3, 0x63, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F8, 0x64, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F9, 0x65, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F11, 0x67, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F13, 0x69, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_PRINTSCREEN, 0x69, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F16, 0x6A, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F14, 0x6B, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_SCROLLLOCK, 0x6B, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F10, 0x6D, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F12, 0x6F, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_F15, 0x71, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_PAUSE, 0x71, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_HELP, 0x72, KeyRole::Fixed, kCharHelp},
    {SDL_SCANCODE_INSERT, 0x72, KeyRole::Fixed, kCharHelp},
    {SDL_SCANCODE_HOME, 0x73, KeyRole::Fixed, kCharHome},
    {SDL_SCANCODE_PAGEUP, 0x74, KeyRole::Fixed, kCharPageUp},
    {SDL_SCANCODE_DELETE, 0x75, KeyRole::Fixed, kCharDelete},
    {SDL_SCANCODE_F4, 0x76, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_END, 0x77, KeyRole::Fixed, kCharEnd},
    {SDL_SCANCODE_F2, 0x78, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_PAGEDOWN, 0x79, KeyRole::Fixed, kCharPageDown},
    {SDL_SCANCODE_F1, 0x7A, KeyRole::Fixed, kCharFunctionKey},
    {SDL_SCANCODE_LEFT, 0x7B, KeyRole::Fixed, kCharLeftArrow},
    {SDL_SCANCODE_RIGHT, 0x7C, KeyRole::Fixed, kCharRightArrow},
    {SDL_SCANCODE_DOWN, 0x7D, KeyRole::Fixed, kCharDownArrow},
    {SDL_SCANCODE_UP, 0x7E, KeyRole::Fixed, kCharUpArrow},
};

// What keyTable holds per scancode. The defaults make every scancode without a row an Unknown key
// with kKeyCodeUnknown and no character.
struct KeyInfo {
    uint16_t keyCode = kKeyCodeUnknown;
    KeyRole role = KeyRole::Unknown;
    uint8_t character = 0;
};

// The table indexed by scancode.
const std::array<KeyInfo, SDL_NUM_SCANCODES>& keyTable() {
    // Built once, on the first call, from kKeyRows; a scancode listed in two rows would keep the
    // later one.
    static const std::array<KeyInfo, SDL_NUM_SCANCODES> table = [] {
        std::array<KeyInfo, SDL_NUM_SCANCODES> t{};
        for (const KeyRow& row : kKeyRows)
            t[row.scancode] = KeyInfo{row.keyCode, row.role, row.character};
        return t;
    }();
    return table;
}

// Scancodes outside 0..511, such as a negative value, read as a default KeyInfo rather than
// indexing the table.
KeyInfo keyInfo(int scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return KeyInfo{};
    return keyTable()[scancode];
}

// Both Ctrl and the GUI key count as command, so KMOD_LCTRL | KMOD_LSHIFT gives kKeyCommand |
// kKeyShift; caps lock is reported as a key state of its own.
uint32_t keysOf(uint16_t mod) {
    uint32_t keys = 0;
    if (mod & (KMOD_CTRL | KMOD_GUI))
        keys |= kKeyCommand;
    if (mod & KMOD_SHIFT)
        keys |= kKeyShift;
    if (mod & KMOD_ALT)
        keys |= kKeyOption;
    if (mod & KMOD_CAPS)
        keys |= kKeyCapsLock;
    return keys;
}

// Command and option both set the command bit. A secondary-button press or drag also sets it
// alongside kModifierSecondary, so code that tests only for command sees a right click as a
// command-click.
uint32_t mouseModifiers(uint32_t keys, MouseButton button) {
    uint32_t bits = 0;
    if (keys & kKeyShift)
        bits |= kModifierShift;
    if (keys & (kKeyCommand | kKeyOption))
        bits |= kModifierCommand;
    if (button == MouseButton::Secondary)
        bits |= kModifierSecondary | kModifierCommand;
    return bits;
}

// Key-down events report only command in their modifiers; shift, option and caps lock stay in keys
// alone.
uint32_t keyDownModifiers(uint32_t keys) { return (keys & kKeyCommand) ? kModifierCommand : 0; }

// The Windows-1252 byte of one Unicode character; 0 when it has none.
uint8_t windows1252Of(char32_t c) {
    // Nul and values past the last Unicode code point type nothing.
    if (c == 0 || c > 0x10FFFF)
        return 0;
    // ASCII passes through as its own byte.
    if (c < 0x80)
        return static_cast<uint8_t>(c);
    // The character is encoded to UTF-8 by hand so the converter can map it; U+20AC, for example,
    // falls in the three-byte branch and becomes E2 82 AC.
    char utf8[4];
    int n;
    if (c < 0x800) {
        utf8[0] = static_cast<char>(0xC0 | (c >> 6));
        utf8[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        utf8[0] = static_cast<char>(0xE0 | (c >> 12));
        utf8[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        utf8[0] = static_cast<char>(0xF0 | (c >> 18));
        utf8[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        utf8[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
    }
    std::string error;
    const std::optional<std::string> bytes = utf8ToWindows1252(std::string_view(utf8, n), error);
    // A failed conversion, or one that does not yield exactly one byte, gives 0, which the callers
    // treat as typing nothing.
    if (!bytes || bytes->size() != 1)
        return 0;
    return static_cast<uint8_t>((*bytes)[0]);
}

// The character a text key types with the command key held: the key's own
// character, letters in capitals with shift (or caps lock), the way the
// program's command keys compare them.
uint8_t commandCharacter(SDL_Keycode sym, uint32_t keys) {
    // Letter keycodes are lowercase ASCII. Shift and caps lock cancel each other, so shift alone
    // gives 'A' but shift with caps lock gives 'a'.
    if (sym >= SDLK_a && sym <= SDLK_z) {
        const bool upper = ((keys & kKeyShift) != 0) != ((keys & kKeyCapsLock) != 0);
        return static_cast<uint8_t>(upper ? sym - 'a' + 'A' : sym);
    }
    // Keycodes with SDLK_SCANCODE_MASK set (function keys, arrows and the like) have no character.
    if (sym & SDLK_SCANCODE_MASK)
        return 0;
    // Other keycodes are taken as a Unicode character and mapped to Windows-1252, with shift not
    // applied.
    return windows1252Of(static_cast<char32_t>(sym));
}

// The next character of UTF-8 text; advances i. Malformed bytes give 0 and
// are skipped one at a time.
char32_t nextUtf8(const char* s, size_t length, size_t& i) {
    // The lead byte fixes how many continuation bytes follow; a stray continuation byte or an
    // invalid lead falls to the last branch.
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t c;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        ++i;
        return 0;
    }
    // The last continuation byte sits at i + extra, which must be below length. For C3 A9 at i 0,
    // extra 1 and length 2 pass, while a lone C3 is rejected.
    if (i + extra >= length) {
        ++i;
        return 0;
    }
    // Each following byte must be 10xxxxxx. On a mismatch only the lead byte is skipped, so the
    // bad byte is read again as a lead on the next call.
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // For C3 A9, c becomes (0x03 << 6) | 0x29 = 0xE9 and i moves past both bytes.
    i += extra + 1;
    return c;
}

// The timestamp is the clock at translation, not SDL's event time. Modifiers are filled only for
// key downs, so key ups carry 0 there.
WindowEvent keyEvent(WindowEventKind kind, uint8_t character, uint16_t keyCode, uint32_t keys,
                     bool repeat) {
    WindowEvent e;
    e.kind = kind;
    e.character = character;
    e.keyCode = keyCode;
    e.keys = keys;
    e.modifiers = kind == WindowEventKind::KeyDown ? keyDownModifiers(keys) : 0;
    e.repeat = repeat;
    e.when = clockMillis();
    return e;
}

} // namespace

EventTranslator::EventTranslator() = default;

// After a reset, a key up for a key held earlier no longer finds its typed character and falls
// back to the key's own unshifted character.
void EventTranslator::reset() {
    m_pending = PendingKey{};
    m_swallowText = false;
    m_typed.fill(0);
}

// Event types other than keys, text and mouse buttons or motion add nothing to out. Key events
// read their modifiers from their own keysym instead of modState.
void EventTranslator::translate(const SDL_Event& event, uint16_t modState,
                                std::vector<WindowEvent>& out) {
    switch (event.type) {
    case SDL_KEYDOWN:
        keyDown(event, out);
        break;
    case SDL_KEYUP:
        keyUp(event, out);
        break;
    case SDL_TEXTINPUT:
        text(event, modState, out);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        mouse(event, modState, out);
        break;
    default:
        break;
    }
}

void EventTranslator::keyDown(const SDL_Event& event, std::vector<WindowEvent>& out) {
    const SDL_Keysym& sym = event.key.keysym;
    const int scancode = sym.scancode;
    const KeyInfo info = keyInfo(scancode);
    const uint32_t keys = keysOf(sym.mod);
    const bool repeat = event.key.repeat != 0;
    // A key that waited for text that never came (a dead key) is dropped.
    m_pending = PendingKey{};
    // A new key down also ends any swallowing, so a text event after it belongs to this key and
    // not to an earlier command press.
    m_swallowText = false;

    switch (info.role) {
    case KeyRole::Modifier:
        return;
    // The character is remembered so the key up repeats it; Fixed keys never wait for text.
    case KeyRole::Fixed:
        if (scancode >= 0 && scancode < SDL_NUM_SCANCODES)
            m_typed[scancode] = info.character;
        out.push_back(
            keyEvent(WindowEventKind::KeyDown, info.character, info.keyCode, keys, repeat));
        return;
    case KeyRole::Text:
    case KeyRole::Unknown:
        // With command held SDL sends no text, so the character comes from the keycode. Swallowing
        // is set even when that gives 0, so a text event that some layout sends anyway is not
        // typed.
        if (keys & kKeyCommand) {
            const uint8_t c = commandCharacter(sym.sym, keys);
            m_swallowText = true;
            if (c == 0)
                return;
            if (scancode >= 0 && scancode < SDL_NUM_SCANCODES)
                m_typed[scancode] = c;
            out.push_back(keyEvent(WindowEventKind::KeyDown, c, info.keyCode, keys, repeat));
            return;
        }
        // The key waits with its key code, modifiers and repeat flag. On a US layout, shift+2
        // stays pending until SDL's text "@" arrives and then goes out as '@' with key code 0x13.
        m_pending = PendingKey{scancode, info.keyCode, keys, repeat};
        return;
    }
}

void EventTranslator::keyUp(const SDL_Event& event, std::vector<WindowEvent>& out) {
    const SDL_Keysym& sym = event.key.keysym;
    const int scancode = sym.scancode;
    const KeyInfo info = keyInfo(scancode);
    // A key up ends any swallowing begun by a command press.
    m_swallowText = false;
    // Releasing the pending key before its text arrives drops it; a pending key of another
    // scancode keeps waiting.
    if (m_pending.scancode == scancode)
        m_pending = PendingKey{};
    if (info.role == KeyRole::Modifier)
        return;

    // The key up's character is, in order, the row's fixed character, what the key typed on its
    // key down, then the unshifted keycode character. A shift+A that typed 'A' thus releases as
    // 'A', or as 'a' after a reset.
    uint8_t c = info.role == KeyRole::Fixed ? info.character : 0;
    if (c == 0 && scancode >= 0 && scancode < SDL_NUM_SCANCODES)
        c = m_typed[scancode];
    if (c == 0)
        c = commandCharacter(sym.sym, 0);
    // Cleared so a later press that types nothing cannot inherit this character.
    if (scancode >= 0 && scancode < SDL_NUM_SCANCODES)
        m_typed[scancode] = 0;
    // Keys with no character at all, such as Unknown keys that never typed, send no key up.
    if (c == 0)
        return;
    out.push_back(keyEvent(WindowEventKind::KeyUp, c, info.keyCode, keysOf(sym.mod), false));
}

void EventTranslator::text(const SDL_Event& event, uint16_t modState,
                           std::vector<WindowEvent>& out) {
    // One text event is swallowed per command press, then the flag clears.
    if (m_swallowText) {
        m_swallowText = false;
        return;
    }
    // The pending key is taken and cleared first, so only this text event claims it and a further
    // text event has no key.
    const PendingKey pending = m_pending;
    m_pending = PendingKey{};
    const char* s = event.text.text;
    // strnlen bounds the scan by the event's fixed buffer, so text that fills it without a
    // terminator is not read past its end.
    const size_t length = strnlen(s, sizeof event.text.text);
    bool first = true;
    // Characters with no Windows-1252 byte are skipped without clearing first, so the first
    // deliverable character is the one given the pending key.
    for (size_t i = 0; i < length;) {
        const uint8_t c = windows1252Of(nextUtf8(s, length, i));
        if (c == 0)
            continue;
        // The first character belongs to the key that was pressed; any
        // further ones (an input method's word) to no key in particular.
        const bool ownKey = first && pending.scancode >= 0;
        if (ownKey && pending.scancode < SDL_NUM_SCANCODES)
            m_typed[pending.scancode] = c;
        // Without a pending key (an input method's commit, say) every character takes its
        // modifiers from modState. With one, all characters share the key's modifiers, but only
        // the first gets its key code and repeat flag.
        out.push_back(keyEvent(
            WindowEventKind::KeyDown, c, ownKey ? pending.keyCode : kKeyCodeUnknown,
            pending.scancode >= 0 ? pending.keys : keysOf(modState), ownKey && pending.repeat));
        first = false;
    }
}

void EventTranslator::mouse(const SDL_Event& event, uint16_t modState,
                            std::vector<WindowEvent>& out) {
    WindowEvent e;
    e.keys = keysOf(modState);
    e.when = clockMillis();
    // Motion with a button held is a drag; with several held, left wins over right, and right over
    // middle.
    if (event.type == SDL_MOUSEMOTION) {
        const Uint32 state = event.motion.state;
        e.x = event.motion.x;
        e.y = event.motion.y;
        if (state & SDL_BUTTON_LMASK)
            e.button = MouseButton::Primary;
        else if (state & SDL_BUTTON_RMASK)
            e.button = MouseButton::Secondary;
        else if (state & SDL_BUTTON_MMASK)
            e.button = MouseButton::Middle;
        e.kind =
            e.button == MouseButton::None ? WindowEventKind::MouseMove : WindowEventKind::MouseDrag;
        e.modifiers = mouseModifiers(e.keys, e.button);
        out.push_back(e);
        return;
    }
    switch (event.button.button) {
    case SDL_BUTTON_LEFT:
        e.button = MouseButton::Primary;
        break;
    case SDL_BUTTON_RIGHT:
        e.button = MouseButton::Secondary;
        break;
    case SDL_BUTTON_MIDDLE:
        e.button = MouseButton::Middle;
        break;
    default:
        // The extra buttons of some mice mean nothing to the program.
        return;
    }
    e.kind =
        event.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::MouseDown : WindowEventKind::MouseUp;
    e.x = event.button.x;
    e.y = event.button.y;
    // clicks is SDL's click count, so a double click arrives as a down with clickCount 2.
    e.clickCount = event.button.clicks;
    e.modifiers = mouseModifiers(e.keys, e.button);
    out.push_back(e);
}

} // namespace platform
