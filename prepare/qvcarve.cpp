/*
 * Prepares a report from a dialog or a batch run: it asks for the files, loads or defines a
 * layout, has the records written and saves the description. Preparation::run drives this in
 * order, with runFileDialogs moving through DialogStep values and defineLayout through step_
 * values until stepRun. The dialogs fill files_ and kind_ and leave the report and the target open
 * for the later steps. Early exits go through endPreparation, which closes the files and ends the
 * program. With --layout-text, runQvcarve prints a stored layout instead.
 */
#include "prepare/qvcarve.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "common/batch_log.h"
#include "common/file_chooser.h"
#include "common/file_names.h"
#include "common/file_replacement.h"
#include "common/help_viewer.h"
#include "common/keyboard_clock.h"
#include "common/line_editor.h"
#include "common/menu_form.h"
#include "common/program_error.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/standard_streams.h"
#include "common/startup.h"
#include "prepare/description_file.h"
#include "prepare/extraction_engine.h"
#include "prepare/field_definition.h"
#include "prepare/layout_file.h"
#include "prepare/pattern_screen.h"
#include "prepare/report_reader.h"
#include "prepare/report_window.h"
#include "prepare/selection.h"

namespace {

// What the rows that show a file name leave for it.
constexpr std::size_t shownNameWidth = 58;
constexpr int reportNameHelp = 14;

// Steps of the definition loop; also the bases of the help contexts.
constexpr int stepStart = 10;
// kindHelp and the menus build help contexts from the step, so a step's value cannot change
// without its help contexts.
constexpr int stepRecord = 20;
constexpr int stepFields = 30;
constexpr int stepMenu = 40;
constexpr int stepRun = 50;

// Steps of the file dialog sequence.
enum class DialogStep { reportName, sourceMenu, descriptionName, targetName, done, giveUp };

// Both rows come to 80 characters without the colour codes: 1 + 33 + 1 + 10 + 1 + 33 + 1 above,
// and 1 + 31 + 17 + 30 + 1 below. A change of a title needs its padding changed too.
ScreenTemplate screenFrame() {
    const ShortString frame = colourCode(Palette::ScreenFrame);
    return titleFrame(Palette::ScreenFrame,
                      frame + "\xC9" + repeated(33, '\xCD') + " " + colourCode(Palette::SuiteName) + "VELTRAMOND" +
                          frame + " " + repeated(33, '\xCD') + "\xBB",
                      frame + "\xBA" + colourCode(Palette::ProgramTitle) + repeated(31, ' ') + "DATA PREPARATION " +
                          repeated(30, ' ') + frame + "\xBA");
}

ShortString menuItem(const char* number, const char* text) {
    return colourCode(Palette::MenuNumber) + number + colourCode(Palette::MenuText) + text;
}

// The position in the list is the number menu.run returns, so the order must agree with the switch
// in sourceMenu.
std::vector<ShortString> sourceMenuItems() {
    return {menuItem(" 0. ", "Main menu "), menuItem(" 1. ", "Create new description file "),
            menuItem(" 2. ", "Process using existing description file "),
            menuItem(" 3. ", "Edit using existing description file "), ShortString()};
}

// The order must agree with modeOfMenuItem and with the numbers processingMenu tests: 0, 1 and 7
// are handled there, 2 to 6 go through the table.
std::vector<ShortString> processingMenuItems() {
    return {menuItem(" 0. ", "Main Menu  "),
            menuItem(" 1. ", "Redefine records and fields "),
            menuItem(" 2. ", "Process the whole file automatically "),
            menuItem(" 3. ", "Select records interactively "),
            menuItem(" 4. ", "Select records and save selection "),
            menuItem(" 5. ", "Remove lines interactively "),
            menuItem(" 6. ", "Remove lines and save selection "),
            menuItem(" 7. ", "Find records by their look "),
            ShortString()};
}

// Indexed by the menu item, with entries for 0 to 6 only. Entries 0 and 1 just fill the places
// before 2, as processingMenu ends or returns before it would read them.
constexpr PreparationMode modeOfMenuItem[] = {PreparationMode::automatic,     PreparationMode::automatic,
                                              PreparationMode::automatic,     PreparationMode::selectRecords,
                                              PreparationMode::selectAndSave, PreparationMode::removeLines,
                                              PreparationMode::removeAndSave};

// Enter on a pattern, a directory or a bare drive opens the chooser.
bool wantsChooser(const ShortString& name) { return isPattern(name); }

void clearWorkArea(Runtime& rt) { fillArea(rt, ' ', Palette::WorkArea, 2, 4, 79, 22, Origin::Screen); }

// What endPreparation closes before it ends the program.
void closePreparation(Runtime& rt) {
    rt.bufferedInput.closeInput();
    // A record file still open here was not finished: the old one stays.
    rt.bufferedOutput.discardOutput();
    if (rt.batchMode) rt.batchLog.close();
}

// One run of QVCARVE.
class Preparation {
public:
    explicit Preparation(Runtime& rt) : rt_(rt), reader_(rt), window_(rt, reader_) {}

