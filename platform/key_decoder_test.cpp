/*
 * Checks the key decoder against tables that pair raw terminal bytes with the keys or mouse events
 * they must give, then checks timing and split reads. Each decoding test builds its own
 * KeyDecoder, feeds it bytes, calls expire and pops what came out, so no state passes from one
 * case to the next. Times are plain numbers handed to feed and expire, so hours of delay cost
 * nothing and results do not depend on the machine. The split-read tests decode the same bytes
 * whole and in pieces and demand equal results, with expire called only where a program would have
 * found its input empty.
 */
#include "platform/key_decoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Everything the bytes give once no more come.
// The keys decoded so far, mouse events left out as a reader of keys leaves them.
std::vector<KeyCode> drain(KeyDecoder& d) {
    // Loops on hasInput because popInput answers Esc on an empty queue, which could not be told
    // from a real Esc. The decoder's queue is empty afterwards, so a second call gives only newer
    // keys.
    std::vector<KeyCode> keys;
    while (d.hasInput()) {
        const Input in = d.popInput();
        if (!in.isMouse) keys.push_back(in.key);
    }
    return keys;
}

// The expire at 1000 is far past the default 40 ms, so a lone Esc or a half sequence at the end of
// the bytes is settled before the keys are taken. Without it a single "\x1b" would give an empty
// list.
std::vector<KeyCode> decode(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes, 0);
    d.expire(1000);
    return drain(d);
}

// An empty keys list means the bytes must be dropped without a trace. The bytes are a std::string
// because they may hold a NUL, which has to be built as std::string(1, '\0'): a plain literal
// would end at it.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<KeyCode> keys;
};

