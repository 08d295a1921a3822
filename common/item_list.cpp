#include "common/item_list.h"

#include <algorithm>
#include <typeinfo>

#include "common/keyboard_clock.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/startup.h"

namespace {

constexpr int errorItemTypeMismatch = 210;
constexpr int pageLines = 10;

}  // namespace

ItemList::ItemList(int growBy) : delta(growBy) {}

void ItemList::append(const ListItem& item) {
    if (!items_.empty()) {
        const ListItem& firstItem = *items_.front();
        if (typeid(item) != typeid(firstItem)) programError(errorItemTypeMismatch);
    }
    if (count() >= capacity) {
        capacity += std::max(1, delta);
        items_.reserve(static_cast<std::size_t>(capacity));
    }
    items_.push_back(item.clone());
    ++nextFree;
}

ListItem* ItemList::first() { return goTo(1); }

ListItem* ItemList::last() { return goTo(count()); }

ListItem* ItemList::next() { return goTo(current + 1); }

ListItem* ItemList::prev() { return goTo(current - 1); }

ListItem* ItemList::currentItem() { return at(current); }

ListItem* ItemList::at(int i) {
    if (i <= 0 || i >= nextFree) return nullptr;
    return items_[static_cast<std::size_t>(i - 1)].get();
}

ListItem* ItemList::goTo(int i) {
    ListItem* item = at(i);
    if (item) current = i;
    return item;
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
        case '2':
            down();
            return;
        case Key::Up:
        case '8':
            up();
            return;
        case Key::PgDn:
        case '3':
            for (int i = 0; i < pageLines; ++i) down();
            return;
        case Key::PgUp:
        case '9':
            for (int i = 0; i < pageLines; ++i) up();
            return;
        default:
            return;
        }
    }

private:
    int rowOf(int index) const { return index - list_.top + 1; }

    void drawLine(int index) {
        if (ListItem* item = list_.at(index))
            writeAt(rt_, 1, rowOf(index), item->itemText(), list_.normalColour, true);
    }

    void colourLine(int index, int colour) {
        if (!list_.at(index)) return;
        int r = rowOf(index);
        setAreaColour(rt_, colour, 1, r, areaWidth(rt_), r, true);
    }

    void redraw() {
        clearOutputArea(rt_);
        for (int i = list_.top; i <= list_.bottom; ++i) drawLine(i);
        colourLine(list_.selected, list_.highlightColour);
    }

    void down() {
        if (list_.selected >= list_.count()) return;
        colourLine(list_.selected, list_.normalColour);
        ++list_.selected;
        if (list_.selected > list_.bottom) {
            ++list_.top;
            ++list_.bottom;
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
};

}  // namespace

ListItem* runListBox(Runtime& rt, ItemList& list, int normalColour, int highlightColour) {
    list.normalColour = normalColour;
    list.highlightColour = highlightColour;
    ListBox box(rt, list);
    KeyCode key = Key::Home;
    while (key != Key::Enter && key != Key::Esc) {
        box.act(key);
        key = readKey(rt);
    }
    return key == Key::Enter ? list.at(list.selected) : nullptr;
}
