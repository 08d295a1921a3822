#pragma once
#include <cstdint>

// A key as the programs see it: characters 1-255 as themselves, keys without
// a character as the negated PC scan code, 0 for Alt pressed and released alone.
using KeyCode = std::int16_t;

namespace Key {
constexpr KeyCode AltAlone = 0;
constexpr KeyCode Backspace = 8;
constexpr KeyCode Tab = 9;
constexpr KeyCode CtrlEnter = 10;
constexpr KeyCode Enter = 13;
constexpr KeyCode Esc = 27;
constexpr KeyCode ShiftTab = -15;
constexpr KeyCode F1 = -59;
constexpr KeyCode F2 = -60;
constexpr KeyCode F3 = -61;
constexpr KeyCode F4 = -62;
constexpr KeyCode F5 = -63;
constexpr KeyCode F6 = -64;
constexpr KeyCode F7 = -65;
constexpr KeyCode F8 = -66;
constexpr KeyCode F9 = -67;
constexpr KeyCode F10 = -68;
constexpr KeyCode Home = -71;
constexpr KeyCode Up = -72;
constexpr KeyCode PgUp = -73;
constexpr KeyCode Left = -75;
constexpr KeyCode Right = -77;
constexpr KeyCode End = -79;
constexpr KeyCode Down = -80;
constexpr KeyCode PgDn = -81;
constexpr KeyCode Ins = -82;
constexpr KeyCode Del = -83;
constexpr KeyCode CtrlF10 = -103;
constexpr KeyCode CtrlLeft = -115;
constexpr KeyCode CtrlRight = -116;
constexpr KeyCode CtrlEnd = -117;

// Alt+letter is the negated scan code of the letter's key.
KeyCode altLetter(char letter);  // 'A'..'Z' or 'a'..'z'; 0 for anything else
}  // namespace Key

// What the mouse did, as the terminal reports it. Column and row are cells
// of the screen, 1-based, as absolute screen coordinates.
struct MouseEvent {
    enum class Action : std::uint8_t { press, release, drag, wheelUp, wheelDown };
    enum class Button : std::uint8_t { left, middle, right, none };
    enum Modifier : std::uint8_t { shift = 1, alt = 2, ctrl = 4 };

    Action action = Action::press;
    Button button = Button::left;
    int column = 1;
    int row = 1;
    std::uint8_t modifiers = 0;

    bool operator==(const MouseEvent&) const = default;
};

// One thing from the keyboard: a key, or a mouse event. Only the places that
// take the mouse ask for these; everything else reads keys alone and never
// sees a mouse event.
struct Input {
    KeyCode key = 0;
    bool isMouse = false;
    MouseEvent mouse{};

    static Input ofKey(KeyCode k) { return Input{k, false, {}}; }
    static Input ofMouse(const MouseEvent& m) { return Input{0, true, m}; }
    bool operator==(const Input&) const = default;
};