// Some literals are split, as "\x1b" "f", because a hex escape swallows every hex digit behind it:
// unsplit, f, b, 1 or 0 would become part of the escape. "\x1bx" needs no split, since x is no hex
// digit. In the modified keys the second number is 1 plus Shift 1, Alt 2, Ctrl 4: "\x1b[1;5C" has
// 5 = 1 + 4, Ctrl+Right, and 6 = 1 + 1 + 4 is Ctrl+Shift, which must give the same code as Ctrl
// alone.
const Case cases[] = {
    // Plain bytes
    {"Enter", "\r", {Key::Enter}},
    {"Ctrl+J is Ctrl+Enter", "\n", {Key::CtrlEnter}},
    {"Tab", "\t", {Key::Tab}},
    {"Backspace DEL", "\x7f", {Key::Backspace}},
    {"Backspace ^H", "\x08", {Key::Backspace}},
    {"Ctrl+C is a key", "\x03", {3}},
    {"Ctrl+Z is a key here", "\x1a", {26}},
    {"NUL as on a PC", std::string(1, '\0'), {-3}},
    {"text", "aZ 9~", {'a', 'Z', ' ', '9', '~'}},
    {"lone Esc", "\x1b", {Key::Esc}},
    // Cursor keys: normal and application mode
    {"Up", "\x1b[A", {Key::Up}},
    {"Down", "\x1b[B", {Key::Down}},
    {"Right", "\x1b[C", {Key::Right}},
    {"Left", "\x1b[D", {Key::Left}},
    {"Up DECCKM", "\x1bOA", {Key::Up}},
    {"Down DECCKM", "\x1bOB", {Key::Down}},
    {"Right DECCKM", "\x1bOC", {Key::Right}},
    {"Left DECCKM", "\x1bOD", {Key::Left}},
    // Home and End in every style
    {"Home xterm", "\x1b[H", {Key::Home}},
    {"Home DECCKM", "\x1bOH", {Key::Home}},
    {"Home tmux", "\x1b[1~", {Key::Home}},
    {"Home urxvt", "\x1b[7~", {Key::Home}},
    {"End xterm", "\x1b[F", {Key::End}},
    {"End DECCKM", "\x1bOF", {Key::End}},
    {"End tmux", "\x1b[4~", {Key::End}},
    {"End urxvt", "\x1b[8~", {Key::End}},
    {"PgUp", "\x1b[5~", {Key::PgUp}},
    {"PgDn", "\x1b[6~", {Key::PgDn}},
    {"Ins", "\x1b[2~", {Key::Ins}},
    {"Del", "\x1b[3~", {Key::Del}},
    {"Ins st", "\x1b[4h", {Key::Ins}},
    {"Del st", "\x1b[P", {Key::Del}},
    {"Shift+Tab", "\x1b[Z", {Key::ShiftTab}},
    {"Shift+Tab Linux console", "\x1b\t", {Key::ShiftTab}},
    // Function keys
    {"F1", "\x1bOP", {Key::F1}},
    {"F2", "\x1bOQ", {Key::F2}},
    {"F3", "\x1bOR", {Key::F3}},
    {"F4", "\x1bOS", {Key::F4}},
    {"F1 urxvt", "\x1b[11~", {Key::F1}},
    {"F4 urxvt", "\x1b[14~", {Key::F4}},
    {"F1 Linux console", "\x1b[[A", {Key::F1}},
    {"F5 Linux console", "\x1b[[E", {Key::F5}},
    {"F5", "\x1b[15~", {Key::F5}},
    {"F6", "\x1b[17~", {Key::F6}},
    {"F7", "\x1b[18~", {Key::F7}},
    {"F8", "\x1b[19~", {Key::F8}},
    {"F9", "\x1b[20~", {Key::F9}},
    {"F10", "\x1b[21~", {Key::F10}},
    {"F11", "\x1b[23~", {-133}},
    {"F12", "\x1b[24~", {-134}},
    // Modified keys
    {"Ctrl+Right", "\x1b[1;5C", {Key::CtrlRight}},
    {"Ctrl+Left", "\x1b[1;5D", {Key::CtrlLeft}},
    {"Ctrl+Right urxvt", "\x1bOc", {Key::CtrlRight}},
    {"Ctrl+Left urxvt", "\x1bOd", {Key::CtrlLeft}},
    {"Ctrl+End", "\x1b[1;5F", {Key::CtrlEnd}},
    {"Ctrl+End urxvt", "\x1b[8^", {Key::CtrlEnd}},
    {"Ctrl+End st", "\x1b[J", {Key::CtrlEnd}},
    {"Ctrl+F10", "\x1b[21;5~", {Key::CtrlF10}},
    {"Ctrl+F10 urxvt", "\x1b[21^", {Key::CtrlF10}},
    {"Shift+F1", "\x1b[1;2P", {-84}},
    {"Ctrl+F1", "\x1b[1;5P", {-94}},
    {"Shift+F3", "\x1b[1;2R", {-86}},
    {"Shift+F10", "\x1b[21;2~", {-93}},
    {"Alt+F10", "\x1b[21;3~", {-113}},
    {"Shift+F1 Linux console", "\x1b[25~", {-84}},
    {"Shift+F8 Linux console", "\x1b[34~", {-91}},
    {"Ctrl+Home", "\x1b[1;5H", {-119}},
    {"Ctrl+PgUp", "\x1b[5;5~", {-132}},
    {"Ctrl+Del", "\x1b[3;5~", {-147}},
    {"Alt+Up", "\x1b[1;3A", {-152}},
    {"Alt+Up as Esc Esc", "\x1b\x1b[A", {-152}},
    // The report window's word keys
    {"Alt+Right", "\x1b[1;3C", {-157}},
    {"Alt+Left", "\x1b[1;3D", {-155}},
    {"Alt+Right urxvt and screen", "\x1b\x1b[C", {-157}},
    {"Alt+Left urxvt DECCKM", "\x1b\x1bOD", {-155}},
    {"Alt+F",
     "\x1b"
     "f",
     {-33}},
    {"Alt+B",
     "\x1b"
     "b",
     {-48}},
    {"Shift+Up is Up", "\x1b[1;2A", {Key::Up}},
    {"Shift+Up urxvt", "\x1b[a", {Key::Up}},
    {"Ctrl+Shift+Left is Ctrl+Left", "\x1b[1;6D", {Key::CtrlLeft}},
    // Ctrl+Enter and other keys in the extended encodings
    {"Ctrl+Enter modifyOtherKeys", "\x1b[27;5;13~", {Key::CtrlEnter}},
    {"Ctrl+Enter CSI u", "\x1b[13;5u", {Key::CtrlEnter}},
    {"Shift+Enter modifyOtherKeys", "\x1b[27;2;13~", {Key::Enter}},
    {"Ctrl+Tab modifyOtherKeys", "\x1b[27;5;9~", {-148}},
    {"Esc CSI u", "\x1b[27u", {Key::Esc}},
    // Keypad in application mode
    {"keypad digits", "\x1bOp\x1bOq\x1bOy", {'0', '1', '9'}},
    {"keypad Enter", "\x1bOM", {Key::Enter}},
    {"keypad operators", "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn", {'+', '-', '*', '/', '.'}},
    // Alt with characters
    {"Alt+x", "\x1bx", {Key::altLetter('x')}},
    {"Alt+X", "\x1bX", {-45}},
    {"Alt+Q", "\x1bq", {-16}},
    {"Alt+M", "\x1bm", {-50}},
    {"Alt+1",
     "\x1b"
     "1",
     {-120}},
    {"Alt+0",
     "\x1b"
     "0",
     {-129}},
    {"Alt+Enter", "\x1b\r", {-28}},
    {"Alt+Backspace", "\x1b\x7f", {-14}},
    {"Alt+O waited out", "\x1bO", {-24}},
    {"Esc Esc", "\x1b\x1b", {Key::Esc, Key::Esc}},
    {"Alt with a shifted symbol has no code", "\x1b!", {}},
    // Keys next to each other in one read
    {"keys in a row", "a\x1b[Ab\x1bOPc\r", {'a', Key::Up, 'b', Key::F1, 'c', Key::Enter}},
    // Dropped: unknown sequences, replies, C1 controls
    {"focus in", "\x1b[I", {}},
    {"cursor report", "\x1b[12;40R", {}},
    {"private reply", "\x1b[?1;2c", {}},
    {"SGR mouse", "\x1b[<0;10;5M", {}},
    {"intermediate", "\x1b[1 q", {}},
    {"unknown tilde", "\x1b[99~", {}},
    {"unknown between keys", "a\x1b[200~b", {'a', 'b'}},
    {"raw C1 CSI",
     "\x9b"
     "A",
     {'A'}},
    {"UTF-8 C1 CSI (xterm Alt+Esc)", "\xc2\x9b", {}},
    {"broken sequence keeps the control byte", "\x1b[1\r", {Key::Enter}},
    // UTF-8
    {"e acute", "\xc3\xa9", {0x82}},
    {"box corner", "\xe2\x95\x94", {0xC9}},
    {"smiley", "\xe2\x98\xba", {0x01}},
    {"sharp s", "\xc3\x9f", {0xE1}},
    {"no code page 437 byte (o slash, xterm's Alt+x)", "\xc3\xb8", {}},
    {"emoji", "\xf0\x9f\x98\x80", {}},
    {"overlong slash", "\xc0\xaf", {}},
    {"surrogate", "\xed\xa0\x80", {}},
    {"stray continuation byte", "\x80z", {'z'}},
    {"lead byte without continuation", "\xc3z", {'z'}},
    {"cut-off character at the end", "\xe2\x95", {}},
    {"Esc before a UTF-8 character", "\x1b\xc3\xa9", {}},
};

