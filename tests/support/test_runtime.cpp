/*
 * Stateless helpers that join texts and key codes into one key script and cut stretches of a
 * screen, with columns counted from 1, into strings a test can compare.
 */
#include "tests/support/test_runtime.h"

#include "platform/cp437.h"

KeyScriptPart::KeyScriptPart(const char* text) {
    // Without the unsigned step, bytes from 0x80 up would become negative codes where char is
    // signed.
    for (const char* p = text; *p; ++p) codes.push_back(static_cast<unsigned char>(*p));
}

std::vector<KeyCode> keys(std::initializer_list<KeyScriptPart> parts) {
    std::vector<KeyCode> all;
    for (const KeyScriptPart& part : parts) all.insert(all.end(), part.codes.begin(), part.codes.end());
    return all;
}

std::string screenText(const TextScreen& screen, int row, int col, int length) {
    return cp437TextToUtf8(screen.rowBytes(row).substr(col - 1, length));
}

std::string screenAttributes(const TextScreen& screen, int row, int col, int length) {
    // Two hex digits a cell: column 3, length 2 takes four characters from offset 4.
    return screen.rowAttributes(row).substr((col - 1) * 2, length * 2);
}

std::string screenColumnText(const TextScreen& screen, int col, int row, int length) {
    std::string bytes;
    for (int r = row; r < row + length; ++r) bytes += static_cast<char>(screen.cell(col, r).ch);
    return cp437TextToUtf8(bytes);
}

int glyphCount(const std::string& utf8) {
    int n = 0;
    // Continuation bytes look like 10xxxxxx and are passed over, so the two bytes C3 A9 count as
    // one.
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

StartupOptions startupOptionsFor(const char* programName) {
    StartupOptions options;
    options.programName = programName;
    options.usesBufferedFiles = false;
    return options;
}
