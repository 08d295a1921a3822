#pragma once

struct Runtime;
struct RecordLayout;
struct LayoutPatterns;
class ReportWindow;

// The screen on which the user says how records are found by the look of
// their first line, which lines are removed by their look and which
// heading values go into every record. The first look is proposed from
// the marked record's first line. True when the report is to be carved
// so; false on Esc (back to the processing menu, patterns as they were).
bool definePatterns(Runtime& rt, ReportWindow& window, const RecordLayout& layout, LayoutPatterns& patterns);
