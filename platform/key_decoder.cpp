#include "platform/key_decoder.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr char esc = 0x1B;
// Longer parameter strings than this are no key; they are dropped.
constexpr std::size_t maxSequenceLength = 32;

enum Modifier { Shift = 1, Alt = 2, Ctrl = 4 };

// Keys without a character, and the keys whose code changes with a
// modifier. Alt wins over Ctrl, Ctrl over Shift, as on a PC.
enum class Named {
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    PgUp,
    PgDn,
    Ins,
    Del,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Tab,
    Enter,
    Escape,
    Backspace
};

struct Codes {
    KeyCode plain, shift, ctrl, alt;
};

constexpr std::array<Codes, 26> namedCodes = {{
    {-72, -72, -141, -152},  // Up
    {-80, -80, -145, -160},  // Down
    {-77, -77, -116, -157},  // Right
    {-75, -75, -115, -155},  // Left
    {-71, -71, -119, -151},  // Home
    {-79, -79, -117, -159},  // End
    {-73, -73, -132, -153},  // PgUp
    {-81, -81, -118, -161},  // PgDn
    {-82, -82, -146, -162},  // Ins
    {-83, -83, -147, -163},  // Del
    {-59, -84, -94, -104},   // F1
    {-60, -85, -95, -105},    {-61, -86, -96, -106},  {-62, -87, -97, -107},
    {-63, -88, -98, -108},    {-64, -89, -99, -109},  {-65, -90, -100, -110},
    {-66, -91, -101, -111},   {-67, -92, -102, -112}, {-68, -93, -103, -113},  // F10
    {-133, -135, -137, -139},                                                  // F11
    {-134, -136, -138, -140},                                                  // F12
    {9, -15, -148, -165},                                                      // Tab
    {13, 13, 10, -28},                                                         // Enter
    {27, 27, 27, -1},                                                          // Esc
    {8, 8, 8, -14},                                                            // Backspace
}};

KeyCode namedKey(Named k, int mods) {
    const Codes& c = namedCodes[static_cast<std::size_t>(k)];
    if (mods & Alt) return c.alt;
    if (mods & Ctrl) return c.ctrl;
    if (mods & Shift) return c.shift;
    return c.plain;
}

Named functionKey(int n) { return static_cast<Named>(static_cast<int>(Named::F1) + n - 1); }

// Alt with a character key: the negated scan code of the key, where the PC
// has one.
KeyCode altCharacter(char32_t c) {
    if (c >= 'a' && c <= 'z') return Key::altLetter(static_cast<char>(c));
    if (c >= 'A' && c <= 'Z') return Key::altLetter(static_cast<char>(c));
    if (c >= '1' && c <= '9') return static_cast<KeyCode>(-(120 + static_cast<int>(c - '1')));
    switch (c) {
    case '0': return -129;
    case '-': return -130;
    case '=': return -131;
    case '[': return -26;
    case ']': return -27;
    case ';': return -39;
    case '\'': return -40;
    case '`': return -41;
    case '\\': return -43;
    case ',': return -51;
    case '.': return -52;
    case '/': return -53;
    default: return 0;
    }
}

KeyCode ctrlCharacter(char32_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(c - 'a' + 1);
    if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(c - 'A' + 1);
    switch (c) {
    case '@':
    case ' ':
    case '2': return -3;
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    case '^':
    case '6': return 30;
    case '_':
    case '-': return 31;
    case '?': return 8;
    default: return 0;
    }
}

// A character key (Unicode) with modifiers, as reported by the "other keys"
// encodings and by Esc-prefixed Alt.
KeyCode characterKey(char32_t c, int mods) {
    switch (c) {
    case 13: return namedKey(Named::Enter, mods);
    case 9: return namedKey(Named::Tab, mods);
    case 27: return namedKey(Named::Escape, mods);
    case 8:
    case 127: return namedKey(Named::Backspace, mods);
    default: break;
    }
    if (c == 0 || c > 0x10FFFF) return 0;
    if (mods & Alt) return altCharacter(c);
    if (mods & Ctrl) return ctrlCharacter(c);
    if (c < 0x20) return static_cast<KeyCode>(c);
    const int b = unicodeToCp437(c);
    return b > 0 ? static_cast<KeyCode>(b) : 0;
}

