/*
 * Steers a conversion from the format menu through the file names to the finished output, at the
 * keyboard or as a batch run. The class is a state machine: run() calls one method per state, and
 * the number that method returns picks the next. Format selection fills the shared settings, the
 * file-name step opens the record file, and the conversion uses both and closes the file. A batch
 * run goes through the same screens once, with settings from the command line. The free functions
 * after the class turn keywords and parameters into menu items and settings.
 */
#include "convert/qvconv.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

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
#include "common/record_file.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/standard_streams.h"
#include "common/startup.h"
#include "convert/converted_file_display.h"

namespace {

constexpr int promptRow = 22;

constexpr int stateConversion = 30;
// Not a state: the step ended the program.
constexpr int programEnds = -1;

// Both file labels start at column 3 and are 13 characters long, so the fields begin at 3 + 13 =
// 16.
constexpr int fieldColumn = 16;
constexpr int inputRow = 8;
constexpr int outputRow = 11;
// The blank between the brackets is character 19 of "Field delimiter: [ ]", which starts at column
// 2: 2 + 18 = 20. A change to that label has to move this too.
constexpr int delimiterColumn = 20;

constexpr std::uint8_t lineEndDelimiter = 10;
// Stands for code 10 in the one-character delimiter field; askDelimiter turns it back into the
// code.
constexpr char lineEndGlyph = '\x19';

// A row's place in the table is its menu number less one, so the order of rows ties together the
// menu, the keyword table and the help contexts. The label goes into the menu, the title onto the
// file-name screen.
struct FormatRow {
    OutputFormat format;
    const char* menuLabel;
    const char* title;
};
// Menu items 1 to 10.
constexpr std::array<FormatRow, 10> formatRows{{
    {OutputFormat::ASCII, "ASCII ", "ASCII with field delimiter "},
    {OutputFormat::DBASE2, "dBASE II ", "dBASE II"},
    {OutputFormat::DBASE3, "dBASE III ", "dBASE III"},
    {OutputFormat::CSV, "CSV ", "CSV"},
    {OutputFormat::SYLK, "Multiplan (Symbolic SYLK) ", "SYLK"},
    {OutputFormat::DIF, "DIF ", "DIF"},
    {OutputFormat::SIF, "SIF (Open Access I) ", "SIF"},
    {OutputFormat::JSONL, "JSON Lines ", "JSON Lines"},
    {OutputFormat::XLSX, "XLSX (spreadsheet) ", "XLSX"},
    {OutputFormat::SQLITE, "SQLite database ", "SQLite"},
}};
// Help contexts jump here: item 7 has 17, item 8 has 50 and item 10 has 52.
constexpr int firstNewFormatItem = 8;
// Items 0 to 7 have the help contexts 10 to 17; 20 on belong to the file
// names, so the later items have theirs from 50 on.
int formatHelpContext(int item) { return item < firstNewFormatItem ? 10 + item : 50 + item - firstNewFormatItem; }

// The word must be in capitals and no longer than five characters, or no word from the command
// line could equal it.
struct Keyword {
    std::string_view word;
    int item;
};
// Keywords are cut to 5 characters before they are looked up: "SQLIT" is
// what SQLITE becomes.
constexpr std::array<Keyword, 20> keywords{{
    {"TXT", 1}, {"ASCII", 1}, {"ASCI", 1}, {"ASC", 1},  {"DB2", 2},    {"DB3", 3},  {"DBF", 3},
    {"CSV", 4}, {"CVS", 4},   {"SYLK", 5}, {"SLK", 5},  {"DIF", 6},    {"DIF1", 6}, {"DIF2", 6},
    {"SIF", 7}, {"JSONL", 8}, {"JSON", 8}, {"XLSX", 9}, {"SQLIT", 10}, {"SQL", 10},
}};

// The suite's name in the top border, the program's title on row 2.
ScreenTemplate titleTemplate() {
    // Both rows come to 80 columns without the colour codes: 1 + 33 + 12 + 33 + 1 for the border
    // and 1 + 31 + 17 + 30 + 1 for the title. A longer text needs as many fewer fill characters.
    const ShortString frame = colourCode(Palette::ScreenFrame);
    return titleFrame(Palette::ScreenFrame,
                      frame + '\xC9' + repeated(33, '\xCD') + colourCode(Palette::SuiteName) + " VELTRAMOND " + frame +
                          repeated(33, '\xCD') + '\xBB',
                      frame + '\xBA' + repeated(31, ' ') + colourCode(Palette::ProgramTitle) + "FORMAT CONVERSION" +
                          repeated(30, ' ') + frame + '\xBA');
}

StartupOptions startupOptions() {
    StartupOptions o;
    o.programName = "QVCONV";
    o.titleTemplate = titleTemplate();
    o.usesBufferedFiles = true;
    o.logOpening = "*********  QVCONV ";
    o.logClosing = " *********";
    return o;
}

// The keys passed here must have negative codes, because the set is indexed by the code with its
// sign turned. A positive code would wrap round to a huge index.
CharSet scanCodes(std::initializer_list<KeyCode> keys) {
    CharSet set;
    for (KeyCode k : keys) set.set(static_cast<std::size_t>(-k));
    return set;
}

const CharSet yesNo = charSetOf("\x1bNYny");
const CharSet enterOrEsc = charSetOf("\r\x1b");

bool isYes(KeyCode k) { return k == 'Y' || k == 'y'; }
bool isDbase(OutputFormat f) { return f == OutputFormat::DBASE2 || f == OutputFormat::DBASE3; }
// Written in UTF-8 whatever is asked, with no blanks around the text.
bool isModernFormat(OutputFormat f) {
    return f == OutputFormat::JSONL || f == OutputFormat::XLSX || f == OutputFormat::SQLITE;
}
// Files that are no text to show: the options menu is left out after them.
bool isBinary(OutputFormat f) { return isDbase(f) || f == OutputFormat::XLSX || f == OutputFormat::SQLITE; }

// One run of the program: its settings, the open record file and where it is.
class Qvconv {
public:
    explicit Qvconv(Runtime& rt) : rt_(rt) {}

