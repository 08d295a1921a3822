/*
 * Keeps a list of items of one type and lets the user pick one in a window by key or mouse.
 * ItemList stores clones and hands them out by numbers from 1. runListBox reads the input and
 * passes it to a ListBox, which moves the selection and repaints just the lines concerned. The
 * position lives in the list itself: top and bottom are the numbers of the first and last line in
 * view, selected is the highlighted one. The first Home sets all three, so it has to come before
 * any other input.
 */
#include "common/item_list.h"

#include <algorithm>
#include <typeinfo>

#include "common/keyboard_clock.h"
#include "common/program_error.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace {

constexpr int errorItemTypeMismatch = 210;
constexpr int pageLines = 10;
constexpr int wheelLines = 3;

}  // namespace

ItemList::ItemList(int growBy) : delta(growBy) {}

void ItemList::append(const ListItem& item) {
    if (!items_.empty()) {
        const ListItem& firstItem = *items_.front();
        // Compares the dynamic types, with the first item setting the type for the list.
        if (typeid(item) != typeid(firstItem)) programError(errorItemTypeMismatch);
    }
    if (count() >= capacity) {
        // The max keeps the list growing when delta is 0 or less. With delta 5, a full list of 10
        // gets room for 15.
        capacity += std::max(1, delta);
        items_.reserve(static_cast<std::size_t>(capacity));
    }
    items_.push_back(item.clone());
    ++nextFree;
}

// Valid numbers run from 1 to nextFree - 1; others give nullptr. The list keeps the ownership of
// the item.
ListItem* ItemList::at(int i) {
    if (i <= 0 || i >= nextFree) return nullptr;
    return items_[static_cast<std::size_t>(i - 1)].get();
}

namespace {

class ListBox {
public:
    ListBox(Runtime& rt, ItemList& list) : rt_(rt), list_(list) {}

    void act(KeyCode key) {
        switch (key) {
        case Key::Home:
        case '7':
            list_.top = 1;
            list_.selected = 1;
            list_.bottom = std::min(list_.count(), areaHeight(rt_));
            redraw();
            return;
        case Key::End:
        case '1': {
            int oldBottom = list_.bottom;
            list_.bottom = list_.count();
            list_.top += list_.count() - oldBottom;
            list_.selected = list_.bottom;
            redraw();
            return;
        }
        case Key::Down:
        case '2': down(); return;
        case Key::Up:
        case '8': up(); return;
        case Key::PgDn:
        case '3':
            // Ten single steps, so the selection stops by itself at the last item.
            for (int i = 0; i < pageLines; ++i) down();
            return;
        case Key::PgUp:
        case '9':
            for (int i = 0; i < pageLines; ++i) up();
            return;
        default: return;
        }
    }

    // A press or a drag selects the line under the mouse; the release on it
    // chooses it (true). The wheel moves the selection three lines.
    bool act(const MouseEvent& m) {
        using A = MouseEvent::Action;
        if (m.action == A::wheelUp || m.action == A::wheelDown) {
            for (int i = 0; i < wheelLines; ++i) m.action == A::wheelUp ? up() : down();
            return false;
        }
        if (m.button != MouseEvent::Button::left && m.action != A::release) return false;
        const int index = indexAt(m.column, m.row);
        if (m.action == A::release) {
            // The release must fall on the item last pressed or dragged over. Dragging off the
            // items sets pressed_ to 0, so letting go there chooses nothing.
            const bool chosen = down_ && index > 0 && index == pressed_;
            down_ = false;
            return chosen;
        }
        if (m.action == A::press || down_) {
            down_ = true;
            pressed_ = index;
            if (index > 0) select(index);
        }
        return false;
    }

private:
    int rowOf(int index) const { return index - list_.top + 1; }

    // The item shown on the screen cell; 0 for none.
    int indexAt(int screenColumn, int screenRow) const {
        const int col = screenColumn - rt_.display.left + 1;
        const int row = screenRow - rt_.display.top + 1;
        if (col < 1 || col > areaWidth(rt_) || row < 1 || row > areaHeight(rt_)) return 0;
        const int index = list_.top + row - 1;
        // Rows below the last item are empty: with 4 items, a click on row 6 gives 0.
        return index <= std::min(list_.bottom, list_.count()) ? index : 0;
    }

    // Does not scroll, so index must be a line in view, as those from indexAt are.
    void select(int index) {
        if (index == list_.selected) return;
        colourLine(list_.selected, list_.normalColour);
        list_.selected = index;
        colourLine(list_.selected, list_.highlightColour);
    }

    void drawLine(int index) {
        if (ListItem* item = list_.at(index))
            writeAt(rt_, 1, rowOf(index), item->itemText(), list_.normalColour, Origin::Window);
    }

    void colourLine(int index, Palette colour) {
        if (!list_.at(index)) return;
        int r = rowOf(index);
        setAreaColour(rt_, colour, 1, r, areaWidth(rt_), r, Origin::Window);
    }

    void redraw() {
        clearOutputArea(rt_);
        for (int i = list_.top; i <= list_.bottom; ++i) drawLine(i);
        colourLine(list_.selected, list_.highlightColour);
    }

    void down() {
        if (list_.selected >= list_.count()) return;
        // Must come before top changes, because rowOf counts from top and would then name another
        // row.
        colourLine(list_.selected, list_.normalColour);
        ++list_.selected;
        if (list_.selected > list_.bottom) {
            ++list_.top;
            ++list_.bottom;
            // The scroll frees the bottom row, and the new line is drawn into it.
            scrollWindow(rt_, -1);
            drawLine(list_.bottom);
        }
        colourLine(list_.selected, list_.highlightColour);
    }

    void up() {
        if (list_.selected <= 1) return;
        colourLine(list_.selected, list_.normalColour);
        --list_.selected;
        if (list_.selected < list_.top) {
            --list_.top;
            --list_.bottom;
            scrollWindow(rt_, 1);
            drawLine(list_.top);
        }
        colourLine(list_.selected, list_.highlightColour);
    }

    Runtime& rt_;
    ItemList& list_;
    bool down_ = false;  // the left button is held
    int pressed_ = 0;    // the item under it then
};

}  // namespace

ListItem* runListBox(Runtime& rt, ItemList& list, Palette normalColour, Palette highlightColour) {
    // Stored before Home, whose redraw already uses both colours.
    list.normalColour = normalColour;
    list.highlightColour = highlightColour;
    ListBox box(rt, list);
    box.act(Key::Home);
    for (;;) {
        const Input in = readInput(rt);
        if (in.isMouse) {
            if (box.act(in.mouse)) return list.at(list.selected);
        } else if (in.key == Key::Enter) {
            return list.at(list.selected);
        } else if (in.key == Key::Esc) {
            return nullptr;
        } else {
            box.act(in.key);
        }
    }
}