    // Needs a started program. A step that fails ends the program through endPreparation, so what
    // follows can count on the step before.
    void run() {
        step_ = stepStart;
        runFileDialogs();

        if (kind_ != PreparationKind::createNew) {
            if (!loadDescription(rt_, files_.description, layout_)) endPreparation(rt_);
            // A layout file beside the description is the layout.
            const ShortString layoutFile = layoutFileName(files_.description);
            if (fileExists(rt_, layoutFile) && !loadLayoutFile(rt_, layoutFile, layout_, patterns_))
                endPreparation(rt_);
        }
        if (kind_ == PreparationKind::editExisting) {
            // A layout with a saved selection goes straight to the run, still as editExisting.
            // With another mode it is treated like a new one from the processing menu on, so the
            // user can change it.
            if (layout_.mode == PreparationMode::selectAndSave || layout_.mode == PreparationMode::removeAndSave) {
                step_ = stepRun;
            } else {
                kind_ = PreparationKind::createNew;
                step_ = stepMenu;
            }
        }
        if (kind_ != PreparationKind::processExisting) defineLayout();

        std::int32_t recordsWritten = 0;
        const bool written = runPreparation(rt_, window_, layout_, selection_, kind_, files_, &recordsWritten,
                                            &patterns_);
        // Saved even when no records were written, as the user's definition would be lost
        // otherwise.
        if (kind_ != PreparationKind::processExisting) saveOrEnd();
        if (written) {
            // A run that wrote records but left a failure behind is not marked as done.
            if (rt_.failure.empty()) rt_.jobDone = true;
            if (!rt_.batchMode) {
                pressAnyKey(rt_, intText(recordsWritten) + " records written to " + files_.target, ",");
                showFormsFound();
            }
        }
        closePreparation(rt_);  // the end as endPreparation makes it, without unwinding to get there
    }

private:
    // The fields whose values were read in another form than plain
    // numbers, as many as fit on the message row.
    void showFormsFound() {
        ShortString found;
        for (const DescriptionRecord& f : layout_.fields) {
            const ShortString form = formDescription(f.form);
            if (form.empty()) continue;
            found += (found.empty() ? "" : "; ") + f.name + " " + form;
        }
        if (found.empty()) return;
        constexpr std::size_t room = 52;
        // A text of 60 characters keeps its first 49 and gets three dots, which makes 52.
        if (found.size() > room) found = found.substr(0, room - 3) + "...";
        pressAnyKey(rt_, found, ",");
    }

