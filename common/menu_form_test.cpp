/*
 * Runs a small menu with scripted keys and mouse events and checks the chosen item, the input left
 * unread, and the text, colours and cursor on the screen. The tests start from the same four items
 * and vary the initial item, the enabled ones and the placing. Input is queued before run(), which
 * reads it back, and shots holds the screen as it stood at each read, so shots[0] is the menu as
 * first drawn.
 */
#include "common/menu_form.h"

#include <gtest/gtest.h>

#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_runtime.h"

namespace {

MenuForm fourItems(int initial, const std::vector<int>& enabled) {
    MenuForm m;
    m.firstRow = 5;
    m.rowStep = 2;
    m.initial = initial;
    for (int i : enabled) m.enabled.set(static_cast<std::size_t>(i));
    // The empty text at the end closes the list, so the menu has four items, numbered 0 to 3.
    m.items = {" 0. Back", " 1. Convert file", " 2. Show file", " 3. Options", ""};
    m.helpBase = 30;
    m.inWindow = false;
    return m;
}

class MenuFormTest : public SnapshotRuntimeTest {
protected:
    MenuFormTest() { initScreen(rt); }
};

TEST_F(MenuFormTest, KeysChooseItems) {
    // keysLeft tells a choice made at once from one that needed Enter: after the digit 3 the x is
    // still queued. In the case where only items 1 to 3 are enabled, 0 still works, because item 0
    // needs no enabling.
    struct {
        const char* what;
        int initial;
        std::vector<int> enabled;
        std::vector<KeyCode> keys;
        int result;
        std::size_t keysLeft;
    } cases[] = {
        {"Esc on any item gives 0", 2, {0, 1, 2, 3}, {Key::Esc}, 0, 0},
        {"a digit chooses at once", 1, {0, 1, 2, 3}, {'3', 'x'}, 3, 1},
        {"a digit beyond the items does nothing", 1, {0, 1, 2, 3}, {'7', Key::Enter}, 1, 0},
        {"Enter on item 0 gives 0", 0, {0, 1, 2, 3}, {Key::Enter}, 0, 0},
        {"0 gives 0 from any item", 3, {1, 2, 3}, {'0'}, 0, 0},
        {"Enter takes the highlighted item", 0, {0, 1, 2, 3}, {Key::Down, Key::Down, Key::Enter}, 2, 0},
        {"Down skips disabled items", 0, {0, 2}, {Key::Down, Key::Enter}, 2, 0},
        {"Down wraps to item 0", 0, {0, 2}, {Key::Down, Key::Down, Key::Enter}, 0, 0},
        {"Up wraps to the last item", 0, {0, 1, 2, 3}, {Key::Up, Key::Enter}, 3, 0},
        {"Tab and space move down", 0, {0, 1, 2, 3}, {Key::Tab, ' ', Key::Enter}, 2, 0},
        {"Shift+Tab moves up", 2, {0, 1, 2, 3}, {Key::ShiftTab, Key::Enter}, 1, 0},
        {"a disabled item's digit does nothing", 0, {0, 2}, {'1', '3', '2'}, 2, 0},
        {"nothing else enabled: the highlight stays", 1, {1}, {Key::Down, Key::Up, Key::Enter}, 1, 0},
        {"other keys do nothing", 1, {0, 1, 2, 3}, {'x', Key::F10, Key::Enter}, 1, 0},
    };
    // One keyboard serves all the cases, so keys left over are drained at the end of each round
    // and cannot reach the next menu.
    for (const auto& c : cases) {
        MenuForm m = fourItems(c.initial, c.enabled);
        keys.add(c.keys);
        EXPECT_EQ(m.run(rt), c.result) << c.what;
        EXPECT_EQ(keys.remaining(), c.keysLeft) << c.what;
        while (keys.remaining() > 0) keys.nextKey();
    }
}

using A = MouseEvent::Action;
MouseEvent at(A a, int col, int row, MouseEvent::Button b = MouseEvent::Button::left) { return {a, b, col, row, 0}; }

// Items on rows 5, 7, 9, 11 from column 32; the widest is 16 columns.
TEST_F(MenuFormTest, TheMouseChoosesItems) {
    // Each item answers only within its own text: item 2 has 13 columns, 32 to 44, so a click at
    // 46 misses it, while 47 is still inside the 16 columns of item 1. Where the mouse chooses
    // nothing, the Enter that follows reports where the highlight stands. With item 2 disabled,
    // two wheel steps up go from 1 to 0 and then round to 3.
    struct {
        const char* what;
        std::vector<int> enabled;
        std::vector<MouseEvent> mouse;
        std::vector<KeyCode> keys;  // after the mouse
        int result;
    } cases[] = {
        {"a click chooses", {0, 1, 2, 3}, {at(A::press, 33, 9), at(A::release, 33, 9)}, {}, 2},
        {"on the last column of the widest item", {0, 1, 2, 3}, {at(A::press, 47, 7), at(A::release, 47, 7)}, {}, 1},
        {"beside the item's text: nothing",
         {0, 1, 2, 3},
         {at(A::press, 46, 9), at(A::release, 46, 9)},
         {Key::Enter},
         1},
        {"on a disabled item: nothing", {1, 2}, {at(A::press, 33, 11), at(A::release, 33, 11)}, {Key::Enter}, 1},
        {"between the rows: nothing", {0, 1, 2, 3}, {at(A::press, 33, 8), at(A::release, 33, 8)}, {Key::Enter}, 1},
        {"dragged to another item, released there",
         {0, 1, 2, 3},
         {at(A::press, 33, 5), at(A::drag, 33, 8), at(A::drag, 33, 11), at(A::release, 33, 11)},
         {},
         3},
        {"released off the items: the highlight stays where it was dragged",
         {0, 1, 2, 3},
         {at(A::press, 33, 7), at(A::drag, 33, 9), at(A::release, 33, 20)},
         {Key::Enter},
         2},
        {"a release without its press: nothing", {0, 1, 2, 3}, {at(A::release, 33, 11)}, {Key::Enter}, 1},
        {"the right button: nothing",
         {0, 1, 2, 3},
         {at(A::press, 33, 9, MouseEvent::Button::right), at(A::release, 33, 9, MouseEvent::Button::right)},
         {Key::Enter},
         1},
        {"the wheel moves the highlight",
         {0, 1, 2, 3},
         {at(A::wheelDown, 1, 1), at(A::wheelDown, 1, 1)},
         {Key::Enter},
         3},
        {"the wheel skips disabled items", {0, 1, 3}, {at(A::wheelUp, 1, 1), at(A::wheelUp, 1, 1)}, {Key::Enter}, 3},
    };
    for (const auto& c : cases) {
        // The menu starts on item 1, so a result of 1 after Enter means that the mouse moved
        // nothing.
        MenuForm m = fourItems(1, c.enabled);
        for (const MouseEvent& e : c.mouse) keys.addMouse(e);
        keys.add(c.keys);
        EXPECT_EQ(m.run(rt), c.result) << c.what;
        // A menu that ended too early would leave its later events or the Enter in the queue.
        EXPECT_EQ(keys.remaining(), 0u) << c.what;
        while (keys.remaining() > 0) keys.nextInput();
    }
}

TEST_F(MenuFormTest, DrawsCentredAndMovesTheHighlight) {
    MenuForm m = fourItems(0, {0, 1, 2, 3});
    // The two leading bytes set the colour and take no column, so the item is still 13 wide and
    // the centring does not change.
    m.items[2] = "\x01\x0C 2. Show file";  // an item in a colour of its own
    keys.add({Key::Down, Key::Down, Key::Enter});
    setCursorShape(rt, 1);
    m.run(rt);

    // The widest item has 16 columns: (80 - 16) div 2 = 32.
    const MemoryScreen& start = keys.shots[0];
    // Column 32 is position 31 of the row string.
    EXPECT_EQ(start.rowBytes(5).substr(31, 16), " 0. Back        ");
    EXPECT_EQ(start.rowBytes(7).substr(31, 16), " 1. Convert file");
    EXPECT_EQ(start.rowBytes(9).substr(31, 13), " 2. Show file");
    EXPECT_EQ(start.rowBytes(11).substr(31, 11), " 3. Options");
    // The menu hides the cursor with shape 0; the shape 1 set before the run must be back at the
    // end.
    EXPECT_EQ(start.cursorShape(), 0);
    const std::uint8_t high = colourOf(rt, Palette::MenuHighlight);
    EXPECT_EQ(start.cell(32, 5).attr, high);
    // The highlight covers just the item's own 8 columns, 32 to 39, and not the width of the
    // widest item.
    EXPECT_EQ(start.cell(39, 5).attr, high);
    EXPECT_NE(start.cell(40, 5).attr, high);

    // Taken when Enter was read, after both Downs had moved the highlight to item 2.
    const MemoryScreen& onTwo = keys.shots[2];
    EXPECT_EQ(onTwo.cell(32, 9).attr, high);
    EXPECT_EQ(onTwo.cell(44, 9).attr, high);
    EXPECT_NE(onTwo.cell(45, 9).attr, high);
    EXPECT_NE(onTwo.cell(32, 7).attr, high);
    // Item 0 got its own colour back.
    EXPECT_EQ(tp.screen.cell(32, 5).attr, start.cell(32, 7).attr);
    // The chosen item keeps its highlight after the menu has ended.
    EXPECT_EQ(tp.screen.cell(32, 9).attr, high);
    EXPECT_EQ(tp.screen.cursorShape(), 1);
}

TEST_F(MenuFormTest, RestoresAnItemsOwnColour) {
    // Starting on the coloured item makes the first highlight save that colour; moving down must
    // put it back rather than the plain menu colour.
    MenuForm m = fourItems(2, {0, 1, 2, 3});
    m.items[2] = "\x01\x0C 2. Show file";
    keys.add({Key::Down, Key::Enter});
    m.run(rt);
    EXPECT_EQ(tp.screen.cell(32, 9).attr, colourOf(rt, Palette::Spare12));
    EXPECT_EQ(tp.screen.cell(32, 11).attr, colourOf(rt, Palette::MenuHighlight));
}

TEST_F(MenuFormTest, CentresInTheActiveWindow) {
    // The window covers screen columns 11 to 50 and starts at row 3, so it is 40 columns wide.
    Window* w = makeWindow(rt, 11, 3, 50, 20, Origin::Screen);
    activateWindow(rt, w);
    MenuForm m = fourItems(0, {0, 1, 2, 3});
    m.inWindow = true;
    m.firstRow = 2;
    // Screen row 8 is row 6 of the window, which is where item 2 stands: first row 2 plus two
    // steps of 2. Column 22 is column 12, the first of the text.
    keys.addMouse(at(A::press, 22, 8));
    keys.addMouse(at(A::release, 22, 8));
    EXPECT_EQ(m.run(rt), 2) << "clicked on the screen where the window shows item 2";
    // Width 40: column (40 - 16) div 2 = 12 of the window, 22 of the screen.
    EXPECT_EQ(tp.screen.rowBytes(4).substr(21, 8), " 0. Back");
}

TEST_F(MenuFormTest, F1ShowsTheHelpOfTheHighlightedItem) {
    rt.programName = "QVCONV";
    // The help context is helpBase plus the item, 30 + 1, so the text under #31 must appear.
    tp.writeFile("QVCONV.HLP", "#31\r\nConverting a file\r\n#32\r\n");
    MenuForm m = fourItems(1, {0, 1, 2, 3});
    // The x is read by the help and closes it; Enter then goes to the menu, which is still on item
    // 1.
    keys.add({Key::F1, 'x', Key::Enter});
    EXPECT_EQ(m.run(rt), 1);
    ASSERT_EQ(keys.shots.size(), 3u);
    // The second shot was taken as the x was read, while the help was on the screen.
    EXPECT_EQ(keys.shots[1].rowBytes(7).substr(18, 17), "Converting a file");
}

TEST_F(MenuFormTest, BatchTakesTheInitialItemAfterOneSecond) {
    rt.batchMode = true;
    for (int initial : {2, 0}) {
        MenuForm m = fourItems(initial, {0, 1, 2, 3});
        // This key would choose item 3 if the menu read it; it must still be queued after the run.
        keys.add('3');
        std::int32_t start = tp.clock.timeOfDay();
        EXPECT_EQ(m.run(rt), initial);
        EXPECT_GE(tp.clock.timeOfDay() - start, 100);
        EXPECT_LE(tp.clock.timeOfDay() - start, 110);
        EXPECT_EQ(keys.remaining(), 1u);
        EXPECT_EQ(tp.screen.rowBytes(5).substr(31, 8), " 0. Back");
        // Removes the unread key, so the next round again starts with one in the queue.
        keys.nextKey();
    }
}

}  // namespace
