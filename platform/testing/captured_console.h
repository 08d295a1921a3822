#pragma once
#include <string>
#include <string_view>

#include "platform/console.h"

// What a terminal would get, as UTF-8, with <b> and </b> for the intensity.
class CapturedConsole : public Console {
public:
    void setHighIntensity(bool on) override { text += on ? "<b>" : "</b>"; }
    std::string text;
    std::string errorText;

protected:
    void toOutput(std::string_view utf8) override { text.append(utf8); }
    void toError(std::string_view utf8) override { errorText.append(utf8); }
};