    // Steps 10 to 40 until the extraction is to run.
    void defineLayout() {
        // The processing menu sets step_ back to stepStart to define anew or on to stepRun, or
        // leaves it as it is, which shows the menu again.
        while (step_ != stepRun) {
            switch (step_) {
            case stepStart:
                clearWorkArea(rt_);
                // Choosing to redefine comes back here, so the old window state and layout are
                // dropped before a new record is marked.
                window_.reset();
                layout_.release();
                step_ = stepRecord;
                break;
            case stepRecord:
                if (!defineRecord(rt_, window_, layout_, files_.report)) endPreparation(rt_);
                step_ = stepFields;
                break;
            case stepFields:
                defineFields(rt_, window_, layout_);
                step_ = stepMenu;
                break;
            default: processingMenu(); break;
            }
        }
    }

    void processingMenu() {
        clearWorkArea(rt_);
        showBanner(rt_);  // the last marking instruction no longer applies
        writeAt(rt_, 3, 4, "Description file: " + shortenedPath(files_.description, shownNameWidth), Palette::Label,
                Origin::Screen);
        writeAt(rt_, 3, 5, "Target file: " + shortenedPath(files_.target, shownNameWidth), Palette::Label,
                Origin::Screen);
        setCursorShape(rt_, 0);
        MenuForm menu;
        menu.firstRow = 8;
        menu.rowStep = 2;
        menu.initial = 1;
        menu.enabled.set();
        menu.items = processingMenuItems();
        menu.helpBase = step_;
        menu.inWindow = false;
        const int item = menu.run(rt_);
        if (item == 0) {
            // Automatic mode is set on leaving, so that a later edit of this description opens the
            // menu; a mode with a saved selection would go straight to the run.
            layout_.mode = PreparationMode::automatic;
            if (kind_ == PreparationKind::createNew) saveOrEnd();
            endPreparation(rt_);
        }
        if (item == 1) {
            step_ = stepStart;
            // The patterns describe the look of the old record and do not fit a new one.
            patterns_ = LayoutPatterns{};
            return;
        }
        if (item == 7) {
            if (definePatterns(rt_, window_, layout_, patterns_)) {
                layout_.mode = PreparationMode::automatic;
                step_ = stepRun;
            }
            return;
        }
        // Items 2 to 6 work without looks. Emptying the patterns also makes saveOrEnd remove a
        // layout file left from before; item 4, for example, then goes on with selectAndSave.
        patterns_ = LayoutPatterns{};
        layout_.mode = modeOfMenuItem[item];
        step_ = stepRun;
    }

    // The description as ever; the layout file beside it while the layout
    // has patterns, and none otherwise.
    void saveOrEnd() {
        if (!saveDescription(rt_, layout_, files_.description)) endPreparation(rt_);
        const ShortString layoutFile = layoutFileName(files_.description);
        if (!patterns_.empty()) {
            if (!saveLayoutFile(rt_, layoutFile, layout_, patterns_)) endPreparation(rt_);
        } else if (fileExists(rt_, layoutFile)) {
            // run loads a layout file over the description, so one left here would bring the old
            // patterns back.
            rt_.platform.files.remove(layoutFile);
        }
    }

    // The report, what to do with it, the description and the target.
    void runFileDialogs() {
        Window* w = makeWindow(rt_, 2, 4, 79, 22, Origin::Screen);
        activateWindow(rt_, w);
        setCursorShape(rt_, 0);
        DialogStep step = DialogStep::reportName;
        // Each dialog returns the next step, which may be an earlier one: Esc at the description
        // or target name leads back to the source menu, Esc at the report name gives up.
        while (step != DialogStep::done && step != DialogStep::giveUp) {
            switch (step) {
            case DialogStep::reportName: step = askReportName(); break;
            case DialogStep::sourceMenu: step = sourceMenu(); break;
            case DialogStep::descriptionName: step = askDescriptionName(); break;
            default: step = askTargetName(); break;
            }
        }
        if (step == DialogStep::giveUp) endPreparation(rt_);
        closeWindow(rt_, w);
    }

