/*
 * Lets the user edit a text in a one-line field that scrolls sideways when the text is longer than
 * the field. Both public functions build a FieldEditor, whose constructor already draws the field,
 * and then either pause briefly or run its edit loop and finish. Editing works on a copy; the
 * caller's text is replaced after finish, and only if the ending key counts as accepting. The
 * cursor shape found at the start is put back on both paths.
 */
#include "common/line_editor.h"

#include <algorithm>
#include <functional>

#include "common/keyboard_clock.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace {

constexpr char fieldFill = '_';
constexpr unsigned char lineFeedGlyph = 0x19;

// One editing session over a field; the two calling forms differ only in how
// a key ends editing and when the text is stored back.
class FieldEditor {
public:
    // The cursor shape is saved in the initializer list, before start changes it. The allowed set
    // is kept by reference and must outlive the editor; the caller's text is copied, so start can
    // restore it later.
    FieldEditor(Runtime& rt, int col, int row, const CharSet& allowed, int width, int maxLength,
                const ShortString& callerText, Palette editColour, Palette finalColour, Origin origin)
        : rt_(rt), col_(col), row_(row), allowed_(allowed), requestedWidth_(width), maxLength_(maxLength),
          callerText_(callerText), editColour_(editColour), finalColour_(finalColour), origin_(origin),
          entryShape_(rt.display.cursorShape) {
        start();
    }

    // Takes the place of both edit and finish: the field stays as start drew it, and no text is
    // handed back.
    void waitInsteadOfEditing() {
        waitHundredths(rt_, 100);
        setCursorShape(rt_, entryShape_);
    }

    // Edits until ends(key); returns that key.
    KeyCode edit(const std::function<bool(KeyCode)>& ends) {
        for (;;) {
            show();
            placeCursor(rt_, screenCol_, row_, origin_);
            KeyCode key = readKey(rt_);
            // Asked before act, so a key that ends editing has no editing effect, even one such as
            // End that would otherwise move the cursor.
            if (ends(key)) return key;
            act(key);
        }
    }

    // Draws the finished field; the value to store back.
    ShortString finish() {
        setCursorShape(rt_, 1);
        // Clears the field first, since the finished text may be shorter; it is then drawn from
        // its first character even if the view had been scrolled.
        fillField(col_, Palette::WorkArea);
        writeAt(rt_, col_, row_, cutTo(work_, width_), finalColour_, origin_);
        // A character typed over the down arrow is what the user meant.
        const bool lineFeed = lineFeedTaken_ && work_.size() == 1 &&
                              static_cast<unsigned char>(work_[0]) == lineFeedGlyph;
        setCursorShape(rt_, entryShape_);
        // The arrow is just how a line feed looks in the field; the caller gets the real
        // character.
        return lineFeed ? ShortString(1, '\n') : work_;
    }

private:
    int length() const { return static_cast<int>(work_.size()); }

    // Runs at construction and again for CtrlF10, which thereby drops the changes, returns to the
    // start and leaves insert mode.
    void start() {
        // The field is no wider than the longest text it may take, and a negative width becomes 0.
        width_ = std::max(0, std::min(requestedWidth_, maxLength_));
        screenCol_ = col_;
        pos_ = 1;
        first_ = 1;
        placeCursor(rt_, col_, row_, origin_);
        work_ = callerText_;
        insertMode_ = false;
        lineFeedTaken_ = false;
        setCursorShape(rt_, 1);
        fillField(col_, editColour_);
        writeAt(rt_, col_, row_, cutTo(work_, width_), editColour_, origin_);
    }

    // Underscores from fromCol to the field's last cell.
    void fillField(int fromCol, Palette colour) {
        int lastCol = col_ + width_ - 1;
        // With no cells left to fill, as when the visible text covers the field, nothing is drawn.
        if (width_ < 1 || fromCol > lastCol) return;
        fillArea(rt_, fieldFill, colour, fromCol, row_, lastCol, row_, origin_);
    }

