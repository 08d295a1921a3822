#pragma once
#include <cstdint>

#include "common/text_utils.h"

struct Runtime;
struct RecordLayout;
class ReportWindow;

// Display attributes of the marks drawn over the report.
std::uint8_t recordMarkAttribute(Runtime& rt);
std::uint8_t fieldMarkAttribute(Runtime& rt, int fieldNumber);  // from 1
constexpr std::uint8_t unmarkedAttribute = 0x07;

// The user marks the rectangle of one record; it becomes the layout's
// header (the layout has no fields afterwards). False when the user chose to
// abandon the preparation: the caller ends the program.
bool defineRecord(Runtime& rt, ReportWindow& window, RecordLayout& layout, const ShortString& reportName);

// The user names and marks the fields inside the record, one after the
// other, until Esc; fieldCount and recordLength follow the list.
void defineFields(Runtime& rt, ReportWindow& window, RecordLayout& layout);

// The fields defined so far, in a window (F1 at the field-name prompt).
void showFieldsTable(Runtime& rt, const RecordLayout& layout);

// Paints the record rectangle and every field of the layout except the one
// at index skip (-1: none) over the report.
void paintLayout(Runtime& rt, ReportWindow& window, const RecordLayout& layout, int skip);