    void run() {
        workWindow_ = makeWindow(rt_, 2, 4, 79, 22, Origin::Screen);
        activateWindow(rt_, workWindow_);
        int state = stateFormatSelection;
        for (;;) {
            // A state method hands back the state to enter next. A number without a case of its
            // own leads to format selection.
            int next;
            switch (state) {
            case stateFileNames: next = fileNames(); break;
            case stateConversion: next = conversion(); break;
            case stateOptions: next = options(); break;
            default: next = formatSelection(); break;
            }
            if (next == programEnds) break;
            state = next;
            // Stops a batch run before the options menu is entered, after the conversion has
            // already been done.
            if (rt_.batchMode && state >= stateOptions) break;
        }
        endOfProgram();
    }

private:
    void clearWorkArea() {
        setColour(rt_, Palette::WorkArea);
        clearOutputArea(rt_);
    }

    // State 10.
    int formatSelection() {
        clearWorkArea();
        writeAt(rt_, 2, 1, "Output format selection:", Palette::Label, Origin::Window);
        int highlighted = 1;
        if (rt_.batchMode) {
            if (!batchParametersRead_) {
                // Set before the reading, so that the command line fills the settings at most once
                // in a run.
                batchParametersRead_ = true;
                batchItem_ = readBatchParameters(rt_.args, settings_);
                // An unknown word ends the program here, before a record file is opened or an
                // output begun.
                const ShortString notTaken = batchWordNotTaken(rt_.args);
                if (!notTaken.empty()) {
                    // A word mistyped would otherwise leave its option unset without a sign.
                    rt_.lastMessage = "Parameter " + notTaken + " not known";
                    logLine(rt_, rt_.lastMessage);
                    return programEnds;
                }
                // Without a keyword the message is shown and the menu then starts on item 0, the
                // one that leaves the program.
                if (batchItem_ == formatMenuMainMenu) {
                    rt_.lastMessage = "Output format missing";
                    ask(rt_, promptRow, rt_.lastMessage, CharSet(), 2, noAnswerKey);
                }
            }
            highlighted = batchItem_;
        }
        for (;;) {
            const int item = formatMenu(highlighted).run(rt_);
            if (item == formatMenuMainMenu) return programEnds;
            // Must be set before the questions, since askFormatQuestions and askLayoutQuestions
            // choose by the format in the settings.
            settings_.outputFormat = formatOfMenuItem(item);
            // Esc on any of the format's questions brings the menu back.
            if (askFormatQuestions() != Key::Esc) return stateFileNames;
            // After Esc the menu comes back on the format just tried, not on the first one.
            highlighted = item;
        }
    }