// The key of a byte below 0x80 that starts no sequence.
KeyCode plainByte(std::uint8_t b) {
    if (b == 0) return -3;
    if (b == 0x7F || b == 0x08) return Key::Backspace;
    return static_cast<KeyCode>(b);
}

struct Parsed {
    std::size_t length = 0;  // 0: incomplete, more bytes are needed
    KeyCode key = 0;         // 0: nothing to report, the bytes are dropped
    bool overlong = false;   // the sequence went on too long and is dropped
    bool isMouse = false;    // a mouse event instead of a key
    MouseEvent mouse{};
};

Parsed mouseParsed(std::size_t length, const MouseEvent& m) {
    Parsed p;
    p.length = length;
    p.isMouse = true;
    p.mouse = m;
    return p;
}

// The event of a mouse report's button byte (the X10 value less 32, the SGR
// value as it is); false for what the suite does not take: the horizontal
// wheel, buttons 8 and up, motion with no button held.
bool mouseFromButtons(int b, bool released, MouseEvent& m) {
    if (b < 0 || b > 255 || (b & 128)) return false;
    m.modifiers = 0;
    if (b & 4) m.modifiers |= MouseEvent::shift;
    if (b & 8) m.modifiers |= MouseEvent::alt;
    if (b & 16) m.modifiers |= MouseEvent::ctrl;
    const int low = b & 3;
    if (b & 64) {
        if (released || (b & 32) || low > 1) return false;
        m.action = low == 0 ? MouseEvent::Action::wheelUp : MouseEvent::Action::wheelDown;
        m.button = MouseEvent::Button::none;
        return true;
    }
    m.button = static_cast<MouseEvent::Button>(low);
    if (released) {
        m.action = MouseEvent::Action::release;
    } else if (b & 32) {
        if (low == 3) return false;
        m.action = MouseEvent::Action::drag;
    } else {
        m.action = low == 3 ? MouseEvent::Action::release : MouseEvent::Action::press;  // X10: 3 is a release
    }
    return true;
}

// "<b;x;y" with final M (press, drag, wheel) or m (release): exactly three
// numbers, the cell 1-based.
bool sgrMouse(std::string_view params, char final, MouseEvent& m) {
    if (params.size() < 6 || params[0] != '<') return false;
    int values[3] = {0, 0, 0};
    int n = 0;
    bool digit = false;
    for (std::size_t i = 1; i < params.size(); ++i) {
        const char ch = params[i];
        if (ch >= '0' && ch <= '9') {
            if (values[n] > 100000) return false;
            values[n] = values[n] * 10 + (ch - '0');
            digit = true;
        } else if (ch == ';' && digit && n < 2) {
            ++n;
            digit = false;
        } else {
            return false;
        }
    }
    if (n != 2 || !digit || values[1] < 1 || values[2] < 1) return false;
    if (!mouseFromButtons(values[0], final == 'm', m)) return false;
    if (final == 'm' && m.action != MouseEvent::Action::release) return false;
    m.column = values[1];
    m.row = values[2];
    return true;
}

constexpr Parsed incomplete{};

// Parameters of a control sequence: numbers separated by ";". A missing
// number is 0; sub-parameters after ":" are ignored.
std::vector<int> numbers(std::string_view params) {
    std::vector<int> out(1, 0);
    bool inSub = false;
    for (char ch : params) {
        if (ch == ';') {
            out.push_back(0);
            inSub = false;
        } else if (ch == ':') {
            inSub = true;
        } else if (!inSub && ch >= '0' && ch <= '9') {
            int& v = out.back();
            if (v < 100000) v = v * 10 + (ch - '0');
        }
    }
    return out;
}