// EXPECT_EQ rather than ASSERT_EQ lets the remaining rows run after a failure, and the row's label
// tells which one failed.
TEST(KeyDecoder, DecodesTheKeysOfEveryTerminal) {
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

// Mouse reports: what each gives, keys and mouse events in their order.
using A = MouseEvent::Action;
using B = MouseEvent::Button;
// Columns and rows count from 1, as in the reports themselves; mods is a bit set of the MouseEvent
// flags, 0 for no modifier.
Input mouse(A a, B b, int col, int row, std::uint8_t mods = 0) { return Input::ofMouse({a, b, col, row, mods}); }

// Unlike decode, it keeps the mouse events, so a row can check their order among the keys around
// them.
std::vector<Input> decodeInput(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes, 0);
    d.expire(1000);
    std::vector<Input> out;
    while (d.hasInput()) out.push_back(d.popInput());
    return out;
}

struct MouseCase {
    const char* what;
    std::string bytes;
    std::vector<Input> inputs;
};

// In the SGR form the first number holds the button in its low bits, plus 4 for Shift, 8 for Alt,
// 16 for Ctrl, 32 for motion and 64 for the wheel: 28 = 4 + 8 + 16 is the left button with all
// three modifiers, 35 = 32 + 3 is motion with no button. The final M is a press, m a release. X10
// bytes have 32 added: in " *%" they are 32, 42 and 37, so button 0, column 10, row 5. An X10
// release does not say which button, hence B::none.
const MouseCase mouseCases[] = {
    {"left press", "\x1b[<0;10;5M", {mouse(A::press, B::left, 10, 5)}},
    {"left release", "\x1b[<0;10;5m", {mouse(A::release, B::left, 10, 5)}},
    {"right press", "\x1b[<2;1;1M", {mouse(A::press, B::right, 1, 1)}},
    {"middle release", "\x1b[<1;80;25m", {mouse(A::release, B::middle, 80, 25)}},
    {"drag with the left button", "\x1b[<32;11;6M", {mouse(A::drag, B::left, 11, 6)}},
    {"wheel up", "\x1b[<64;40;12M", {mouse(A::wheelUp, B::none, 40, 12)}},
    {"wheel down", "\x1b[<65;40;12M", {mouse(A::wheelDown, B::none, 40, 12)}},
    {"Shift Alt Ctrl",
     "\x1b[<28;3;4M",
     {mouse(A::press, B::left, 3, 4, MouseEvent::shift | MouseEvent::alt | MouseEvent::ctrl)}},
    {"beyond column 223", "\x1b[<0;300;2M", {mouse(A::press, B::left, 300, 2)}},
    {"between keys", "a\x1b[<0;2;3Mb", {Input::ofKey('a'), mouse(A::press, B::left, 2, 3), Input::ofKey('b')}},
    {"X10 press", "\x1b[M *%", {mouse(A::press, B::left, 10, 5)}},
    {"X10 release", "\x1b[M#*%", {mouse(A::release, B::none, 10, 5)}},
    {"X10 drag", "\x1b[M@*%", {mouse(A::drag, B::left, 10, 5)}},
    {"X10 wheel down", "\x1b[Ma!!", {mouse(A::wheelDown, B::none, 1, 1)}},
    {"X10 bytes are no text", "\x1b[M *%q", {mouse(A::press, B::left, 10, 5), Input::ofKey('q')}},
    // Dropped, and nothing of them becomes a key
    {"horizontal wheel", "\x1b[<66;4;4M", {}},
    {"button 8", "\x1b[<128;4;4M", {}},
    {"motion without a button", "\x1b[<35;4;4M", {}},
    {"wheel released", "\x1b[<64;4;4m", {}},
    {"column 0", "\x1b[<0;0;4M", {}},
    {"row 0", "\x1b[<0;4;0M", {}},
    {"two numbers", "\x1b[<0;4M", {}},
    {"four numbers", "\x1b[<0;4;4;4M", {}},
    {"empty number", "\x1b[<;4;4M", {}},
    {"sub-parameter", "\x1b[<0:1;4;4M", {}},
    {"other final", "\x1b[<0;4;4X", {}},
    {"huge number", "\x1b[<0;99999999999;4M", {}},
    {"urxvt form (not asked for)", "\x1b[32;4;4M", {}},
    {"with Alt", "\x1b\x1b[<0;4;4M", {}},
    {"X10 column 0", "\x1b[M  %", {}},
    {"cut off", "\x1b[<0;4;", {}},
    {"X10 cut off", "\x1b[M *", {}},
    {"garbage then a key", "\x1b[<0;;M\x1b[<<M\x1b[<0;1;1;M\r", {Input::ofKey(Key::Enter)}},
};

