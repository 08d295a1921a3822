#pragma once
#include <string>
#include <string_view>

// Standard output for the console help, the program-error report and the
// installer. Text is code page 437.
class Console {
public:
    virtual ~Console() = default;
    virtual void write(std::string_view cp437) = 0;
    virtual void setHighIntensity(bool on) = 0;
    // Standard error: one line that tells a script why a run failed.
    virtual void writeError(std::string_view cp437) = 0;
};

class StdoutConsole : public Console {
public:
    StdoutConsole();
    // As UTF-8; control characters (CR, LF, tab, bell) are passed on as they are.
    void write(std::string_view cp437) override;
    void setHighIntensity(bool on) override;              // SGR only on a terminal
    void writeError(std::string_view cp437) override;     // as UTF-8, like write

private:
    bool isTerminal_;
};

class CapturedConsole : public Console {
public:
    void write(std::string_view cp437) override { text.append(cp437); }
    void setHighIntensity(bool on) override { text += on ? "<b>" : "</b>"; }
    void writeError(std::string_view cp437) override { errorText.append(cp437); }
    std::string text;
    std::string errorText;
};