int modifiersOf(int param) {
    if (param < 2) return 0;
    const int bits = param - 1;
    int mods = 0;
    if (bits & 1) mods |= Shift;
    if (bits & (2 | 8)) mods |= Alt;  // Alt, or Meta
    if (bits & 4) mods |= Ctrl;
    return mods;
}

KeyCode tildeKey(int n, int mods) {
    switch (n) {
    case 1:
    case 7: return namedKey(Named::Home, mods);
    case 2: return namedKey(Named::Ins, mods);
    case 3: return namedKey(Named::Del, mods);
    case 4:
    case 8: return namedKey(Named::End, mods);
    case 5: return namedKey(Named::PgUp, mods);
    case 6: return namedKey(Named::PgDn, mods);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return namedKey(functionKey(n - 10), mods);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return namedKey(functionKey(n - 11), mods);
    case 23: return namedKey(Named::F11, mods);
    case 24: return namedKey(Named::F12, mods);
    // Shift+F1 .. Shift+F8 of the Linux console
    case 25:
    case 26: return namedKey(functionKey(n - 24), mods | Shift);
    case 28:
    case 29: return namedKey(functionKey(n - 25), mods | Shift);
    case 31:
    case 32:
    case 33:
    case 34: return namedKey(functionKey(n - 26), mods | Shift);
    default: return 0;
    }
}

// Final letters shared by CSI (with "1;m" parameters) and SS3.
KeyCode letterKey(char final, int mods) {
    switch (final) {
    case 'A': return namedKey(Named::Up, mods);
    case 'B': return namedKey(Named::Down, mods);
    case 'C': return namedKey(Named::Right, mods);
    case 'D': return namedKey(Named::Left, mods);
    case 'H': return namedKey(Named::Home, mods);
    case 'F': return namedKey(Named::End, mods);
    case 'P': return namedKey(Named::F1, mods);
    case 'Q': return namedKey(Named::F2, mods);
    case 'R': return namedKey(Named::F3, mods);
    case 'S': return namedKey(Named::F4, mods);
    default: return 0;
    }
}

KeyCode csiKey(std::string_view params, char final, int extraMods) {
    for (char ch : params)
        if (ch == '<' || ch == '=' || ch == '>' || ch == '?') return 0;  // private: replies, mouse
    const std::vector<int> p = numbers(params);
    const int mods = (p.size() > 1 ? modifiersOf(p[1]) : 0) | extraMods;
    switch (final) {
    case '~':
        if (p[0] == 27 && p.size() > 2) return characterKey(static_cast<char32_t>(p[2]), mods);
        return tildeKey(p[0], mods);
    case '^': return tildeKey(p[0], mods | Ctrl);          // urxvt
    case '$': return tildeKey(p[0], mods | Shift);         // urxvt
    case '@': return tildeKey(p[0], mods | Ctrl | Shift);  // urxvt
    case 'u': return characterKey(static_cast<char32_t>(p[0]), mods);
    case 'Z': return namedKey(Named::Tab, mods | Shift);
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // urxvt Shift+arrows
        return params.empty() ? letterKey(static_cast<char>(final - 'a' + 'A'), mods | Shift) : 0;
    case 'P':
        if (params.empty()) return namedKey(Named::Del, mods);  // st without keypad mode
        break;
    case 'J': return params.empty() ? namedKey(Named::End, mods | Ctrl) : 0;  // st without keypad mode
    case 'h': return params == "4" ? namedKey(Named::Ins, mods) : 0;          // st without keypad mode
    default: break;
    }
    // Letters: only "1;m" parameters; anything else (a cursor report) is no key.
    if (p.size() > 2 || (p[0] != 0 && p[0] != 1)) return 0;
    return letterKey(final, mods);
}

