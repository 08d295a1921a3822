#pragma once
#include <string>
#include <string_view>
#include <vector>

// Standard output for the console help, the program-error report and the
// installer, and standard error for the line that tells why a run failed.
// Text is code page 437; the terminal gets UTF-8.
//
// Text from outside the program (help files, file names, messages that hold
// them) is shown, never obeyed: each of its control bytes (0x00-0x1F, 0x7F)
// reaches the terminal as the glyph the screen shows for it, so that no
// escape sequence, bell or backspace of a file acts on the terminal. Only
// the program's own text (write) keeps line ends, carriage returns,
// backspaces and the bell.
class Console {
public:
    virtual ~Console() = default;
    // The program's own text.
    void write(std::string_view cp437);
    // Text from outside, its control bytes shown.
    void writeVisible(std::string_view cp437);
    // Lines from outside, each shown as by writeVisible and ended, in one write.
    void writeVisibleLines(const std::vector<std::string>& cp437Lines);
    // One line on standard error, its control bytes shown, then a line end.
    void writeErrorLine(std::string_view cp437);
    virtual void setHighIntensity(bool on) = 0;

protected:
    virtual void toOutput(std::string_view utf8) = 0;
    virtual void toError(std::string_view utf8) = 0;
};

class StdoutConsole : public Console {
public:
    // outputToError: standard output carries data, so the text meant for
    // it goes to standard error.
    explicit StdoutConsole(bool outputToError = false);
    void setHighIntensity(bool on) override;  // SGR only on a terminal

protected:
    void toOutput(std::string_view utf8) override;
    void toError(std::string_view utf8) override;

private:
    int outputFd_;
    bool isTerminal_;
};
