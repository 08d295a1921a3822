// qvcarve-bench REPORT DES OUT.QVR
// One extraction run as a whole process on the real file system, with a
// memory screen, no keyboard and a virtual clock, so that only the engine's
// work is timed. The description's own mode decides the run, as in a batch
// run: 'S' and 'T' use the selection file beside the description, and a
// layout file beside it is the layout.
#include <cstdio>
#include <string>

#include "bench/bench_process.h"
#include "common/buffered_file.h"
#include "common/file_names.h"
#include "common/program_error.h"
#include "common/screen.h"
#include "prepare/description_file.h"
#include "prepare/extraction_engine.h"
#include "prepare/layout_file.h"
#include "prepare/report_reader.h"
#include "prepare/selection.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qvcarve-bench REPORT DES OUT.QVR\n");
        return 2;
    }
    const PreparationFiles files{argv[1], argv[2], selectionFileName(argv[2]), argv[3]};

    BenchProcess process;
    Runtime& rt = process.rt;

    bool completed = false;
    const char* failure = nullptr;
    const int code = runProgram(rt, [&] {
        initScreen(rt);
        registerBufferedFileHook(rt);
        RecordLayout layout;
        if (!loadDescription(rt, files.description, layout)) {
            failure = "wrong description file";
            return;
        }
        LayoutPatterns patterns;
        const ShortString layoutFile = layoutFileName(files.description);
        if (fileExists(rt, layoutFile) && !loadLayoutFile(rt, layoutFile, layout, patterns)) {
            failure = "wrong layout file";
            return;
        }
        // Opened as the program opens it: one pass decides how the text is read.
        ReportReader reader(rt);
        if (!reader.openReport(files.report)) {
            failure = "report not found";
            return;
        }
        if (!rt.bufferedOutput.openOutput(files.target, true)) {
            failure = "cannot create the record file";
            return;
        }
        SelectionList selection;
        completed = runPreparation(rt, reader, layout, selection, files, {}, nullptr, &patterns);
        rt.bufferedInput.closeInput();
    });
    if (!completed) {
        std::fprintf(stderr, "qvcarve-bench: %s\n", failure ? failure : "no record file written");
        return code != 0 ? code : 1;
    }
    return code;
}
