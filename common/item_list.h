#pragma once
#include <memory>
#include <vector>

#include "common/screen.h"
#include "common/text_utils.h"

struct Runtime;

// An item a list can hold and show.
class ListItem {
public:
    virtual ~ListItem() = default;
    virtual ShortString itemText() const = 0;
    virtual std::unique_ptr<ListItem> clone() const = 0;
};

// The suite's one container: copies of items of one type, with a list-box view.
class ItemList {
public:
    explicit ItemList(int delta);   // init
    virtual ~ItemList() = default;  // done

    // A copy of item at the end; an item of another type than the first is a
    // program error.
    virtual void append(const ListItem& item);
    virtual ListItem* at(int i);  // 1-based; nil outside
    virtual bool isEmpty() const { return nextFree < 2; }
    virtual int count() const { return nextFree - 1; }

    int delta;
    int capacity = 0;
    int nextFree = 1;
    int top = 0, bottom = 0, selected = 0;
    Palette highlightColour = Palette::MenuText, normalColour = Palette::MenuText;

private:
    std::vector<std::unique_ptr<ListItem>> items_;
};

// Shows the list in the current window; Enter gives the chosen item, Esc nil.
ListItem* runListBox(Runtime& rt, ItemList& list, Palette normalColour, Palette highlightColour);