TEST(KeyDecoder, MouseReports) {
    for (const MouseCase& c : mouseCases) EXPECT_EQ(decodeInput(c.bytes), c.inputs) << c.what;
}

TEST(KeyDecoder, MouseReportsCutAnywhereDecodeWhole) {
    const std::string all = "\x1b[<0;10;5M\x1b[<32;11;6M\x1b[M *%\x1b[<0;12;7m";
    const std::vector<Input> expected = decodeInput(all);
    // The expected list comes from the decoder itself, so the comparison below would also hold if
    // both sides gave nothing. The fixed count rules that out.
    ASSERT_EQ(expected.size(), 4u);
    // Running up to and including all.size() covers an empty first piece and an empty second one;
    // substr accepts a start equal to the length.
    for (std::size_t cut = 0; cut <= all.size(); ++cut) {
        KeyDecoder d(40);
        d.feed(all.substr(0, cut), 0);
        // 5000 ms is far beyond the 40 ms time-out, yet the held half must survive, because no
        // expire comes between the two feeds. A cut just after "\x1b[M" is the hard one: the three
        // bytes that follow must still be taken as coordinates, not as typed text.
        d.feed(all.substr(cut), 5000);
        d.expire(6000);
        std::vector<Input> got;
        while (d.hasInput()) got.push_back(d.popInput());
        EXPECT_EQ(got, expected) << "cut at " << cut;
    }
}