    // Edits a file name in the dialog window; F1 shows help, F2 or Enter on
    // a pattern opens the chooser. Returns Enter or Esc. A name longer than
    // a name can be is refused (a batch run ends with the message).
    KeyCode editName(int labelCol, int row, const ShortString& label, ShortString& name, int helpContext,
                     const ShortString& chooserExtension) {
        const CharSet exitChars = charSetOf("\r\x1b");
        CharSet exitScans;
        exitScans.set(static_cast<std::size_t>(-Key::F1));
        exitScans.set(static_cast<std::size_t>(-Key::F2));
        // Help and the chooser return to the field with the name as it then stands, so a chosen
        // name still needs Enter.
        for (;;) {
            writeAt(rt_, labelCol, row, label, Palette::Label, Origin::Window);
            const int col = labelCol + static_cast<int>(label.size());
            // The field reaches to the right edge: in an area 78 wide with the field at column 28
            // it is 51 wide.
            const int width = areaWidth(rt_) - col + 1;
            KeyCode key = editField(rt_, col, row, fileNameChars, width, static_cast<int>(fileNameMaxLength), exitChars,
                                    exitScans, name, Palette::FieldEdit, Palette::Value, Origin::Window);
            if (key == Key::F1) {
                showHelp(rt_, helpContext);
                continue;
            }
            // In a batch run Enter on a pattern opens no chooser, since nobody is there to pick a
            // file; the pattern goes on as a name.
            if (key == Key::F2 || (key == Key::Enter && !rt_.batchMode && wantsChooser(name))) {
                ShortString chosen;
                if (chooseFile(rt_, name, chosen, chooserExtension)) name = chosen;
                continue;
            }
            if (key == Key::Esc) return Key::Esc;
            if (fileNameTooLong(name)) {
                reportFailure(rt_, fileNameTooLongMessage(name));
                if (rt_.batchMode) endPreparation(rt_);
                continue;
            }
            // An empty name is asked for again, except in a batch run: there it goes back to the
            // caller, which refuses it and gives up instead of asking forever.
            if (!name.empty() || rt_.batchMode) return Key::Enter;
        }
    }

    DialogStep askReportName() {
        clearOutputArea(rt_);
        if (rt_.batchMode) files_.report = rt_.args[0];
        const int middleRow = (areaHeight(rt_) + 1) / 2;
        if (editName(3, middleRow, "Name of file to prepare: ", files_.report, reportNameHelp, "*") == Key::Esc)
            return DialogStep::giveUp;
        if (rt_.batchMode && namesStandardStream(files_.report) && !standardInputReady()) return DialogStep::giveUp;
        if (!files_.report.empty() && reader_.openReport(files_.report)) {
            if (!reader_.scan().binary) {
                const ShortString notice = reportNotice(reader_.scan());
                if (!notice.empty()) pressAnyKey(rt_, notice, ",");
                return DialogStep::sourceMenu;
            }
            // Refused before any description or record file is touched.
            rt_.bufferedInput.closeInput();
            beep(rt_);
            pressAnyKey(rt_, fileBaseName(files_.report) + " is no text report: it holds NUL bytes", ",");
        } else {
            beep(rt_);
            pressAnyKey(rt_, "File " + fileBaseName(files_.report) + " not found", ",");
        }
        // An interactive user may try another name; a batch run has no second one.
        return rt_.batchMode ? DialogStep::giveUp : DialogStep::reportName;
    }

    // A report from standard input is copied first; the records then go
    // to the file the description names, as no report name can lend its own.
    bool standardInputReady() {
        if (rt_.args.size() < 2) {
            reportFailure(rt_, "A report from standard input needs a description file");
            return false;
        }
        // Standard input can be read only once, so a copy that is already there is used again.
        if (rt_.standardInputCopy || copyStandardInput(rt_)) return true;
        reportFailure(rt_, "Error reading file: standard input");
        return false;
    }

