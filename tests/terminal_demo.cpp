// A small full-screen program for the terminal tests: the start-up of a
// program, a framed window with a title, a numbered menu and a yes/no
// question. Item 1 writes a line, item 2 writes another, item 0 (or Esc)
// asks whether to end.
#include <string>
#include <vector>

#include "common/keyboard_clock.h"
#include "common/menu_form.h"
#include "common/program_error.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/startup.h"
#include "platform/platform.h"

namespace {

constexpr int promptRow = 22;

TemplateEntry text(const ShortString& t) {
    TemplateEntry e;
    e.kind = TemplateEntry::Kind::Text;
    e.text = t;
    return e;
}

TemplateEntry repeat(int count) {
    TemplateEntry e;
    e.kind = TemplateEntry::Kind::Repeat;
    e.count = count;
    return e;
}

ScreenTemplate titleTemplate() {
    const ShortString c = colourCode(Palette::ScreenFrame);
    return {text(c + '\xC9' + repeated(78, '\xCD') + '\xBB'),
            text(c + '\xBA' + repeated(26, ' ') + "QVDEMO  terminal check" + repeated(30, ' ') + '\xBA'),
            text(c + '\xCC' + repeated(78, '\xCD') + '\xB9'),
            repeat(21),
            text(c + '\xBA' + repeated(78, ' ') + '\xBA'),
            text(c + '\xC8' + repeated(78, '\xCD') + '\xBC'),
            TemplateEntry{}};
}

MenuForm demoMenu(int initial) {
    MenuForm menu;
    menu.firstRow = 2;
    menu.rowStep = 2;
    menu.initial = initial;
    menu.inWindow = true;
    for (const char* item : {" 0. Leave ", " 1. Say hello ", " 2. Say goodbye "})
        menu.items.push_back(colourCode(Palette::MenuNumber) + item);
    menu.items.push_back("");
    // The bits match the numbers in the item texts; the empty fourth item has none. A new choice
    // needs both a text and its bit.
    menu.enabled.set(0).set(1).set(2);
    return menu;
}

void runDemo(Runtime& rt) {
    StartupOptions options;
    options.programName = "QVDEMO";
    options.titleTemplate = titleTemplate();
    options.usesBufferedFiles = false;
    // A refused start ends the demo before its window is made, so nothing is closed on this path.
    if (!startProgram(rt, options)) return;

    Window* w = makeWindow(rt, 15, 6, 65, 18, Origin::Screen);
    activateWindow(rt, w);
    setColour(rt, Palette::WorkArea);
    drawWindowFrame(rt, w, 3, Palette::WorkArea);
    writeWindowTitle(rt, w, "Terminal demo", Palette::WindowTitle);
    activateWindow(rt, w);
    clearOutputArea(rt);

    const CharSet yesNo = charSetOf("\x1bNYny");
    int item = 1;
    for (;;) {
        // The last choice is the menu's initial item next time.
        item = demoMenu(item).run(rt);
        // Both messages are 22 characters long, the first by its trailing blanks, so either one
        // covers the other completely.
        if (item == 1) writeAt(rt, 3, 9, "Hello from the demo.  ", Palette::Label, Origin::Window);
        if (item == 2) writeAt(rt, 3, 9, "Goodbye from the demo.", Palette::Label, Origin::Window);
        if (item != 0) continue;
        const KeyCode k = ask(rt, promptRow, "End the demo (Y/N) ? ", yesNo, 1, 'Y');
        if (k == 'Y' || k == 'y' || k == Key::Esc) break;
        // After a No the menu opens on item 1 again, not on the Leave item.
        item = 1;
    }
    closeWindow(rt, w);
    stopClock(rt);
    closeFullScreenWindow(rt);
}

}  // namespace

int main(int argc, char** argv) {
    // Declared before rt and so destroyed after it: rt works on the platform that real provides.
    RealPlatform real(argv[0]);
    Runtime rt(real.platform(), std::vector<std::string>(argv + 1, argv + argc));
    return runProgram(rt, [&rt] { runDemo(rt); });
}