    void show() {
        // With the cursor behind the last character the view can begin past the end of the text,
        // which gives an empty part.
        ShortString visible = first_ <= length() ? work_.substr(first_ - 1, width_) : ShortString();
        writeAt(rt_, col_, row_, visible, editColour_, origin_);
        // Also after a deletion in a scrolled field, where the old last
        // character would otherwise stay on the screen.
        fillField(col_ + static_cast<int>(visible.size()), editColour_);
    }

    // Keeps pos_ equal to first_ + (screenCol_ - col_). In a field of width 5 at column 10, a step
    // from position 5 leaves the cursor in column 14 and moves first_ to 2, so pos_ is 6. Changing
    // one of the three alone would edit another character than the one under the cursor.
    void moveRight() {
        ++pos_;
        if (screenCol_ < col_ + width_ - 1)
            ++screenCol_;
        else
            ++first_;
    }

    // Callers make sure that pos_ is above 1, so first_ does not drop below 1 when the view
    // scrolls back.
    void moveLeft() {
        --pos_;
        if (screenCol_ > col_)
            --screenCol_;
        else
            --first_;
    }

    void act(KeyCode key) {
        switch (key) {
        case Key::CtrlEnd:
            // Erases from the cursor to the end; the cursor is then just behind the text, where
            // typing appends.
            if (pos_ <= length()) work_.erase(pos_ - 1);
            return;
        case Key::CtrlF10: start(); return;
        case Key::Del:
            if (pos_ <= length()) work_.erase(pos_ - 1, 1);
            return;
        case Key::Ins:
            insertMode_ = !insertMode_;
            setCursorShape(rt_, insertMode_ ? 2 : 1);
            return;
        case Key::End:
            // On a full text the cursor goes onto the last character, not behind it. With 8 of 10
            // characters and width 5, the position is 9 and the view starts at 5.
            pos_ = std::max(1, std::min(length() + 1, maxLength_));
            screenCol_ = std::min(pos_ + col_ - 1, col_ + width_ - 1);
            first_ = std::max(1, pos_ - width_ + 1);
            return;
        case Key::Right:
            // The cursor may go one place behind the text, but no further.
            if (pos_ <= length()) moveRight();
            return;
        case Key::Left:
            if (pos_ > 1) moveLeft();
            return;
        case Key::Home:
            screenCol_ = col_;
            pos_ = 1;
            first_ = 1;
            return;
        case Key::ShiftTab:
            // Ten single steps, so the scrolling rules of moveLeft apply and the start of the text
            // stops it.
            for (int i = 0; i < 10 && pos_ > 1; ++i) moveLeft();
            return;
        case Key::Tab:
            for (int i = 0; i < 10 && pos_ <= length(); ++i) moveRight();
            return;
        case Key::Backspace:
            if (pos_ >= 2) {
                // The step comes first, so the erase hits the character that stood before the
                // cursor: from position 3 it removes the second one.
                moveLeft();
                work_.erase(pos_ - 1, 1);
            }
            return;
        case Key::CtrlEnter:
            // A line feed can be entered just in a one-character field whose allowed set holds
            // code 10.
            if (maxLength_ == 1 && allowed_[10]) {
                lineFeedTaken_ = true;
                work_ = ShortString(1, static_cast<char>(lineFeedGlyph));
            }
            return;
        default:
            // Special keys are negative and stop at the range check, which also keeps the index
            // into the set valid.
            if (key >= 1 && key <= 255 && allowed_[key]) type(static_cast<char>(key));
            return;
        }
    }