    DialogStep sourceMenu() {
        clearOutputArea(rt_);
        writeAt(rt_, 2, 1, "Source file: " + shortenedPath(files_.report, shownNameWidth), Palette::Label,
                Origin::Window);
        MenuForm menu;
        menu.firstRow = 6;
        menu.rowStep = 2;
        menu.initial = rt_.batchMode ? 2 : 1;
        menu.enabled.set();
        menu.items = sourceMenuItems();
        menu.helpBase = step_;
        menu.inWindow = true;
        switch (menu.run(rt_)) {
        // askReportName left the report open, and it must be closed before another is chosen.
        case 0: rt_.bufferedInput.closeInput(); return DialogStep::reportName;
        case 1: kind_ = PreparationKind::createNew; break;
        case 2: kind_ = PreparationKind::processExisting; break;
        default: kind_ = PreparationKind::editExisting; break;
        }
        return DialogStep::descriptionName;
    }

    // The help context for the description and target names: with step_ at 10, a kind whose value
    // is 1 gives 10 + 1 + 1 = 12.
    int kindHelp() const { return step_ + 1 + static_cast<int>(kind_); }

    DialogStep askDescriptionName() {
        // Without a second argument the name is derived from the report's. In both cases the
        // extension becomes DES, whatever was given.
        const bool givenName = rt_.batchMode && rt_.args.size() >= 2;
        ShortString name = replaceExtension(givenName ? ShortString(rt_.args[1]) : files_.report, "DES");
        if (editName(6, 15, "Name of description file: ", name, kindHelp(), "DES") == Key::Esc)
            return DialogStep::sourceMenu;
        files_.description = name;
        files_.selection = selectionFileName(name);
        if (descriptionAccepted()) return DialogStep::targetName;
        return rt_.batchMode ? DialogStep::giveUp : DialogStep::descriptionName;
    }

    bool descriptionAccepted() {
        const ShortString& name = files_.description;
        if (name.empty()) return false;
        // A new description is an output, so the user confirms its replacement; the selection file
        // beside it is replaced without a question. Each list names the files chosen so far.
        if (kind_ == PreparationKind::createNew)
            return outputNameAccepted(name, false, {files_.report}) &&
                   outputNameAccepted(files_.selection, true, {files_.report, name});
        // For the other kinds the file must exist and pass the format probe before a target is
        // asked for.
        if (!fileExists(rt_, name)) {
            pressAnyKey(rt_, "File " + fileBaseName(name) + " not found", ",");
            return false;
        }
        if (!probeDescription(rt_, name, kind_ == PreparationKind::processExisting)) {
            pressAnyKey(rt_, "Error : wrong description file format", ",");
            return false;
        }
        return true;
    }

    DialogStep askTargetName() {
        ShortString name = replaceExtension(files_.description, "QVR");
        if (editName(6, 17, "Name  of file to create : ", name, kindHelp(), "QVR") == Key::Esc)
            return DialogStep::sourceMenu;
        files_.target = name;
        const ShortString information = informationFileName(files_.description);
        // The checks of both names and the temporary file's name look at the folder once.
        const LookupsTogether together(rt_.platform.files);
        // Target and information file are both checked before the target is opened, so a refusal
        // of either leaves no output open. The target is also in the second list, which keeps the
        // two names apart.
        if (!name.empty() && outputNameAccepted(name, false, {files_.report, files_.description, files_.selection}) &&
            outputNameAccepted(information, true, {files_.report, files_.description, files_.selection, name})) {
            if (rt_.bufferedOutput.openOutput(name, true)) return DialogStep::done;
            pressAnyKey(rt_, "Cannot create file " + name, ",");
        }
        return rt_.batchMode ? DialogStep::giveUp : DialogStep::targetName;
    }

