/*
 * Runs a vertical menu: it draws the items centred, highlights one, and turns keys and mouse
 * events into moves of the highlight or a choice. Each run has its own MenuRun, which keeps the
 * highlighted item, the attributes under the highlight and the state of the mouse press. Both
 * act() forms return a value once the form is to end, and the loop then returns the highlighted
 * item, so whatever ends the form must move the highlight first.
 */
#include "common/menu_form.h"

#include <algorithm>
#include <optional>

#include "common/help_viewer.h"
#include "common/keyboard_clock.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace {

class MenuRun {
public:
    MenuRun(Runtime& rt, const MenuForm& form) : rt_(rt), form_(form) {
        // The list ends at the first empty text. Bounding it by the size of enabled as well keeps
        // every item number a valid bit index.
        const int most = std::min(static_cast<int>(form.items.size()), static_cast<int>(form.enabled.size()));
        while (count_ < most && !form.items[count_].empty()) ++count_;
        int widest = 0;
        for (int i = 0; i < count_; ++i) widest = std::max(widest, encodedWidth(form.items[i]));
        int width = form.inWindow ? areaWidth(rt) : 80;
        // Items share one left edge, set by the widest: in 80 columns a widest item of 16 gives
        // column 32. An item wider than the area starts at column 1.
        column_ = std::max(1, (width - widest) / 2);
    }

    int count() const { return count_; }

    void draw() {
        for (int i = 0; i < count_; ++i) writeEncoded(rt_, column_, rowOf(i), form_.items[i], origin());
        // clamp needs an upper bound of at least 0, so draw() must not be called on an empty menu.
        // The initial item is taken even if it is disabled.
        highlighted_ = std::clamp(form_.initial, 0, count_ - 1);
        highlight();
    }

    int highlighted() const { return highlighted_; }

    // The chosen item once the key ends the form.
    std::optional<int> act(KeyCode key) {
        switch (key) {
        case Key::F1:
            showHelp(rt_, form_.helpContextOf ? form_.helpContextOf(highlighted_) : form_.helpBase + highlighted_);
            return std::nullopt;
        case Key::Up:
        case Key::ShiftTab: step(-1); return std::nullopt;
        case Key::Down:
        case Key::Tab:
        case ' ': step(1); return std::nullopt;
        case Key::Enter: return choose(highlighted_);
        // The move is what makes Esc give 0, since run() returns the highlight and not this value.
        case Key::Esc: moveTo(0); return 0;
        default:
            if (key >= '0' && key <= '9') return choose(key - '0');
            return std::nullopt;
        }
    }

    // A press or a drag highlights the item under the mouse; the release on
    // it chooses it. The wheel moves the highlight as Up and Down do.
    std::optional<int> act(const MouseEvent& m) {
        using A = MouseEvent::Action;
        // The wheel comes before the button test, so it works whatever button the event carries.
        if (m.action == A::wheelUp || m.action == A::wheelDown) {
            step(m.action == A::wheelUp ? -1 : 1);
            return std::nullopt;
        }
        if (m.button != MouseEvent::Button::left && m.action != A::release) return std::nullopt;
        const int item = itemAt(m.column, m.row);
        if (m.action == A::release) {
            // The press must have been seen here and the last press or drag must have been on this
            // same item; a release alone chooses nothing.
            const bool chosen = down_ && item >= 0 && item == pressed_;
            down_ = false;
            return chosen ? choose(item) : std::nullopt;
        }
        if (m.action == A::press || down_) {
            down_ = true;
            // Off the items this becomes -1, so a release there chooses nothing, while the
            // highlight stays on the last item touched.
            pressed_ = item;
            if (item >= 0) moveTo(item);
        }
        return std::nullopt;
    }

private:
    int rowOf(int i) const { return form_.firstRow + form_.rowStep * i; }
    Origin origin() const { return form_.inWindow ? Origin::Window : Origin::Screen; }

    // The item drawn on the screen cell, when it can be chosen; -1 otherwise.
    int itemAt(int screenColumn, int screenRow) const {
        // Turns screen cells into window cells counted from 1: with the window's left edge at 11,
        // screen column 22 is column 12.
        const int col = form_.inWindow ? screenColumn - rt_.display.left + 1 : screenColumn;
        const int row = form_.inWindow ? screenRow - rt_.display.top + 1 : screenRow;
        for (int i = 0; i < count_; ++i) {
            if (row != rowOf(i) || col < column_ || col >= column_ + encodedWidth(form_.items[i])) continue;
            return i == 0 || form_.enabled[static_cast<std::size_t>(i)] ? i : -1;
        }
        return -1;
    }

    std::optional<int> choose(int item) {
        // Item 0 can be chosen even when disabled; others must exist and be enabled.
        if (item != 0 && (item >= count_ || !form_.enabled[static_cast<std::size_t>(item)])) return std::nullopt;
        moveTo(item);
        return item;
    }

    void step(int direction) {
        for (int k = 1; k < count_; ++k) {
            // The remainder of a negative number is negative in C++, hence the added count: Up
            // from item 0 of 4 gives -1, then 3. As k stays below the count, the search ends
            // before it returns to the start, and with nothing else enabled the highlight stays.
            int j = ((highlighted_ + direction * k) % count_ + count_) % count_;
            if (form_.enabled[static_cast<std::size_t>(j)]) {
                moveTo(j);
                return;
            }
        }
    }

    void moveTo(int item) {
        if (item == highlighted_) return;
        // Must come before the change, because it finds the row through highlighted_.
        unhighlight();
        highlighted_ = item;
        highlight();
    }

    void highlight() {
        int row = rowOf(highlighted_);
        int width = encodedWidth(form_.items[highlighted_]);
        // Saved cell by cell before the colouring, so an item with several colours gets each of
        // them back.
        savedAttributes_.clear();
        for (int c = 0; c < width; ++c) savedAttributes_.push_back(attributeAt(rt_, column_ + c, row, origin()));
        if (width > 0) setAreaColour(rt_, Palette::MenuHighlight, column_, row, column_ + width - 1, row, origin());
    }

    // The item gets back the attributes it had before it was highlighted.
    void unhighlight() {
        int row = rowOf(highlighted_);
        for (std::size_t c = 0; c < savedAttributes_.size(); ++c)
            setCellAttribute(rt_, savedAttributes_[c], column_ + static_cast<int>(c), row, origin());
    }

    Runtime& rt_;
    const MenuForm& form_;
    int count_ = 0;
    int column_ = 1;
    int highlighted_ = 0;
    bool down_ = false;  // the left button is held
    int pressed_ = -1;   // the item under it then
    std::vector<std::uint8_t> savedAttributes_;
};

}  // namespace

int MenuForm::run(Runtime& rt) const {
    const int entryShape = rt.display.cursorShape;
    setCursorShape(rt, 0);
    MenuRun menu(rt, *this);
    if (menu.count() == 0) {
        setCursorShape(rt, entryShape);
        return 0;
    }
    menu.draw();
    for (;;) {
        Input in = Input::ofKey(Key::Enter);
        if (rt.batchMode)
            waitHundredths(rt, 100);
        else
            in = readInput(rt);
        std::optional<int> chosen = in.isMouse ? menu.act(in.mouse) : menu.act(in.key);
        // Batch mode leaves after one pass even when Enter is refused because the initial item is
        // disabled; otherwise it would wait again and again.
        if (chosen || rt.batchMode) break;
    }
    setCursorShape(rt, entryShape);
    return menu.highlighted();
}
