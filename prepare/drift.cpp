/*
 * Works out which field edges have no adjoining neighbour, then counts drifting records per field
 * and overall. prepare sizes the flags that seen indexes, so it comes first; without endRecord
 * between records, a field's later drifts would go uncounted.
 */
#include "prepare/drift.h"

namespace {
bool linesOverlap(const DescriptionRecord& a, const DescriptionRecord& b) {
    return a.firstLine <= b.lastLine && b.firstLine <= a.lastLine;
}
}  // namespace

void DriftCount::prepare(const std::vector<DescriptionRecord>& fields, std::size_t recordFields) {
    const std::size_t n = fields.size();
    fields_.assign(n, Field{});
    checkLeft_.assign(n, true);
    checkRight_.assign(n, true);
    inRecord_.assign(n, false);
    recordDrifted_ = false;
    recordsDrifting_ = 0;
    for (std::size_t i = 0; i < n; ++i) {
        fields_[i].name = fields[i].name;
        trim(fields_[i].name);
        for (std::size_t j = 0; j < n; ++j) {
            // Record fields have relative columns and heading fields report columns, so the two
            // groups cannot be compared.
            if (i == j || (i < recordFields) != (j < recordFields) || !linesOverlap(fields[i], fields[j])) continue;
            // With fields at columns 1-5 and 6-9, the second's left edge and the first's right
            // edge go unchecked.
            if (fields[j].lastColumn == fields[i].firstColumn - 1) checkLeft_[i] = false;
            if (fields[j].firstColumn == fields[i].lastColumn + 1) checkRight_[i] = false;
        }
    }
}

void DriftCount::seen(std::size_t i, std::int32_t line) {
    recordDrifted_ = true;
    // A field of several lines can drift on more than one, yet counts once per record.
    if (inRecord_[i]) return;
    inRecord_[i] = true;
    if (fields_[i].records++ == 0) fields_[i].firstLine = line;
}

void DriftCount::endRecord() {
    // Without drift the flags are all still false, so nothing needs clearing.
    if (!recordDrifted_) return;
    recordDrifted_ = false;
    ++recordsDrifting_;
    inRecord_.assign(inRecord_.size(), false);
}

ShortString driftText(const DriftCount::Field& f) {
    return f.name + " in " + intText(f.records) + (f.records == 1 ? " record" : " records") + ", first at line " +
           intText(f.firstLine);
}