KeyCode ss3Key(std::string_view params, char final, int extraMods) {
    const std::vector<int> p = numbers(params);
    const int mods = (params.empty() ? 0 : modifiersOf(p.back())) | extraMods;
    switch (final) {
    case 'a': return namedKey(Named::Up, mods | Ctrl);  // urxvt Ctrl+arrows
    case 'b': return namedKey(Named::Down, mods | Ctrl);
    case 'c': return namedKey(Named::Right, mods | Ctrl);
    case 'd': return namedKey(Named::Left, mods | Ctrl);
    case 'M': return namedKey(Named::Enter, mods);  // keypad
    case 'k': return characterKey('+', mods);
    case 'm': return characterKey('-', mods);
    case 'j': return characterKey('*', mods);
    case 'o': return characterKey('/', mods);
    case 'n': return characterKey('.', mods);
    case 'l': return characterKey(',', mods);
    case 'X': return characterKey('=', mods);
    default: break;
    }
    if (final >= 'p' && final <= 'y') return characterKey(static_cast<char32_t>('0' + (final - 'p')), mods);
    return letterKey(final, mods);
}

bool isFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool isParameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }

// s starts with "[" or "O" (the byte after Esc). extraMods are added to the key.
Parsed parseSequence(std::string_view s, int extraMods) {
    if (s.size() < 2) return incomplete;
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    if (s[0] == '[' && s[1] == '[') {  // Linux console F1..F5
        if (s.size() < 3) return incomplete;
        if (!isFinal(at(2))) return {2, 0};
        return {3, (s[2] >= 'A' && s[2] <= 'E') ? namedKey(functionKey(s[2] - 'A' + 1), extraMods) : KeyCode{0}};
    }
    std::size_t i = 1;
    while (i < s.size() && isParameter(at(i))) ++i;
    const std::size_t paramsEnd = i;
    bool urxvtDollar = false;
    while (i < s.size() && isIntermediate(at(i))) {
        if (s[0] == '[' && s[i] == '$' && i == paramsEnd && paramsEnd > 1) {
            urxvtDollar = true;  // urxvt's Shift keys end in "$"
            break;
        }
        ++i;
    }
    if (i >= s.size()) return i > maxSequenceLength ? Parsed{i, 0, true} : incomplete;
    if (!urxvtDollar && !isFinal(at(i))) return {i, 0};  // broken off; the byte is read anew
    const std::string_view params = s.substr(1, paramsEnd - 1);
    const char final = s[i];
    if (s[0] == '[' && i == paramsEnd && !params.empty() && params[0] == '<') {
        MouseEvent m;
        if ((final == 'M' || final == 'm') && extraMods == 0 && sgrMouse(params, final, m))
            return mouseParsed(i + 1, m);
        return {i + 1, 0};
    }
    KeyCode key = 0;
    if (i == paramsEnd || urxvtDollar)  // sequences with intermediates are no keys
        key = s[0] == '[' ? csiKey(params, final, extraMods) : ss3Key(params, final, extraMods);
    return {i + 1, key};
}

// s starts with a byte of 0x80 or more.
Parsed parseUtf8(std::string_view s) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = at(0);
    std::size_t need;
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        cp = lead & 0x07;
    } else {
        return {1, 0};  // stray continuation byte, raw C1 byte or invalid lead
    }
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= s.size()) return incomplete;
        if ((at(i) & 0xC0) != 0x80) return {i, 0};
        cp = (cp << 6) | (at(i) & 0x3F);
    }
    const bool valid = (need == 2) || (need == 3 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ||
                       (need == 4 && cp >= 0x10000 && cp <= 0x10FFFF);
    if (!valid || cp <= 0x9F) return {need, 0};  // overlong, surrogate, or C1 control
    const int b = unicodeToCp437(cp);
    return {need, b > 0 ? static_cast<KeyCode>(b) : KeyCode{0}};
}