    MenuForm formatMenu(int highlighted) const {
        MenuForm menu;
        menu.firstRow = 3;
        menu.rowStep = 1;
        menu.initial = highlighted;
        menu.helpBase = 10;
        menu.helpContextOf = formatHelpContext;
        menu.inWindow = true;
        menu.items.push_back(menuItem(0, "Main menu "));
        // Items go in by number, so that an item's index is also the number shown and the value
        // run() is compared with.
        for (std::size_t i = 0; i < formatRows.size(); ++i)
            menu.items.push_back(menuItem(static_cast<int>(i) + 1, formatRows[i].menuLabel));
        // Runs before the empty last entry is added: indexes 0 to 10 are enabled, and index 11 is
        // left out.
        for (std::size_t i = 0; i < menu.items.size(); ++i) menu.enabled.set(i);
        menu.items.push_back("");
        return menu;
    }

    static ShortString menuItem(int number, const char* label) {
        return colourCode(Palette::MenuNumber) + " " + intText(number) + ". " + colourCode(Palette::MenuText) + label;
    }

    // The questions the chosen format asks; the key that ended the last one.
    KeyCode askFormatQuestions() {
        const KeyCode k = askLayoutQuestions();
        // The dBASE, JSON Lines, XLSX and SQLite formats have no character set to choose, so their
        // layout answer is the last one. The caller only tests for Esc; a 0 for "nothing asked"
        // lets it go on.
        if (k == Key::Esc || isDbase(settings_.outputFormat) || isModernFormat(settings_.outputFormat)) return k;
        const KeyCode set = askCharacterSet();
        if (set == Key::Esc || settings_.outputFormat != OutputFormat::CSV) return set;
        // What spreadsheet programs and data tools look for in a CSV file.
        const KeyCode names = askYesNo("Field names in the first row (Y/N) ? ", settings_.csvFieldNames);
        // The byte-order mark belongs to UTF-8, so with code page 437 the question is left out and
        // the flag keeps its value.
        if (names == Key::Esc || settings_.cp437Output) return names;
        return askYesNo("UTF-8 byte-order mark (Y/N) ? ", settings_.byteOrderMark);
    }

    // A question whose answer sets a flag, unless it is Esc.
    KeyCode askYesNo(const ShortString& question, bool& flag) {
        // The flag's present value is the suggested answer, so an earlier choice comes up again
        // for the next conversion.
        const KeyCode k = ask(rt_, promptRow, question, yesNo, 1, flag ? 'Y' : 'N');
        if (k != Key::Esc) flag = isYes(k);
        return k;
    }

    // Text outputs are written in the set Linux readers take for the
    // format, unless the user wants the stored bytes as they are.
    KeyCode askCharacterSet() {
        const KeyCode k = ask(rt_, promptRow, "Code page 437 characters (Y/N) ? ", yesNo, 1,
                              settings_.cp437Output ? 'Y' : 'N');
        if (k != Key::Esc) settings_.cp437Output = isYes(k);
        return k;
    }

