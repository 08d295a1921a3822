// terminal-bytes [--show]
// What the terminal receives: qvcarve run in-process on a screen that goes
// through the terminal renderer, keys scripted, and the bytes each step
// sends counted from the captured stream: the first screen, a menu move, a
// one-line scroll of the report, a page, one column sideways. With moved
// lines (xterm, tmux, GNU screen, urxvt, st, the Linux console) and without.
// Ends with status 1 when a one-line scroll sends 300 bytes or more.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/runtime.h"
#include "platform/platform.h"
#include "platform/screen_renderer.h"
#include "platform/testing/captured_console.h"
#include "platform/testing/script_keyboard.h"
#include "platform/testing/virtual_clock.h"
#include "prepare/qvcarve.h"

namespace {

class CapturingScreen : public MemoryScreen {
public:
    explicit CapturingScreen(ScreenRenderer::Options o) : renderer_(o) {}
    void present() override { stream += renderer_.render(*this); }
    std::string stream;

private:
    ScreenRenderer renderer_;
};

// Scripted keys; the screen is brought up to date before each key is read,
// as the terminal keyboard does, and the bytes since the last key are
// credited to the step that key belongs to.
class CountingKeyboard : public ScriptKeyboard {
public:
    CountingKeyboard(VirtualClock* clock, CapturingScreen& screen) : ScriptKeyboard(clock), screen_(screen) {}
    void step(const std::string& label, KeyCode k) {
        add(k);
        labels_.push_back(label);
    }
    KeyCode nextKey() override {
        screen_.present();
        const std::size_t bytes = screen_.stream.size() - counted_;
        counted_ = screen_.stream.size();
        const std::string& label = read_ == 0 ? first_ : labels_[read_ - 1];
        if (read_ <= labels_.size() && !label.empty()) {
            figures.emplace_back(label, bytes);
            if (show)
                std::fprintf(stderr, "--- after %s:\n%s%s\n", label.c_str(), screenText().c_str(),
                             visible(screen_.stream.substr(counted_ - bytes)).c_str());
        }
        ++read_;
        return ScriptKeyboard::nextKey();
    }
    std::vector<std::pair<std::string, std::size_t>> figures;
    bool show = false;

private:
    static std::string visible(const std::string& bytes) {
        std::string s;
        for (char c : bytes) s += c == '\x1b' ? std::string("\\e") : std::string(1, c);
        return s;
    }
    std::string screenText() const {
        std::string s;
        for (int r = 1; r <= TextScreen::rows; ++r) s += screen_.rowText(r) + "\n";
        return s;
    }
    CapturingScreen& screen_;
    std::vector<std::string> labels_;
    const std::string first_ = "first screen";
    std::size_t counted_ = 0, read_ = 0;
};

std::vector<std::pair<std::string, std::size_t>> measure(bool moveLines, bool show) {
    CapturingScreen screen(ScreenRenderer::Options{true, false, moveLines});
    VirtualClock clock;
    CountingKeyboard keys(&clock, screen);
    keys.show = show;
    PosixFileSystem files;
    CapturedConsole console;
    Platform platform{screen, keys, clock, files, console};

    for (char c : std::string("REPORT.TXT")) keys.step("", static_cast<KeyCode>(c));
    keys.step("", Key::Enter);
    keys.step("menu move", Key::Down);
    keys.step("", Key::Up);
    keys.step("", '1');
    keys.step("", Key::Enter);
    keys.step("", Key::Enter);
    for (int i = 0; i < 40; ++i) keys.step(i == 39 ? "one-line scroll" : "", Key::Down);
    keys.step("page scroll", Key::PgDn);
    for (int i = 0; i < 100; ++i) keys.step(i == 99 ? "one column sideways" : "", Key::Right);
    keys.step("", Key::Esc);

    Runtime rt(platform, {});
    try {
        runQvcarve(rt);
    } catch (const std::exception&) {
        // the script ran out: the figures are taken
    }
    return keys.figures;
}

}  // namespace

int main(int argc, char** argv) {
    const bool show = argc > 1 && std::string(argv[1]) == "--show";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "terminal-bytes-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        // A report of 200 lines of 160 columns, different on every line.
        std::ofstream report("REPORT.TXT", std::ios::binary);
        for (int line = 1; line <= 200; ++line) {
            std::string text = "LINE " + std::to_string(line) + " ";
            for (int col = static_cast<int>(text.size()); col < 160; ++col) {
                unsigned h = static_cast<unsigned>(line) * 2654435761u ^ static_cast<unsigned>(col) * 40503u;
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                text += h % 5 == 0 ? ' ' : static_cast<char>('A' + (h >> 8) % 26);
            }
            report << text << "\r\n";
        }
    }
    const auto lean = measure(true, show);
    const auto plain = measure(false, false);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);

    int status = 0;
    std::printf("%-22s %10s %12s\n", "bytes sent for", "as sent", "cells only");
    for (std::size_t i = 0; i < lean.size(); ++i) {
        std::printf("%-22s %10zu %12zu\n", lean[i].first.c_str(), lean[i].second,
                    i < plain.size() ? plain[i].second : std::size_t{0});
        if (lean[i].first == "one-line scroll" && lean[i].second >= 300) status = 1;
    }
    if (lean.size() != 5) status = 1;
    if (status) std::printf("over the limit (a one-line scroll sends under 300 bytes) or a step missing\n");
    return status;
}