    // An output name passes when it is none of the files the run reads or
    // writes besides (compared as files, links followed), an existing file
    // may be replaced (the user allows it, or it is forced) and the folder
    // takes a new file. Nothing is created or emptied here: every output is
    // written under a temporary name and replaces the old file when done.
    bool outputNameAccepted(const ShortString& name, bool forced, std::initializer_list<ShortString> inUse) {
        const LookupsTogether together(rt_.platform.files);
        std::vector<ShortString> taken(inUse);
        // The batch log is an output of its own, so no other output may take its name.
        taken.push_back(batchLogName());
        if (sameAsAny(rt_, name, taken)) {
            pressAnyKey(rt_, "Cannot create file " + name, ",");
            return false;
        }
        if (forced)
            keepWhenReplaced(rt_, name);
        else if (!confirmOverwrite(rt_, name, "Overwrite existing file "))
            return false;
        if (canCreate(rt_, name)) return true;
        pressAnyKey(rt_, "Cannot create file " + name, ",");
        return false;
    }

    Runtime& rt_;
    // Must stay declared before window_: members are built in this order, and window_ is handed
    // the reader.
    ReportReader reader_;
    ReportWindow window_;
    RecordLayout layout_;
    SelectionList selection_;
    LayoutPatterns patterns_;
    PreparationFiles files_;
    // Tells run whether to load a layout, define one or both; run may turn editExisting into
    // createNew.
    PreparationKind kind_ = PreparationKind::createNew;
    int step_ = stepStart;
};

StartupOptions qvcarveStartup() {
    StartupOptions options;
    options.programName = "QVCARVE";
    options.titleTemplate = screenFrame();
    options.usesBufferedFiles = true;
    options.logOpening = "********* QVCARVE ";
    options.logClosing = "*********";
    return options;
}

}  // namespace

// Callers rely on this not returning, as they put no return after it.
void endPreparation(Runtime& rt) {
    closePreparation(rt);
    endProgram(0);
}

// first may be empty. It runs before the files are closed, so it can still use them.
void endPreparation(Runtime& rt, const EndPreparation& first) {
    if (first) first();
    endPreparation(rt);
}

// main calls this before a Runtime exists, so it works on the bare arguments; without arguments
// the answer is false.
bool readsStandardInput(const std::vector<std::string>& args) { return !args.empty() && namesStandardStream(args[0]); }

namespace {
// qvcarve --layout-text NAME: the layout of NAME.DES (or NAME.LAY beside
// it) as text on standard output; what to keep in git or edit as NAME.LAY.
int printLayoutText(Runtime& rt) {
    // startProgram is not called on this path, so the program name and, below, batch mode are set
    // by hand.
    rt.programName = "QVCARVE";
    if (rt.args.size() != 2) {
        rt.platform.console.writeErrorLine("qvcarve: --layout-text takes the name of a description file");
        return exitJobNotDone;
    }
    const ShortString description = replaceExtension(rt.args[1], "DES");
    const ShortString layoutFile = layoutFileName(description);
    RecordLayout layout;
    LayoutPatterns patterns;
    rt.batchMode = true;
    if (!fileExists(rt, layoutFile) && !fileExists(rt, description)) {
        rt.platform.console.writeErrorLine("qvcarve: File " + fileBaseName(description) + " not found");
        return exitJobNotDone;
    }
    // A layout file alone is enough and is then loaded without the description.
    const bool loaded = fileExists(rt, layoutFile) ? loadLayoutFile(rt, layoutFile, layout, patterns)
                                                   : loadDescription(rt, description, layout);
    if (!loaded) {
        rt.platform.console.writeErrorLine("qvcarve: " + rt.lastMessage);
        return exitJobNotDone;
    }
    ShortString text = layoutText(layout, patterns);
    std::erase(text, '\r');
    rt.platform.console.write(text);
    return 0;
}
}  // namespace

int runQvcarve(Runtime& rt) {
    // Tested first, as printing a layout needs neither the program's start nor its dialogs.
    if (!rt.args.empty() && rt.args[0] == "--layout-text") return printLayoutText(rt);
    return runProgram(rt, [&rt] {
        if (!startProgram(rt, qvcarveStartup())) return;
        setColour(rt, Palette::WorkArea);
        Preparation preparation(rt);
        preparation.run();
    });
}