    KeyCode askLayoutQuestions() {
        // Sets how blanks are treated for the format and asks what else its layout needs. A result
        // of 0 means that no question was asked, which callers must keep apart from Esc.
        switch (settings_.outputFormat) {
        case OutputFormat::DBASE2:
        case OutputFormat::DBASE3: settings_.keepBlanks = true; return 0;
        case OutputFormat::SYLK:
        case OutputFormat::SIF: settings_.keepBlanks = false; return 0;
        case OutputFormat::DIF: {
            settings_.keepBlanks = false;
            const KeyCode k = ask(rt_, promptRow, "DIF with field names (Y/N) ? ", yesNo, 1,
                                  settings_.difFieldNames ? 'Y' : 'N');
            settings_.difFieldNames = isYes(k);
            return k;
        }
        case OutputFormat::JSONL:
        case OutputFormat::XLSX: settings_.keepBlanks = false; return 0;
        case OutputFormat::SQLITE:
            settings_.keepBlanks = false;
            return askYesNo("Add to the table if it exists (Y/N) ? ", settings_.sqliteAppend);
        case OutputFormat::ASCII:
        case OutputFormat::CSV: break;
        }
        // The question is the reverse of the flag: 'Y' deletes blanks and so clears keepBlanks,
        // which is why a set flag suggests 'N'.
        KeyCode k = ask(rt_, promptRow, "Delete blanks (Y/N) ? ", yesNo, 1, settings_.keepBlanks ? 'N' : 'Y');
        settings_.keepBlanks = !isYes(k);
        // Only the ASCII format goes on to the delimiter, and the key from that field then
        // replaces the answer to the first question.
        if (settings_.outputFormat == OutputFormat::ASCII && k != Key::Esc) k = askDelimiter();
        return k;
    }

    // The one-character field on the last row of the work area.
    KeyCode askDelimiter() {
        const int row = areaHeight(rt_);
        Window* box = makeWindow(rt_, 2, row, areaWidth(rt_), row, Origin::Window);
        writeAt(rt_, 2, row, "Field delimiter: [ ]", Palette::Label, Origin::Window);
        // The old value is kept for the comparison after editing, where it decides what the
        // line-end glyph in the field means.
        const std::uint8_t current = settings_.fieldDelimiter;
        ShortString text;
        // Code 10 is shown as its glyph and 0, no delimiter, as an empty field; another code is
        // shown as its own character.
        if (current == lineEndDelimiter)
            text = ShortString(1, lineEndGlyph);
        else if (current != 0)
            text = ShortString(1, static_cast<char>(current));
        KeyCode key = Key::Enter;
        // A batch run has its delimiter from the command line already, so it is only shown for 100
        // hundredths, one second, and the key stays Enter.
        if (rt_.batchMode) {
            writeAt(rt_, delimiterColumn, row, text, Palette::Value, Origin::Window);
            waitHundredths(rt_, 100);
        } else {
            // Character 0 is not accepted, because 0 in the settings means no delimiter; the user
            // gets that by emptying the field.
            key = editField(rt_, delimiterColumn, row, charRange(1, 255), 1, 1, enterOrEsc, CharSet(), text,
                            Palette::FieldEdit, Palette::Value, Origin::Window);
            // Esc leaves the delimiter alone. Otherwise the glyph means line end only if line end
            // was shown: with ',' as the old value, typing character 0x19 stores 25, not 10.
            if (key != Key::Esc) {
                if (text.empty())
                    settings_.fieldDelimiter = 0;
                else if (current == lineEndDelimiter && text[0] == lineEndGlyph)
                    settings_.fieldDelimiter = lineEndDelimiter;  // left as it was shown
                else
                    settings_.fieldDelimiter = static_cast<std::uint8_t>(text[0]);
            }
        }
        closeWindow(rt_, box);
        return key;
    }

