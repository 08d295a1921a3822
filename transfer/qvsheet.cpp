#include "transfer/qvsheet.h"

#include <memory>

#include "common/batch_log.h"
#include "common/file_names.h"
#include "common/keyboard_clock.h"
#include "common/program_error.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/startup.h"
#include "transfer/command.h"
#include "transfer/sources.h"
#include "transfer/worksheet.h"
#include "transfer/worksheet_selection.h"

namespace {

constexpr std::uint16_t noOpcode = 0xFFFF;

ScreenTemplate titleTemplate() {
    const ShortString frame = colourCode(Palette::ScreenFrame);
    return titleFrame(Palette::ScreenFrame,
                      frame + '\xC9' + repeated(33, '\xCD') + ' ' + colourCode(Palette::SuiteName) + "VELTRAMOND" +
                          frame + ' ' + repeated(33, '\xCD') + '\xBB',
                      frame + '\xBA' + colourCode(Palette::ProgramTitle) + repeated(27, ' ') +
                          "D A T A   T R A N S F E R" + repeated(26, ' ') + frame + '\xBA');
}

StartupOptions startupOptions() {
    StartupOptions o;
    o.programName = "QVSHEET";
    o.titleTemplate = titleTemplate();
    o.usesBufferedFiles = false;
    o.extendedPalette = true;
    o.setsProgramDirectory = true;
    return o;
}

// One run of the program.
class Qvsheet {
public:
    explicit Qvsheet(Runtime& rt) : rt_(rt), sheet_(rt), sources_(rt), t_{rt, sheet_, sources_, counters_} {}

    void run() {
        workWindow_ = makeWindow(rt_, 2, 4, 79, 22, Origin::Screen);
        activateWindow(rt_, workWindow_);
        setCursorShape(rt_, 0);
        sources_.outOfMemory = [this] { endAfterShortage(); };
        if (!chooseWorksheet(t_)) endRun(t_);
        useWorksheetInput(sources_);
        if (!sheet_.output.openOutput(sheet_.outputFile, false)) {
            reportFailure(rt_, "Error writing file: " + fileBaseName(sheet_.outputName));
            endRun(t_);
        }
        sheet_.output.name = sheet_.outputName;  // for its messages
        sheet_.outputOpen = true;
        counters_.totalCellsTransferred = 0;
        writeAt(rt_, 2, 2, "Updating : " + shortenedPath(sheet_.outputName, 65), Palette::Label, Origin::Window);
        writeAt(rt_, 2, 3, "Cell : ", Palette::Label, Origin::Window);
        counters_.stopRequested = false;
        showEscHint(t_);
        pass();
        // A worksheet cut off where the user stopped would lose every cell
        // after that point: the old one stays.
        if (counters_.stopRequested) {
            reportFailure(rt_, "Stopped; " + fileBaseName(sheet_.outputName) + " not changed");
            endRun(t_);
        }
        // Nor is a worksheet written that lacks what a damaged record held
        // and every record after it (a length past the end hides them all).
        if (sheet_.truncated) {
            reportFailure(rt_, fileBaseName(sheet_.input->name) + " ends inside a record");
            endRun(t_);
        }
        finishWorksheet(t_, lastOpcode_);
        if (!putWorksheetInPlace(t_)) endRun(t_);
        logLine(rt_, intText(counters_.totalCellsTransferred) + " Cell(s) transferred.");
        rt_.jobDone = true;
        endRun(t_);
    }

    void discardFiles() { discardWorksheetFiles(t_); }

private:
    void pass() {
        do {
            if (!readRecordHeader(t_)) break;
            switch (sheet_.opcode) {
            case opcode::label: {
                ShortString command;
                if (readLabelCommand(t_, command)) handleCommandLabel(t_, command);
                break;
            }
            case opcode::blank: handleBlankRecord(t_); break;
            default: copyRecord(t_); break;
            }
            lastOpcode_ = sheet_.opcode;
            if (sheet_.input->position != sheet_.nextRecordStart) sheet_.input->seekInput(sheet_.nextRecordStart);
            checkStopKey(t_);
        } while (lastOpcode_ != opcode::eof && !counters_.stopRequested);
    }

    // Not enough memory for the sources: as after a stop, the worksheet
    // stays as it was.
    void endAfterShortage() { endRun(t_); }

    Runtime& rt_;
    WorksheetPass sheet_;
    SourceList sources_;
    TransferCounters counters_;
    Transfer t_;
    Window* workWindow_ = nullptr;
    std::uint16_t lastOpcode_ = noOpcode;
};

}  // namespace

void handleCommandLabel(Transfer& t, const ShortString& command) {
    TransferCounters& c = t.counters;
    c.repetition = 0;
    c.wantedExecutions = 1;
    // A message shown for an earlier command is not this one's.
    t.rt.lastMessage.clear();
    ShortString cell = cellName(t.sheet.commandColumn, t.sheet.commandRow);  // "[B3]" padded
    trim(cell);
    cell = cell.substr(1, cell.size() - 2);
    ShortString shown = command;
    if (!shown.empty() && shown.back() == '\0') shown.pop_back();
    do {
        if (executeCommand(t, command))
            ++c.repetition;
        else
            c.wantedExecutions = 0;
        if (!c.cellReferenceUsed && c.wantedExecutions > 1) {
            pressAnyKey(t.rt, "File Undefined duplication", ",");
            c.wantedExecutions = 1;
        }
    } while (c.repetition < c.wantedExecutions && !c.stopRequested);
    if (c.repetition == 0) {
        writeLabelBack(t);
        // The worksheet is still written, but a script must learn that a
        // command of it did nothing: the message it failed with, or else
        // which command did nothing and why.
        if (t.rt.lastMessage.empty())
            noteFailure(t.rt, "Cell " + cell + ": " + shown + " did nothing: " + c.whyNothingDone);
        else
            noteFailureShown(t.rt);
    }
}

void endRun(Transfer& t) {
    Runtime& rt = t.rt;
    rt.batchLog.close();
    releaseAllSources(t.sources);
    discardWorksheetFiles(t);
    stopClock(rt);
    closeFullScreenWindow(rt);
    endProgram(0);
}

int runQvsheet(Runtime& rt) {
    // Outlives the end-of-program hooks, which throw away the temporary
    // files of a run that did not complete.
    std::unique_ptr<Qvsheet> program;
    return runProgram(rt, [&rt, &program] {
        if (!startProgram(rt, startupOptions())) return;
        program = std::make_unique<Qvsheet>(rt);
        registerExitHook(rt, [&program] {
            if (program) program->discardFiles();
        });
        program->run();
    });
}
