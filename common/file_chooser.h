#pragma once
#include <cstdint>

#include "common/file_names.h"
#include "common/item_list.h"
#include "common/line_editor.h"

struct Runtime;

// What a file-name field takes: every visible ASCII character, so every
// name a shell user types without quotes, "\" and "/" as separators, and
// the wildcards. Blanks and other bytes are left out.
extern const CharSet fileNameChars;

class FileEntry : public ListItem {
public:
    std::uint32_t dateTime = 0;
    std::int32_t size = 0;
    ShortString name;  // as stored; the list may show it shortened
    ShortString itemText() const override;
    std::unique_ptr<ListItem> clone() const override { return std::make_unique<FileEntry>(*this); }
};

bool chooseFile(Runtime& rt, ShortString mask, ShortString& name, const ShortString& defaultExt);
int askFileName(Runtime& rt, int col, int row, const ShortString& label, ShortString& name,
                const IndexSet& acceptIndexes, const IndexSet& cancelIndexes, int helpContext,
                const ShortString& defaultExt, FileMode mode, bool noWindow);