    // State 20.
    int fileNames() {
        clearWorkArea();
        setCursorShape(rt_, 0);
        writeAt(rt_, 3, 2, "Output format: ", Palette::Label, Origin::Window);
        writeAt(rt_, 18, 2, formatTitle(settings_.outputFormat), Palette::Value, Origin::Window);
        writeAt(rt_, 3, inputRow, "Input file : ", Palette::Label, Origin::Window);
        writeAt(rt_, 3, outputRow, "Output file: ", Palette::Label, Origin::Window);
        for (;;) {
            // Leaving the input field without a file goes back to the format menu, or ends a batch
            // run, which has nobody to ask again.
            if (!inputFileField()) return rt_.batchMode ? programEnds : stateFormatSelection;
            if (outputFileField()) return stateConversion;
            // The input field has left a record file open. It has to be closed before the loop
            // returns to that field, where another may be opened.
            closeRecordFile();
            if (rt_.batchMode) return programEnds;
        }
    }

    // Counts both end columns: an area 70 columns wide leaves 70 - 16 + 1 = 55.
    int fieldWidth() { return areaWidth(rt_) - fieldColumn + 1; }

    // A name field as the line editor leaves it, with the name as completed.
    void showFinishedField(int row, const ShortString& name) {
        // The smaller of the room on the row and the longest name allowed, as for the field
        // itself. A longer name is cut on the screen only.
        const int width = std::min(fieldWidth(), static_cast<int>(fileNameMaxLength));
        // Underscores go down first and the name over them, so that the unused part still looks
        // like an empty field.
        fillArea(rt_, '_', Palette::WorkArea, fieldColumn, row, fieldColumn + width - 1, row, Origin::Window);
        writeAt(rt_, fieldColumn, row, cutTo(name, static_cast<std::size_t>(width)), Palette::Value, Origin::Window);
    }

    // True once a record file is open.
    bool inputFileField() {
        // Starts from the name used last, so it need not be typed again after the output field was
        // left or for another conversion.
        ShortString name = settings_.inputFileName;
        for (;;) {
            KeyCode key = editField(rt_, fieldColumn, inputRow, fileNameChars, fieldWidth(),
                                    static_cast<int>(fileNameMaxLength), enterOrEsc,
                                    scanCodes({Key::F1, Key::F2, Key::Down}), name, Palette::FieldEdit, Palette::Value,
                                    Origin::Window);
            const bool accepting = key == Key::Enter || key == Key::Down;
            if (key == Key::F1) {
                showHelp(rt_, 20);
            } else {
                // A pattern accepted with Enter or Down opens the file chooser as F2 does. In a
                // batch run it is taken as a plain name, as nobody is there to choose.
                if (accepting && isPattern(name) && !rt_.batchMode) key = Key::F2;
                if (key == Key::F2) {
                    chooseFile(rt_, name, name, "QVR");
                } else if (accepting && !name.empty()) {
                    // Position 0 means the name has no extension. The editor has already drawn the
                    // field, so the completed name must be drawn again.
                    if (extensionDotPos(name) == 0) {
                        name = withDefaultExtension(name, "QVR");
                        showFinishedField(inputRow, name);
                    }
                    // Checked after the extension is added, because the added characters can take
                    // a name over the limit.
                    if (fileNameTooLong(name)) {
                        reportFailure(rt_, fileNameTooLongMessage(name));
                        if (rt_.batchMode) return false;
                        continue;
                    }
                    // Kept even when the file is then not found or cannot be opened, so the field
                    // offers it again on the next visit. On success the output name is derived
                    // from it.
                    settings_.inputFileName = name;
                    if (fileExists(rt_, name)) {
                        if (openRecordFile(rt_, name, recordFile_)) return true;
                    } else {
                        pressAnyKey(rt_, "File " + fileBaseName(name) + " not found", ",");
                    }
                }
            }
            // Help, the file chooser and failed names all arrive here. At the keyboard the field
            // is edited again; a batch run gets a single try.
            if (key == Key::Esc || rt_.batchMode) return false;
        }
    }

