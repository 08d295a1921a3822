// qvconv-bench FORMAT IN.QVR OUT [OPTION [OPTION]]
// One conversion run as a whole process on the real file system, with a
// memory screen, no keyboard and a virtual clock, so that only the engine's
// work is timed. FORMAT and the options are those of a batch run (TXT, DB3,
// CSV, ...; SUP, NONE, a delimiter character, ...).
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "common/buffered_file.h"
#include "common/program_error.h"
#include "common/record_file.h"
#include "common/screen.h"
#include "convert/conversion.h"
#include "convert/qvconv.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: qvconv-bench FORMAT IN.QVR OUT [OPTION [OPTION]]\n");
        return 2;
    }
    std::vector<std::string> parameters{argv[1], argv[2]};
    for (int i = 4; i < argc; ++i) parameters.emplace_back(argv[i]);
    ConversionSettings settings;
    const int item = readBatchParameters(parameters, settings);
    if (item == formatMenuMainMenu) {
        std::fprintf(stderr, "qvconv-bench: unknown format %s\n", argv[1]);
        return 2;
    }
    settings.outputFormat = formatOfMenuItem(item);
    settings.outputFileName = argv[3];

    BenchProcess process;
    Runtime& rt = process.rt;

    int next = 0;
    const int code = runProgram(rt, [&] {
        initScreen(rt);
        registerBufferedFileHook(rt);
        activateWindow(rt, makeWindow(rt, 2, 4, 79, 22, Origin::Screen));
        RecordFileInfo recordFile;
        if (!openRecordFile(rt, settings.inputFileName, recordFile)) return;
        next = runConversion(rt, settings, recordFile);
        rt.bufferedInput.closeInput();
    });
    if (next != stateOptions) {
        std::fprintf(stderr, "qvconv-bench: nothing converted\n");
        return code != 0 ? code : 1;
    }
    return code;
}
