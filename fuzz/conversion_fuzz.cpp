// Whole conversions of arbitrary bytes: the record file is opened under the
// conversion rules and, when accepted, converted to every format with
// varying settings. An accepted file must always give a complete output (or
// a dBASE refusal), and a dBASE file must have exactly the size its header
// describes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/buffered_file.h"
#include "common/record_file.h"
#include "convert/conversion.h"
#include "fuzz/fuzz_support.h"
#include "platform/end_of_input_keyboard.h"

namespace {

namespace fs = std::filesystem;

// Output bytes per conversion, so that a header promising 32767 records of
// 32767 bytes costs no more than a small file.
constexpr long outputBudget = 1 << 15;

// The folder of the input and output files.
const fs::path& folder() { return scratchFolder("qvconv-fuzz-"); }

// DOS names: drive C: is the host root.
ShortString dosName(const char* file) { return "C:" + (folder() / file).string(); }

bool isDbase(OutputFormat f) { return f == OutputFormat::DBASE2 || f == OutputFormat::DBASE3; }

long recordBytes(const RecordFileInfo& info) {
    long n = 2;
    for (const FieldDescriptor& d : info.fields) n += 8 + std::max(d.length, d.width);
    return n;
}

void checkDbaseSize(OutputFormat f, const RecordFileInfo& info) {
    long recordSize = 1;
    for (const FieldDescriptor& d : info.fields) recordSize += d.type == 'N' ? d.width : d.length;
    const long fields = static_cast<long>(info.fields.size());
    const long expected = f == OutputFormat::DBASE3 ? 32 * (fields + 1) + 1 + info.header.recordCount * recordSize
                                                    : 521 + info.header.recordCount * recordSize + 1;
    require(static_cast<long>(fs::file_size(folder() / "FUZZ.OUT")) == expected);
}

void convertTo(OutputFormat format, const ConversionSettings& base) {
    BasicFuzzRun<EndOfInputKeyboard> run;
    Runtime& rt = run.rt;
    activateWindow(rt, makeWindow(rt, 2, 4, 79, 22, Origin::Screen));
    ConversionSettings settings = base;
    settings.outputFormat = format;
    RecordFileInfo info;
    if (!openRecordFile(rt, settings.inputFileName, info)) {
        require(!rt.bufferedInput.isOpen());
        return;
    }
    const long perRecord = recordBytes(info);
    info.header.recordCount = static_cast<std::int16_t>(
        std::min<long>(info.header.recordCount, outputBudget / perRecord));
    const int next = runConversion(rt, settings, info);
    rt.bufferedInput.closeInput();
    require(!rt.bufferedOutput.isOpen());
    if (next == stateFileNames) {
        require(isDbase(format));
        return;
    }
    require(next == stateOptions);
    require(fs::exists(folder() / "FUZZ.OUT"));
    if (isDbase(format)) checkDbaseSize(format, info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeFile(folder() / "FUZZ.QVR", std::string_view(reinterpret_cast<const char*>(data), size));
    // The settings come from the last byte, which is data of the last record
    // and seldom decides whether the file is accepted.
    const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
    static constexpr std::uint8_t delimiters[] = {',', ' ', 0, 10};
    ConversionSettings settings;
    settings.inputFileName = dosName("FUZZ.QVR");
    settings.outputFileName = dosName("FUZZ.OUT");
    settings.keepBlanks = choice & 1;
    settings.difFieldNames = choice & 2;
    settings.fieldDelimiter = delimiters[(choice >> 2) & 3];
    settings.cp437Output = choice & 16;
    for (OutputFormat f : {OutputFormat::ASCII, OutputFormat::DBASE2, OutputFormat::DBASE3, OutputFormat::CSV,
                           OutputFormat::SYLK, OutputFormat::SIF, OutputFormat::DIF})
        convertTo(f, settings);
    return 0;
}