    // True once the output name has passed its checks.
    bool outputFileField() {
        const ShortString extension = defaultExtension(settings_.outputFormat);
        // Proposes the input file's name with the format's extension, or the stream's name when
        // the command line asked for standard output.
        ShortString name = settings_.standardOutput ? ShortString(standardStreamName)
                                                    : replaceExtension(settings_.inputFileName, extension);
        for (;;) {
            KeyCode key = editField(rt_, fieldColumn, outputRow, fileNameChars, fieldWidth(),
                                    static_cast<int>(fileNameMaxLength), enterOrEsc,
                                    scanCodes({Key::F1, Key::F2, Key::Up}), name, Palette::FieldEdit, Palette::Value,
                                    Origin::Window);
            // Tested before the key is looked at, so with a stream none of the file checks below
            // is reached.
            if (settings_.standardOutput) {
                // A stream: nothing there to replace, nothing to ask.
                settings_.outputFileName = name;
                return true;
            }
            if (key == Key::F1) {
                showHelp(rt_, 21);
            } else {
                if (key == Key::Enter && isPattern(name) && !rt_.batchMode) key = Key::F2;
                if (key == Key::F2) {
                    chooseFile(rt_, name, name, extension);
                } else if (key == Key::Enter && fileNameTooLong(name)) {
                    reportFailure(rt_, fileNameTooLongMessage(name));
                } else if (key == Key::Enter && !name.empty()) {
                    const LookupsTogether together(rt_.platform.files);
                    // The input file is still open for reading here, and overwriting it would
                    // destroy the records to be converted. The batch log is ruled out next, and
                    // only then is the name checked for creating or replacing.
                    if (sameFile(rt_, name, settings_.inputFileName)) {
                        pressAnyKey(rt_, "Output file " + fileBaseName(name) + " is the input file", ",");
                    } else if (sameFile(rt_, name, batchLogName())) {
                        pressAnyKey(rt_, "Cannot create file " + fileBaseName(name), ",");
                    } else if (checkFileForMode(rt_, name, FileMode::OverwriteCreate)) {
                        // Stored only once the checks have passed; until then the settings keep
                        // the earlier output name.
                        settings_.outputFileName = name;
                        return true;
                    }
                }
            }
            // Esc and Up both give up the output name. The caller then closes the record file and,
            // at the keyboard, returns to the input field.
            if (key == Key::Esc || key == Key::Up || rt_.batchMode) return false;
        }
    }

    void closeRecordFile() {
        rt_.bufferedInput.closeInput();
        // Cleared together with the closing, so that no field list is left that describes a file
        // no longer open.
        recordFile_ = RecordFileInfo{};
    }

    // State 30.
    int conversion() {
        const int next = runConversion(rt_, settings_, recordFile_);
        // The job counts as done only when the conversion leads on to the options; its other
        // results leave the flag untouched.
        if (next == stateOptions) rt_.jobDone = true;
        // Closed whatever the result, since the file-name step opens the file anew for the next
        // conversion.
        closeRecordFile();
        // A batch run goes through the states once; it never starts again.
        if (rt_.batchMode && next < stateOptions) return programEnds;
        return next;
    }

    // State 40.
    int options() {
        clearWorkArea();
        setCursorShape(rt_, 0);
        // Binary outputs go straight back to format selection, so that the display item is not
        // offered for them.
        if (isBinary(settings_.outputFormat)) return stateFormatSelection;
        writeAt(rt_, 5, 4, "Options:", Palette::Label, Origin::Window);
        writeAt(rt_, 5, 5, ShortString(8, '\xCD'), Palette::Label, Origin::Window);
        MenuForm menu;
        menu.firstRow = 9;
        menu.rowStep = 2;
        menu.initial = 1;
        menu.helpBase = 40;
        menu.inWindow = true;
        for (const char* item : {" 0. Main menu ", " 1. Next conversion ", " 2. Display the converted file "})
            menu.items.push_back(colourCode(Palette::MenuNumber) + item);
        menu.items.push_back("");
        // Index 3, the empty last entry, is not enabled.
        menu.enabled.set(0).set(1).set(2);
        switch (menu.run(rt_)) {
        case 0: return programEnds;
        case 1: return stateFormatSelection;
        // Returning its own state brings the menu up again after the display.
        default: displayConvertedFile(rt_, settings_.outputFileName); return stateOptions;
        }
    }

