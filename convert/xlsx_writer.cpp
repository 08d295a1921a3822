#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/batch_log.h"
#include "common/file_names.h"
#include "common/file_replacement.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "convert/format_writer.h"
#include "platform/cp437.h"
#include "platform/shared_library.h"

const char* xlsxLibrarySoname = VM_XLSXWRITER_SONAME;

namespace {

// libxlsxwriter's functions, loaded from the library when an XLSX
// conversion starts: every other choice runs without loading it (and the
// libcrypto and minizip it needs), and without it installed. The header
// still gives each function's type.
// clang-format off
#define VM_XLSX_FUNCTIONS(X)                                                                          \
    X(workbook_new_opt) X(workbook_add_worksheet) X(workbook_add_format) X(workbook_close)            \
    X(lxw_workbook_free) X(format_set_bold) X(format_set_num_format) X(worksheet_set_column)          \
    X(worksheet_freeze_panes) X(worksheet_write_string) X(worksheet_write_number)                     \
    X(worksheet_write_datetime)
// clang-format on

struct XlsxFunctions {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is the name declared, not a value
#define VM_XLSX_POINTER(name) decltype(&::name) name = nullptr;
    VM_XLSX_FUNCTIONS(VM_XLSX_POINTER)
#undef VM_XLSX_POINTER
};

// False, with the loader's reason in failure, when the library or one of
// the functions cannot be found.
bool loadXlsxFunctions(XlsxFunctions& f, std::string& failure) {
    SharedLibrary library(xlsxLibrarySoname);
#define VM_XLSX_RESOLVE(name) &&library.resolve(f.name, #name)
    const bool complete = library.isOpen() VM_XLSX_FUNCTIONS(VM_XLSX_RESOLVE);
#undef VM_XLSX_RESOLVE
    failure = library.failure();
    return complete;
}

// A record file holds at most 32767 records: with the row of names they
// always fit one sheet.
constexpr int sheetRows = 1048576;
static_assert(std::numeric_limits<decltype(RecordFileHeader::recordCount)>::max() < sheetRows);
constexpr std::size_t sheetNameMost = 31;
constexpr double widestColumn = 255;

// The sheet's name: the record file's, with what a sheet name may not hold
// replaced by "_".
std::string sheetNameOf(const ShortString& stem) {
    std::string name;
    for (char c : cutTo(stem, sheetNameMost)) {
        const auto b = static_cast<unsigned char>(c);
        const bool refused = b < 0x20 || b >= 0x7F || std::string_view("[]:*?/\\").find(c) != std::string_view::npos;
        name += refused ? '_' : c;
    }
    if (!name.empty() && name.front() == '\'') name.front() = '_';
    if (!name.empty() && name.back() == '\'') name.back() = '_';
    return name.empty() ? "Sheet1" : name;
}

// XML holds no control characters but tab and the line ends: the others
// are written as the glyphs code page 437 shows for them.
const std::string& withGlyphs(const std::string& text, std::string& scratch) {
    const auto isControl = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
    };
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    scratch.clear();
    for (char c : text) scratch += isControl(c) ? cp437ToUtf8(static_cast<std::uint8_t>(c)) : std::string(1, c);
    return scratch;
}

std::string numberFormatOf(const FieldDescriptor& f) {
    return f.decimals == 0 ? "0" : "0." + std::string(f.decimals, '0');
}

double columnWidthOf(const FieldDescriptor& f) {
    const int width = f.type == 'N' ? f.width : f.length;
    return std::min<double>(std::max<std::size_t>(static_cast<std::size_t>(std::max(width, 0)), f.name.size()) + 1,
                            widestColumn);
}

// One sheet, written row by row (libxlsxwriter's constant memory mode)
// into a temporary file beside the target, which takes the target's name
// when the run is complete.
class XlsxOutput : public ValueWriter {
public:
    XlsxOutput(Runtime& rt, const XlsxFunctions& xlsx, const ShortString& target, const ShortString& temporaryName)
        : rt_(rt), xlsx_(xlsx), target_(target), guard_(std::in_place, rt, PendingFile{temporaryName, target}) {
        const std::string path = rt.platform.files.hostPath(temporaryName);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        workbook_ = xlsx_.workbook_new_opt(path.c_str(), &options);
    }
    ~XlsxOutput() override {
        if (workbook_) xlsx_.lxw_workbook_free(workbook_);
    }

