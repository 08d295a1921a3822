#pragma once
#include <cstdint>
#include <vector>

#include "common/text_utils.h"
#include "prepare/description_file.h"

// Counts, per field, the records in which text runs past one of the
// field's edges: the character at the edge and the one beside it outside
// are both not blank. An edge that another field on the same line adjoins
// is not looked at, as text may run from one field into the next.
class DriftCount {
public:
    struct Field {
        ShortString name;
        std::int32_t records = 0;    // records in which the field's text runs past an edge
        std::int32_t firstLine = 0;  // the report line where that was first seen
    };

    // fields [0, recordFields) lie in the record (relative columns), the
    // others on heading lines (report columns).
    void prepare(const std::vector<DescriptionRecord>& fields, std::size_t recordFields);
    // One line of field i as cut from text, report columns first ... last.
    void look(std::size_t i, const ShortString& text, std::int32_t first, std::int32_t last, std::int32_t line) {
        if ((checkLeft_[i] && first > 1 && solid(text, first - 1) && solid(text, first)) ||
            (checkRight_[i] && solid(text, last) && solid(text, last + 1)))
            seen(i, line);
    }
    // After each record.
    void endRecord();

    const std::vector<Field>& fields() const { return fields_; }
    std::int32_t recordsDrifting() const { return recordsDrifting_; }
    bool any() const { return recordsDrifting_ > 0; }

private:
    static bool solid(const ShortString& text, std::int32_t column) {
        return column >= 1 && column <= static_cast<std::int32_t>(text.size()) &&
               static_cast<unsigned char>(text[static_cast<std::size_t>(column - 1)]) > ' ';
    }
    void seen(std::size_t i, std::int32_t line);

    std::vector<Field> fields_;
    std::vector<bool> checkLeft_, checkRight_;
    std::vector<bool> inRecord_;  // field i drifted in the current record
    bool recordDrifted_ = false;
    std::int32_t recordsDrifting_ = 0;
};

// "SIZE in 20 records, first at line 3"
ShortString driftText(const DriftCount::Field& f);
