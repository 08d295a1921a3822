/*
 * Checks the container directly, then the list box through scripted input. The plain tests append
 * small items and look at count, capacity and copies. The list-box tests draw on the fake screen
 * set up by the fixture: they open a window, fill a list and queue keys or mouse events before
 * runListBox is called, because that call reads the queue until an item is chosen or the box is
 * left. What it returns, the view fields of the list and the screen cells are then compared.
 */
#include "common/item_list.h"

#include <gtest/gtest.h>

#include "common/program_error.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_runtime.h"

namespace {

// The text is public so that a test can alter an object after it was appended and see whether the
// list's copy follows.
class Word : public ListItem {
public:
    explicit Word(ShortString t = "") : text(std::move(t)) {}
    ShortString text;
    ShortString itemText() const override { return text; }
    std::unique_ptr<ListItem> clone() const override { return std::make_unique<Word>(*this); }
};

// Behaves like Word and differs in its dynamic type alone, which is what append has to notice.
class OtherWord : public Word {
public:
    using Word::Word;
    // Without this override the inherited clone would make a plain Word, and the copy would lose
    // its type.
    std::unique_ptr<ListItem> clone() const override { return std::make_unique<OtherWord>(*this); }
};

// The cast relies on the lists here holding Word items. Nil becomes a text of its own, so a
// missing item shows up as a failed comparison and not as a crash.
ShortString textOf(ListItem* item) { return item ? static_cast<Word*>(item)->text : "<nil>"; }

// The number in the text is the 1-based position, so a chosen text tells directly which entry was
// taken.
void fill(ItemList& list, int n) {
    for (int i = 1; i <= n; ++i) list.append(Word("item " + std::to_string(i)));
}

TEST(ItemListTest, KeepsCopiesInOrder) {
    // With a delta of 2 the third item no longer fits in two places, hence the capacity of 4
    // expected below for a count of 3.
    ItemList list(2);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.at(1), nullptr);
    Word w("one");
    list.append(w);
    // One object is changed and appended again; a list that kept references to it would show
    // "changed" at all three places.
    w.text = "two";
    list.append(w);
    w.text = "three";
    list.append(w);
    w.text = "changed";

    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.capacity, 4);
    EXPECT_EQ(textOf(list.at(1)), "one");
    // 0 and 4 lie just outside the valid positions 1..3.
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_EQ(list.at(4), nullptr);
    EXPECT_EQ(textOf(list.at(2)), "two");
    EXPECT_EQ(textOf(list.at(3)), "three");
}

TEST(ItemListTest, AnItemOfAnotherTypeIsAProgramError) {
    ItemList list(10);
    list.append(Word("a"));
    EXPECT_THROW(list.append(OtherWord("b")), ProgramError);
    // The refused item must leave no trace, so the count is still that of the first append.
    EXPECT_EQ(list.count(), 1);
}

class ListBoxTest : public RuntimeTest {
protected:
    ListBoxTest() { initScreen(rt); }

    // A window of the given height at rows 3.. and columns 5..24.
    Window* openWindow(int height) {
        // The arguments are left, top, right and bottom on the screen: height 5 gives rows 3..7,
        // and the width is 20 columns.
        Window* w = makeWindow(rt, 5, 3, 24, 2 + height, Origin::Screen);
        activateWindow(rt, w);
        return w;
    }
    // Window row 1 is screen row 3. The substring starts at offset 4 because offsets count from 0
    // and the window begins in column 5.
    std::string line(int windowRow) const { return tp.screen.rowBytes(2 + windowRow).substr(4, 20); }
    // Looks at the first and the last column of the row, so a bar that covers just the item's text
    // does not pass.
    bool highlighted(int windowRow) {
        return tp.screen.cell(5, 2 + windowRow).attr == colourOf(rt, Palette::ChooserHighlight) &&
               tp.screen.cell(24, 2 + windowRow).attr == colourOf(rt, Palette::ChooserHighlight);
    }
};