    // The way out for all ends of run(). The files are tested first because a finished conversion
    // has closed its input already. The work window goes before the full-screen one that lies
    // around it.
    void endOfProgram() {
        if (rt_.bufferedOutput.isOpen()) rt_.bufferedOutput.closeOutput();
        if (rt_.bufferedInput.isOpen()) rt_.bufferedInput.closeInput();
        rt_.batchLog.close();
        stopClock(rt_);
        if (workWindow_) closeWindow(rt_, workWindow_);
        workWindow_ = nullptr;
        closeFullScreenWindow(rt_);
    }

    Runtime& rt_;
    // Lives as long as the program object, so the answers for one conversion are the suggestions
    // for the next.
    ConversionSettings settings_;
    // Describes an open file from the moment inputFileField returns true until closeRecordFile.
    RecordFileInfo recordFile_;
    Window* workWindow_ = nullptr;
    bool batchParametersRead_ = false;
    int batchItem_ = formatMenuMainMenu;
};

}  // namespace

// Compares the whole word in capitals and does not shorten it: "sqlit" gives 10, but "SQLITE"
// uncut gives 0, so callers cut to five characters first. The flag changes only for the DIF words:
// DIF and DIF1 set it, DIF2 clears it.
int formatItemOfKeyword(ShortString keyword, bool& difFieldNames) {
    upperCase(keyword);
    for (const Keyword& k : keywords) {
        if (keyword != k.word) continue;
        if (k.word.starts_with("DIF")) difFieldNames = k.word != "DIF2";
        return k.item;
    }
    return formatMenuMainMenu;
}

OutputFormat formatOfMenuItem(int item) {
    // Item 0, which is no format, and numbers past the table give ASCII, so the index below stays
    // within the rows.
    if (item < 1 || item > static_cast<int>(formatRows.size())) return OutputFormat::ASCII;
    return formatRows[static_cast<std::size_t>(item - 1)].format;
}

const char* formatTitle(OutputFormat f) {
    for (const FormatRow& r : formatRows)
        if (r.format == f) return r.title;
    return "";
}

bool writesStandardOutput(const std::vector<std::string>& args) {
    return args.size() > 2 && namesStandardStream(args[2]);
}

namespace {

// The command line without the "-" that names standard output, so that the
// options start at the third parameter.
std::vector<std::string> withoutStandardOutput(const std::vector<std::string>& parameters) {
    std::vector<std::string> args = parameters;
    // For CSV, DATA, "-", NAMES the result is CSV, DATA, NAMES: the option moves up to index 2,
    // where the option loops begin.
    if (writesStandardOutput(args)) args.erase(args.begin() + 2);
    return args;
}

ShortString optionWord(const std::string& parameter) {
    // Six characters are enough for APPEND, the longest option, so "appending" is taken as APPEND
    // too. readBatchParameters cuts to the same length, and the two must stay alike.
    ShortString word = cutTo(ShortString(parameter), 6);
    upperCase(word);
    return word;
}

// Options that switch something on wherever they stand after the file name.
constexpr std::array<std::string_view, 5> switchWords{"SUP", "CP437", "NAMES", "BOM", "APPEND"};
// Options that choose the delimiter, taken as the third or fourth parameter only.
constexpr std::array<std::string_view, 5> delimiterWords{"RC", "CR", "BLANK", "SPACE", "NONE"};

bool isOneOf(const ShortString& word, std::span<const std::string_view> words) {
    return std::find(words.begin(), words.end(), std::string_view(word)) != words.end();
}

}  // namespace