Parsed parseEscape(std::string_view s) {
    if (s.size() < 2) return incomplete;
    const auto c = static_cast<std::uint8_t>(s[1]);
    if (c == '[' && s.size() >= 3 && s[2] == 'M') {
        // X10 mouse report: button, column and row, each plus 32.
        if (s.size() < 6) return incomplete;
        const auto at = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(s[i])) - 32; };
        MouseEvent m;
        if (at(4) < 1 || at(5) < 1 || !mouseFromButtons(at(3), false, m)) return {6, 0};
        m.column = at(4);
        m.row = at(5);
        return mouseParsed(6, m);
    }
    if (c == '[' || c == 'O') {
        Parsed p = parseSequence(s.substr(1), 0);
        if (p.length == 0) return incomplete;
        ++p.length;
        return p;
    }
    if (c == esc) {
        // Esc Esc [ ... is Alt with a key (urxvt and screen style); otherwise
        // the first Esc is a key of its own.
        if (s.size() < 3) return incomplete;
        if (s[2] == '[' || s[2] == 'O') {
            const Parsed p = parseSequence(s.substr(2), Alt);
            return p.length == 0 ? incomplete : Parsed{p.length + 2, p.key, p.overlong};
        }
        return {1, Key::Esc};
    }
    if (c == '\t') return {2, Key::ShiftTab};  // the Linux console's Shift+Tab
    if (c < 0x80) return {2, characterKey(c, Alt)};
    const Parsed p = parseUtf8(s.substr(1));
    if (p.length == 0) return incomplete;
    if (p.key == 0) return {1, Key::Esc};
    return {p.length + 1, 0};  // Alt with a character the PC has no code for
}

Parsed parseAt(std::string_view s) {
    const auto b = static_cast<std::uint8_t>(s[0]);
    if (b == 0x1B) return parseEscape(s);
    if (b >= 0x80) return parseUtf8(s);
    return {1, plainByte(b)};
}

// What an incomplete prefix means once no more bytes came in time.
Parsed settle(std::string_view s) {
    if (s[0] != esc) return {s.size(), 0};  // a broken-off UTF-8 character
    if (s.size() == 1 || s[1] == esc) return {1, Key::Esc};
    if (s.size() == 2) return {2, characterKey(static_cast<std::uint8_t>(s[1]), Alt)};  // Alt+O, Alt+[
    return {s.size(), 0};                                                               // a stalled sequence
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs) {
    if (bytes.empty()) return;
    pending_.append(bytes);
    lastArrival_ = nowMs;
    run(false);
}

void KeyDecoder::expire(std::int64_t nowMs) {
    if (!pending_.empty() && nowMs - lastArrival_ >= escapeDelayMs_) run(true);
}

int KeyDecoder::msUntilExpiry(std::int64_t nowMs) const {
    if (pending_.empty()) return -1;
    const std::int64_t left = escapeDelayMs_ - (nowMs - lastArrival_);
    return left < 0 ? 0 : static_cast<int>(left);
}

Input KeyDecoder::popInput() {
    if (inputs_.empty()) return Input::ofKey(Key::Esc);
    const Input in = inputs_.front();
    inputs_.pop_front();
    return in;
}

void KeyDecoder::clear() {
    inputs_.clear();
    pending_.clear();
    discarding_ = false;
}

void KeyDecoder::run(bool timeUp) {
    std::size_t pos = 0;
    const std::string_view all(pending_);
    while (pos < all.size()) {
        if (discarding_) {
            const auto b = static_cast<std::uint8_t>(all[pos]);
            if (isParameter(b) || isIntermediate(b)) {
                ++pos;
                continue;
            }
            discarding_ = false;
            if (isFinal(b)) ++pos;
            continue;
        }
        Parsed p = parseAt(all.substr(pos));
        if (p.length == 0) {
            if (!timeUp) break;
            p = settle(all.substr(pos));
        }
        if (p.isMouse)
            inputs_.push_back(Input::ofMouse(p.mouse));
        else if (p.key != 0)
            inputs_.push_back(Input::ofKey(p.key));
        if (p.overlong) discarding_ = true;
        pos += p.length;
    }
    pending_.erase(0, pos);
}

int escapeDelayFromSetting(const char* value) {
    if (!value || !*value) return KeyDecoder::defaultEscapeDelayMs;
    char* end = nullptr;
    const long v = std::strtol(value, &end, 10);
    if (*end != '\0' || v < 0 || v > 10000) return KeyDecoder::defaultEscapeDelayMs;
    return static_cast<int>(v);
}