TEST_F(ListBoxTest, ShortListEndAndPaging) {
    openWindow(20);
    ItemList list(50);
    fill(list, 3);
    // Digits act like the keys on a numeric pad: '1','8' is End then Up, from item 3 to item 2,
    // and '3','7','2' is PgDn, Home, Down. 'x' and F1 move nothing, so the Down after them reaches
    // item 2.
    struct {
        std::vector<KeyCode> keys;
        const char* chosen;
    } cases[] = {
        {{Key::Enter}, "item 1"},
        {{Key::End, Key::Enter}, "item 3"},
        {{Key::End, Key::Down, Key::Down, Key::Enter}, "item 3"},
        {{Key::End, Key::PgUp, Key::Enter}, "item 1"},
        {{Key::PgDn, Key::Enter}, "item 3"},
        {{Key::Down, Key::Up, Key::Up, Key::Enter}, "item 1"},
        {{'1', '8', Key::Enter}, "item 2"},
        {{'3', '7', '2', Key::Enter}, "item 2"},
        {{'2', '9', Key::Enter}, "item 1"},
        {{'x', Key::F1, Key::Down, Key::Enter}, "item 2"},
    };
    for (const auto& c : cases) {
        // Each script ends with Enter, which ends the run and leaves no key over for the next
        // case.
        tp.keys.add(c.keys);
        EXPECT_EQ(textOf(runListBox(rt, list, Palette::ChooserLine, Palette::ChooserHighlight)), c.chosen);
    }
}

TEST_F(ListBoxTest, EscGivesNil) {
    openWindow(5);
    ItemList list(50);
    fill(list, 3);
    // Down first puts the selection on a real item, so the nil comes from Esc and not from a
    // missing selection.
    tp.press({Key::Down, Key::Esc});
    EXPECT_EQ(runListBox(rt, list, Palette::ChooserLine, Palette::ChooserHighlight), nullptr);
}

TEST_F(ListBoxTest, DrawsAndHighlights) {
    openWindow(5);
    ItemList list(50);
    fill(list, 3);
    tp.press({Key::Down, Key::Enter});
    runListBox(rt, list, Palette::ChooserLine, Palette::ChooserHighlight);
    EXPECT_EQ(line(1), "item 1              ");
    EXPECT_EQ(line(2), "item 2              ");
    EXPECT_EQ(line(3), "item 3              ");
    // Row 1 was highlighted at the start; leaving it must have put the normal colour back.
    EXPECT_FALSE(highlighted(1));
    EXPECT_TRUE(highlighted(2));
    EXPECT_EQ(tp.screen.cell(5, 3).attr, colourOf(rt, Palette::ChooserLine));
}

TEST_F(ListBoxTest, LongListScrollsByOneLine) {
    openWindow(5);
    ItemList list(50);
    fill(list, 30);
    // Four Downs reach item 5 on the last line. The fifth moves the view by one, from 1..5 to
    // 2..6, and the selection stays on the last line.
    tp.press({Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Enter});
    EXPECT_EQ(textOf(runListBox(rt, list, Palette::ChooserLine, Palette::ChooserHighlight)), "item 6");
    EXPECT_EQ(list.top, 2);
    EXPECT_EQ(list.bottom, 6);
    EXPECT_EQ(line(1), "item 2              ");
    EXPECT_EQ(line(5), "item 6              ");
    EXPECT_TRUE(highlighted(5));
    EXPECT_FALSE(highlighted(4));
}

TEST_F(ListBoxTest, PagesAreTenLinesWhateverTheWindowHeight) {
    openWindow(5);
    ItemList list(50);
    fill(list, 30);
    // The selection goes 1, 11, 21 and back to 11, although the window shows five lines.
    tp.press({Key::PgDn, Key::PgDn, Key::PgUp, Key::Enter});
    EXPECT_EQ(textOf(runListBox(rt, list, Palette::ChooserLine, Palette::ChooserHighlight)), "item 11");
    // Up from 21 to 11 scrolled the view back so that 11 is on the first line.
    EXPECT_EQ(list.top, 11);
    EXPECT_EQ(line(1), "item 11             ");
    EXPECT_EQ(line(5), "item 15             ");
    EXPECT_TRUE(highlighted(1));
}