// The limit is inclusive: an Esc that came at 1000 is still held at 1039, after 39 ms, and settled
// at 1040, after exactly 40.
TEST(KeyDecoder, LoneEscWaitsForItsTimeOut) {
    KeyDecoder d(40);
    d.feed("\x1b", 1000);
    d.expire(1039);
    EXPECT_FALSE(d.hasInput());
    // 1000 + 40 - 1030 = 10. The expire at 1039 that settled nothing has not restarted the wait
    // either.
    EXPECT_EQ(d.msUntilExpiry(1030), 10);
    d.expire(1040);
    EXPECT_EQ(drain(d), std::vector<KeyCode>{Key::Esc});
    EXPECT_EQ(d.msUntilExpiry(1040), -1);
}

TEST(KeyDecoder, EscThenALetterInTimeIsAltElseTwoKeys) {
    KeyDecoder quick(40);
    quick.feed("\x1b", 0);
    // 39 ms is one short of the time-out, so the Esc stays held and the x joins it as Alt+x.
    quick.expire(39);
    quick.feed("x", 39);
    EXPECT_EQ(drain(quick), std::vector<KeyCode>{Key::altLetter('x')});

    // What separates the two keys is the call to expire, not the clock: without it the x fed at 40
    // would still join the Esc.
    KeyDecoder slow(40);
    slow.feed("\x1b", 0);
    slow.expire(40);  // looked: nothing more had come
    slow.feed("x", 40);
    EXPECT_EQ(drain(slow), (std::vector<KeyCode>{Key::Esc, 'x'}));
}

// Keys whose bytes a busy program may find cut anywhere, with a long time
// between its reads. A lone Esc is left out: followed at once by another
// key it is Alt with that key, as on every terminal.
struct Typed {
    std::string bytes;
    // 0 marks bytes that must give no key, here the mouse report. It cannot clash with a real key,
    // as the decoder never yields 0.
    KeyCode key;
};
// Each row must be complete in itself, since the rows are also decoded alone. The plain "~" and
// "[" are there because they also occur inside sequences: a decoder that lost its place at a cut
// would attach them to a neighbour.
const std::vector<Typed> burst = {
    {"\x1b[5~", Key::PgUp},
    {"\x1b[B", Key::Down},
    {"~", '~'},
    {"\x1bOP", Key::F1},
    {"\x1b[1;5F", Key::CtrlEnd},
    {"\xc3\xa9", 0x82},
    {"\r", Key::Enter},
    {"\x1bx", Key::altLetter('x')},
    {"\x1b[21;2~", -93},
    {"\x1b[[A", Key::F1},
    {"[", '['},
    {"\x1b[6~", Key::PgDn},
    {"\x1b\x1b[A", -152},
    {"\x1b[27;5;13~", Key::CtrlEnter},
    {"\x1b[<0;3;4M", 0},
    {"q", 'q'},
};

// Joins the rows into one burst and decodes it row by row, cut once at every place, and byte by
// byte; each way must give the same keys.
TEST(KeyDecoder, KeysCutAnywhereAndReadLateDecodeAsSentOneByOne) {
    std::string all;
    std::vector<KeyCode> expected;
    for (const Typed& t : burst) {
        all += t.bytes;
        if (t.key != 0) expected.push_back(t.key);
        // Checks the row alone first, so that a failure further down points to the cutting and not
        // to the row.
        EXPECT_EQ(decode(t.bytes), t.key ? std::vector<KeyCode>{t.key} : std::vector<KeyCode>{}) << t.bytes;
    }
    // Each key alone, looked at long after it came: as in one burst.
    {
        KeyDecoder d(40);
        std::int64_t now = 0;
        for (const Typed& t : burst) {
            d.feed(t.bytes, now);
            // The clock moves before expire, so every look comes 1000 ms after the bytes. A
            // complete key leaves nothing held, and the late look must add nothing.
            now += 1000;
            d.expire(now);
        }
        EXPECT_EQ(drain(d), expected);
    }
    // One cut at every place. The second piece comes 1 ms to 10 s later:
    // no read in between found the input empty, or one did within the
    // time-out.
    for (std::size_t cut = 0; cut <= all.size(); ++cut) {
        for (const std::int64_t late : {1, 39, 100, 10000}) {
            for (const bool lookedBetween : {false, true}) {
                // A look at 40 ms or later rightly ends a held sequence, so it cannot match the
                // burst: cut after the first Esc and looked at after 100 ms, "\x1b[5~" becomes Esc
                // and the text "[5~".
                if (lookedBetween && late >= 40) continue;
                KeyDecoder d(40);
                d.feed(all.substr(0, cut), 0);
                // No time has passed since the bytes came, so this look must leave a half sequence
                // held.
                d.expire(0);
                if (lookedBetween) d.expire(late);
                d.feed(all.substr(cut), late);
                d.expire(late);
                EXPECT_EQ(drain(d), expected) << "cut at " << cut << ", " << late << " ms later";
                // Shows that nothing was still waiting: a left-over Esc would come out as a key
                // now.
                d.expire(late + 40);
                EXPECT_FALSE(d.hasInput());
            }
        }
    }
    // Every byte a read of its own, each a second after the one before.
    KeyDecoder d(40);
    // No expire is needed, neither between the bytes nor at the end, because the last row, "q", is
    // complete as soon as it arrives.
    for (std::size_t i = 0; i < all.size(); ++i) d.feed(all.substr(i, 1), static_cast<std::int64_t>(i) * 1000);
    EXPECT_EQ(drain(d), expected);
}