    // False when the workbook could not be started.
    bool start(const ConversionSettings& settings, const FieldList& fields) {
        if (!workbook_) return false;
        sheet_ = xlsx_.workbook_add_worksheet(workbook_, sheetNameOf(recordFileStem(settings)).c_str());
        if (!sheet_) return false;
        lxw_format* bold = xlsx_.workbook_add_format(workbook_);
        xlsx_.format_set_bold(bold);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const FieldDescriptor& f = fields[i];
            lxw_format* format = nullptr;
            if (f.type == 'N' || f.form == 'D') {
                format = xlsx_.workbook_add_format(workbook_);
                xlsx_.format_set_num_format(format, f.form == 'D' ? "yyyy-mm-dd" : numberFormatOf(f).c_str());
            }
            formats_.push_back(format);
            const auto column = static_cast<lxw_col_t>(i);
            if (xlsx_.worksheet_set_column(sheet_, column, column, columnWidthOf(f), nullptr) != LXW_NO_ERROR)
                return false;
        }
        xlsx_.worksheet_freeze_panes(sheet_, 1, 0);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string name = cp437TextToUtf8(fields[i].name);
            if (xlsx_.worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(i), name.c_str(), bold) != LXW_NO_ERROR)
                return false;
        }
        return true;
    }

    void writeRecord(std::span<const FieldValue> record) override {
        ++row_;
        for (std::size_t i = 0; i < record.size(); ++i) {
            const FieldValue& v = record[i];
            if (v.isBlank) continue;  // no cell at all: an empty one, not 0
            const auto column = static_cast<lxw_col_t>(i);
            lxw_datetime date{};
            date.year = v.year;
            date.month = v.month;
            date.day = v.day;
            // Text is always a string cell: "=1+2" stays text, "007" keeps its zeros.
            const lxw_error e = v.isDate     ? xlsx_.worksheet_write_datetime(sheet_, row_, column, &date, formats_[i])
                                : v.isNumber ? xlsx_.worksheet_write_number(sheet_, row_, column, v.number, formats_[i])
                                             : xlsx_.worksheet_write_string(
                                                   sheet_, row_, column, withGlyphs(v.text, scratch_).c_str(), nullptr);
            if (e != LXW_NO_ERROR) valueWritingFailed(rt_, target_);
        }
    }

    void finish(bool keep) override {
        if (!keep) return;  // the destructors throw the workbook and the temporary file away
        const lxw_error e = xlsx_.workbook_close(std::exchange(workbook_, nullptr));
        if (e != LXW_NO_ERROR || !guard_->putInPlace()) valueWritingFailed(rt_, target_);
    }

private:
    Runtime& rt_;
    const XlsxFunctions xlsx_;
    ShortString target_;
    std::optional<ReplacementFile> guard_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::vector<lxw_format*> formats_;
    lxw_row_t row_ = 0;
    std::string scratch_;
};

std::unique_ptr<ValueWriter> openXlsx(ConversionRun& run) {
    const ShortString& target = run.settings.outputFileName;
    XlsxFunctions xlsx;
    std::string failure;
    if (!loadXlsxFunctions(xlsx, failure)) {
        logLine(run.rt, failure);
        pressAnyKey(run.rt, "XLSX needs " + ShortString(xlsxLibrarySoname) + ", which cannot be loaded", ",");
        return nullptr;
    }
    ShortString temporaryName;
    std::unique_ptr<DosFile> file = createBeside(run.rt, target, temporaryName);
    std::unique_ptr<XlsxOutput> out;
    if (file) {
        file->close();  // libxlsxwriter writes it anew by its name
        out = std::make_unique<XlsxOutput>(run.rt, xlsx, target, temporaryName);
    }
    if (!out || !out->start(run.settings, run.recordFile.fields)) {
        pressAnyKey(run.rt, "Cannot create file " + fileBaseName(target), ",");
        return nullptr;
    }
    return out;
}

}  // namespace

const FormatWriter xlsxWriter{
    .blanks = BlankHandling::Strip,
    .charset = OutputCharset::Utf8,
    .openValueWriter = openXlsx,
};