    void type(char c) {
        if (insertMode_) {
            // Editing does not lengthen a text beyond the maximum, so this happens when the
            // caller's text was already too long.
            if (length() > maxLength_) {
                beep(rt_);
            } else if (length() < maxLength_) {
                work_.insert(work_.begin() + (pos_ - 1), c);
                // The cursor moves on with the character it was on before the insertion.
                moveRight();
            } else if (pos_ == maxLength_) {
                work_[pos_ - 1] = c;
            }
            return;
        }
        if (pos_ <= length()) {
            work_[pos_ - 1] = c;
            // On the last permitted position the cursor stays, so further typing replaces the same
            // character.
            if (pos_ < maxLength_) moveRight();
        } else if (length() < maxLength_) {
            work_.push_back(c);
            if (pos_ < maxLength_) moveRight();
        } else {
            beep(rt_);
        }
    }

    Runtime& rt_;
    const int col_, row_;
    const CharSet& allowed_;
    const int requestedWidth_, maxLength_;
    const ShortString callerText_;
    const Palette editColour_, finalColour_;
    const Origin origin_;
    const int entryShape_;

    int width_ = 0;
    ShortString work_;
    int pos_ = 1, screenCol_ = 1, first_ = 1;
    bool insertMode_ = false;
    bool lineFeedTaken_ = false;
};

}  // namespace

// Indexes outside the set are left out silently.
IndexSet indexSetOf(std::initializer_list<int> indexes) {
    IndexSet s;
    for (int i : indexes)
        if (i >= 0 && i < static_cast<int>(s.size())) s.set(static_cast<std::size_t>(i));
    return s;
}

// Keys from 0 up are looked up as characters, negative ones by their scan code with the sign
// removed: -60 asks for scan code 60. Values beyond 255 belong to neither set.
bool keyInSets(KeyCode k, const CharSet& charSet, const CharSet& scanSet) {
    if (k >= 0) return k < 256 && charSet[k];
    int scan = -static_cast<int>(k);
    return scan < 256 && scanSet[scan];
}

KeyCode editField(Runtime& rt, int col, int row, const CharSet& allowedChars, int width, int maxLength,
                  const CharSet& terminatorChars, const CharSet& terminatorScanCodes, ShortString& text,
                  Palette editColour, Palette finalColour, Origin origin) {
    FieldEditor editor(rt, col, row, allowedChars, width, maxLength, text, editColour, finalColour, origin);
    // Without an ending key the edit loop could not stop, so this case is treated like batch mode:
    // a pause, then Enter with the text unchanged.
    if (rt.batchMode || (terminatorChars.none() && terminatorScanCodes.none())) {
        editor.waitInsteadOfEditing();
        return Key::Enter;
    }
    KeyCode key = editor.edit([&](KeyCode k) { return keyInSets(k, terminatorChars, terminatorScanCodes); });
    ShortString result = editor.finish();
    // Esc leaves the caller's text alone even when it is listed as an ending key.
    if (key != Key::Esc) text = result;
    return key;
}

// Differs from editField in that the sets decide what is stored: a key in acceptIndexes stores the
// text, Esc included.
int editFieldByIndex(Runtime& rt, int col, int row, const CharSet& allowedChars, int width, int maxLength,
                     const IndexSet& acceptIndexes, const IndexSet& cancelIndexes, ShortString& text,
                     Palette editColour, Palette finalColour, Origin origin) {
    FieldEditor editor(rt, col, row, allowedChars, width, maxLength, text, editColour, finalColour, origin);
    if (rt.batchMode || (acceptIndexes.none() && cancelIndexes.none())) {
        editor.waitInsteadOfEditing();
        // 0 is the index of Enter in editKeys, so the caller sees the field as accepted unchanged.
        return 0;
    }
    KeyCode key = editor.edit([&](KeyCode k) {
        // Letters and other keys outside the table give 23; with that index in one of the sets,
        // typing a letter would end the editing.
        int i = editKeyIndex(k);
        return acceptIndexes[i] || cancelIndexes[i];
    });
    int index = editKeyIndex(key);
    ShortString result = editor.finish();
    // An index present in both sets counts as accepting.
    if (acceptIndexes[index]) text = result;
    return index;
}