ShortString batchWordNotTaken(const std::vector<std::string>& parameters) {
    const std::vector<std::string> args = withoutStandardOutput(parameters);
    // Applies the rules of readBatchParameters without setting anything, so an option added there
    // has to be added to the word lists too. The first two parameters are the keyword and the file
    // name and are not checked.
    for (std::size_t i = 2; i < args.size(); ++i) {
        const ShortString word = optionWord(args[i]);
        const bool delimiterPlace = i < 4;
        if (isOneOf(word, switchWords)) continue;
        // A single character is a delimiter only at index 2 or 3: ";" is taken there, but reported
        // as unknown when it comes fifth.
        if (delimiterPlace && (word.size() == 1 || isOneOf(word, delimiterWords))) continue;
        // Given back as typed, neither cut nor in capitals, so that the message shows the user's
        // own word.
        return ShortString(args[i]);
    }
    return {};
}

int readBatchParameters(const std::vector<std::string>& parameters, ConversionSettings& settings) {
    // Must look at the full parameters, because the copy made next no longer has the "-".
    settings.standardOutput = writesStandardOutput(parameters);
    const std::vector<std::string> args = withoutStandardOutput(parameters);
    auto parameter = [&args](std::size_t i) { return i < args.size() ? ShortString(args[i]) : ShortString(); };
    ShortString input = parameter(1);
    int item = formatItemOfKeyword(cutTo(parameter(0), 5), settings.difFieldNames);
    // Keyword and file name may come in either order: "CSV DATA" and "DATA CSV" both give item 4
    // and the file DATA. The first parameter is tried first, so "DIF CSV" converts a file named
    // CSV to DIF. With no keyword the item stays 0.
    if (item == formatMenuMainMenu) {
        item = formatItemOfKeyword(cutTo(parameter(1), 5), settings.difFieldNames);
        input = parameter(0);
    }
    // A name too long is refused when it is taken, not cut here.
    settings.inputFileName = input;

    ShortString p3 = cutTo(parameter(2), 6);
    ShortString p4 = cutTo(parameter(3), 6);
    upperCase(p3);
    upperCase(p4);
    auto given = [&](std::string_view option) { return p3 == option || p4 == option; };
    // The options that only switch something on count wherever they stand
    // after the file name, so that more than two can be given.
    auto givenAnywhere = [&](std::string_view option) {
        for (std::size_t i = 2; i < args.size(); ++i) {
            ShortString p = cutTo(parameter(i), 6);
            upperCase(p);
            if (p == option) return true;
        }
        return false;
    };
    // These flags are assigned outright, so an option that is not given switches its setting off;
    // blanks are kept unless SUP is there.
    settings.keepBlanks = !givenAnywhere("SUP");
    settings.cp437Output = givenAnywhere("CP437");
    settings.csvFieldNames = givenAnywhere("NAMES");
    settings.byteOrderMark = givenAnywhere("BOM");
    settings.sqliteAppend = givenAnywhere("APPEND");
    // A single character wins over a word: "NONE" followed by ";" gives ';'. If neither place
    // holds a delimiter, the setting keeps the value it came with.
    if (p3.size() == 1)
        settings.fieldDelimiter = static_cast<std::uint8_t>(p3[0]);
    else if (p4.size() == 1)
        settings.fieldDelimiter = static_cast<std::uint8_t>(p4[0]);
    else if (given("RC") || given("CR"))
        settings.fieldDelimiter = lineEndDelimiter;
    else if (given("BLANK") || given("SPACE"))
        settings.fieldDelimiter = ' ';
    else if (given("NONE"))
        settings.fieldDelimiter = 0;
    return item;
}

int runQvconv(Runtime& rt) {
    return runProgram(rt, [&rt] {
        // When the start fails, the program object is never built and no state runs.
        if (!startProgram(rt, startupOptions())) return;
        Qvconv program(rt);
        program.run();
    });
}
