#pragma once
#include <cstdint>
#include <string>

#include "prepare/description_file.h"

// A field record for tests: lines and columns relative to the record.
inline DescriptionRecord field(const std::string& name, int firstLine, int lastLine, int firstColumn, int lastColumn) {
    DescriptionRecord f;
    f.name = name;
    f.firstLine = static_cast<std::int16_t>(firstLine);
    f.lastLine = static_cast<std::int16_t>(lastLine);
    f.firstColumn = static_cast<std::int16_t>(firstColumn);
    f.lastColumn = static_cast<std::int16_t>(lastColumn);
    return f;
}
