// Arbitrary bytes read as a record file of kind 2 (the kind byte is put in)
// and, when accepted, converted to every format: no output that is read as
// UTF-8 may hold broken UTF-8, whatever the field texts are, and a dBASE III
// file gets its code page file.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/buffered_file.h"
#include "common/record_file.h"
#include "common/unicode_text.h"
#include "convert/conversion.h"
#include "fuzz/fuzz_support.h"
#include "platform/end_of_input_keyboard.h"

namespace {

namespace fs = std::filesystem;

// Output bytes per conversion, so that a header promising 32767 records of
// 32767 bytes costs no more than a small file.
constexpr long outputBudget = 1 << 15;

const fs::path& folder() { return scratchFolder("qvr2-fuzz-"); }

ShortString dosName(const char* file) { return "C:" + (folder() / file).string(); }

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every text value of the table, which SQLite holds as it was bound.
void requireUtf8Table(const fs::path& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    require(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK);
    require(sqlite3_prepare_v2(db, "SELECT * FROM \"FUZZ\"", -1, &st, nullptr) == SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            if (sqlite3_column_type(st, c) != SQLITE_TEXT) continue;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            require(isValidUtf8(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(st, c)))));
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void convertTo(OutputFormat format, const ConversionSettings& base) {
    BasicFuzzRun<EndOfInputKeyboard> run;
    Runtime& rt = run.rt;
    activateWindow(rt, makeWindow(rt, 2, 4, 79, 22, Origin::Screen));
    ConversionSettings settings = base;
    settings.outputFormat = format;
    const bool database = format == OutputFormat::SQLITE;
    if (database) settings.outputFileName = dosName("FUZZ.DB");
    RecordFileInfo info;
    if (!openRecordFile(rt, settings.inputFileName, info)) return;
    require(info.kind == RecordFileKind::unicode);
    long perRecord = 2;
    for (const FieldDescriptor& d : info.fields) perRecord += 8 + std::max(d.length, d.width);
    info.header.recordCount = static_cast<std::int16_t>(
        std::min<long>(info.header.recordCount, outputBudget / perRecord));
    const int next = runConversion(rt, settings, info);
    rt.bufferedInput.closeInput();
    if (next != stateOptions) return;
    const fs::path output = folder() / (database ? "FUZZ.DB" : "FUZZ.OUT");
    switch (format) {
    case OutputFormat::ASCII:
    case OutputFormat::CSV:
    case OutputFormat::JSONL: require(isValidUtf8(fileText(output))); break;
    case OutputFormat::SQLITE: requireUtf8Table(output); break;
    case OutputFormat::DBASE3: require(fileText(folder() / "FUZZ.CPG") == "UTF-8"); break;
    default: break;
    }
    fs::remove(output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() > 3) bytes[3] = static_cast<char>(RecordFileKind::unicode);
    writeFile(folder() / "FUZZ.QVR", bytes);
    // The settings come from the last byte, as in the conversion target.
    const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
    static constexpr std::uint8_t delimiters[] = {',', 0x82, 0, 10};
    ConversionSettings settings;
    settings.inputFileName = dosName("FUZZ.QVR");
    settings.outputFileName = dosName("FUZZ.OUT");
    settings.keepBlanks = choice & 1;
    settings.difFieldNames = choice & 2;
    settings.fieldDelimiter = delimiters[(choice >> 2) & 3];
    settings.cp437Output = choice & 16;
    for (OutputFormat f :
         {OutputFormat::ASCII, OutputFormat::DBASE2, OutputFormat::DBASE3, OutputFormat::CSV, OutputFormat::SYLK,
          OutputFormat::SIF, OutputFormat::DIF, OutputFormat::JSONL, OutputFormat::SQLITE})
        convertTo(f, settings);
    return 0;
}