TEST_F(ListBoxTest, EndShowsTheLastLines) {
    openWindow(5);
    ItemList list(50);
    fill(list, 30);
    // End selects item 30 with 26..30 in view. Up then moves to 29 inside that view, so the lines
    // stay and the bar is on row 4.
    tp.press({Key::End, Key::Up, Key::Enter});
    EXPECT_EQ(textOf(runListBox(rt, list, Palette::ChooserLine, Palette::ChooserHighlight)), "item 29");
    EXPECT_EQ(line(1), "item 26             ");
    EXPECT_EQ(line(5), "item 30             ");
    EXPECT_TRUE(highlighted(4));
}

// Window rows 1..5 are screen rows 3..7, its columns 5..24.
TEST_F(ListBoxTest, TheMouseChoosesEntries) {
    using A = MouseEvent::Action;
    const auto at = [](A a, int col, int row) { return MouseEvent{a, MouseEvent::Button::left, col, row, 0}; };
    // A click is a press and a release on the same cell; the box needs both, as the drag cases
    // below show.
    const auto click = [&](int col, int row) {
        return std::vector<MouseEvent>{at(A::press, col, row), at(A::release, col, row)};
    };
    openWindow(5);
    // Positions are screen cells, so row 5 is window row 3 and gives item 3. Two turns of the
    // wheel bring item 3 to the first line, where row 3 hits it. Cases whose mouse events choose
    // nothing carry an Enter that ends the run with the selection left by them.
    struct {
        const char* what;
        int items;
        std::vector<MouseEvent> mouse;
        std::vector<KeyCode> keys;
        const char* chosen;
    } cases[] = {
        {"a click chooses", 30, click(6, 5), {}, "item 3"},
        {"on the window's last column", 30, click(24, 7), {}, "item 5"},
        {"beside the window: nothing", 30, click(25, 5), {Key::Enter}, "item 1"},
        {"below the entries: nothing", 3, click(6, 7), {Key::Enter}, "item 1"},
        {"the wheel scrolled the list first",
         30,
         {at(A::wheelDown, 6, 5), at(A::wheelDown, 6, 5), at(A::press, 6, 3), at(A::release, 6, 3)},
         {},
         "item 3"},
        {"dragged and released on another entry",
         30,
         {at(A::press, 6, 4), at(A::drag, 7, 6), at(A::release, 7, 6)},
         {},
         "item 4"},
        {"released elsewhere: the entry pressed stays selected",
         30,
         {at(A::press, 6, 4), at(A::release, 6, 12)},
         {Key::Enter},
         "item 2"},
        {"the wheel up stops at the first entry", 30, {at(A::wheelUp, 6, 4)}, {Key::Enter}, "item 1"},
    };
    for (const auto& c : cases) {
        // A fresh list for each case keeps the scrolling and selection of the one before out of
        // it.
        ItemList list(50);
        fill(list, c.items);
        // The mouse events are queued before the keys, so an Enter is reached only if the mouse
        // has not already ended the run.
        for (const MouseEvent& e : c.mouse) tp.keys.addMouse(e);
        tp.keys.add(c.keys);
        EXPECT_EQ(textOf(runListBox(rt, list, Palette::ChooserLine, Palette::ChooserHighlight)), c.chosen) << c.what;
        // Nothing may be left over: had a click beside the window chosen an entry, the Enter
        // behind it would still be here.
        EXPECT_EQ(tp.keys.remaining(), 0u) << c.what;
    }
}

TEST_F(ListBoxTest, AnEmptyListGivesNil) {
    openWindow(5);
    ItemList list(10);
    // There is no entry to move to or to choose, so even Enter must not yield an item.
    tp.press({Key::Down, Key::End, Key::Enter});
    EXPECT_EQ(runListBox(rt, list, Palette::ChooserLine, Palette::ChooserHighlight), nullptr);
}

}  // namespace