TEST(KeyDecoder, ManyPagesOfKeysInReadsOfAFullBuffer) {
    std::string all;
    for (int i = 0; i < 3000; ++i) all += "\x1b[6~";
    for (int i = 0; i < 3000; ++i) all += "\x1b[5~";
    KeyDecoder d(40);
    std::int64_t now = 0;
    // substr shortens the last piece: 6000 keys of 4 bytes are 24000 bytes, five reads of 4096 and
    // one of 3520.
    for (std::size_t at = 0; at < all.size(); at += 4096, now += 100) {
        d.feed(all.substr(at, 4096), now);  // an Esc may end one read, its "[6~" the next
        d.expire(now);
    }
    const std::vector<KeyCode> keys = drain(d);
    // Must stop the test on failure, because begin() + 3000 below is undefined for a shorter list.
    // Counting each half separately checks the order too, not just the totals.
    ASSERT_EQ(keys.size(), 6000u);
    EXPECT_EQ(std::count(keys.begin(), keys.begin() + 3000, Key::PgDn), 3000);
    EXPECT_EQ(std::count(keys.begin() + 3000, keys.end(), Key::PgUp), 3000);
}

// Had it come in time, the C would have completed Ctrl+Right. After the look at 100 the half
// sequence is gone without giving any key, not even Esc, and the C is a letter.
TEST(KeyDecoder, StalledSequenceIsDroppedAndTheNextKeyIsNotEaten) {
    KeyDecoder d(40);
    d.feed("\x1b[1;5", 0);
    d.expire(100);
    EXPECT_FALSE(d.hasInput());
    d.feed("C", 200);
    EXPECT_EQ(drain(d), std::vector<KeyCode>{'C'});
}

// The dropping has to last from one feed to the next: the digits come in the first, the semicolons
// and the final A in the second. The A is swallowed as the end of the sequence, and only the x
// after it is a key.
TEST(KeyDecoder, EndlessParametersAreDroppedUpToTheFinalByte) {
    KeyDecoder d;
    d.feed("\x1b[" + std::string(1000, '1'), 0);
    d.feed(std::string(1000, ';') + "A", 1);
    d.feed("x", 2);
    EXPECT_EQ(drain(d), std::vector<KeyCode>{'x'});
}

// Both kinds of state must go: the decoded a and b, and the held "\x1b[1", which would otherwise
// take the A as its final byte.
TEST(KeyDecoder, ClearForgetsKeysAndHalfSequences) {
    KeyDecoder d;
    d.feed("ab\x1b[1", 0);
    d.clear();
    d.feed("A", 1);
    EXPECT_EQ(drain(d), std::vector<KeyCode>{'A'});
}

// 0 is a valid delay and not the same as a missing setting. Values outside 0 to 10000 give the
// default and are not moved to the nearest limit: "99999" gives 40, not 10000.
TEST(KeyDecoder, EscapeDelaySetting) {
    EXPECT_EQ(escapeDelayFromSetting(nullptr), KeyDecoder::defaultEscapeDelayMs);
    EXPECT_EQ(escapeDelayFromSetting("25"), 25);
    EXPECT_EQ(escapeDelayFromSetting("0"), 0);
    EXPECT_EQ(escapeDelayFromSetting("fast"), KeyDecoder::defaultEscapeDelayMs);
    EXPECT_EQ(escapeDelayFromSetting("-5"), KeyDecoder::defaultEscapeDelayMs);
    EXPECT_EQ(escapeDelayFromSetting("99999"), KeyDecoder::defaultEscapeDelayMs);
}

}  // namespace
