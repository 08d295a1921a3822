/*
 * Checks the block buffer against files in a test folder, with sizes and positions chosen around
 * the block boundary, where index, refill and flush can go wrong. The fixture offers one
 * standalone BufferedFile for plain reading and writing. Tests of failures and of the exit hook
 * instead go through runProgram with the runtime's own bufferedInput and bufferedOutput, and
 * compare the exit code, the messages the keyboard saw and the names left in the folder.
 */
#include "common/buffered_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/program_error.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_platform.h"

namespace {

constexpr int block = BufferedFile::blockSize;

// Every byte tells its offset apart from its neighbours and from the
// same offset in the next block.
std::string pattern(int n) {
    // Offset 0 gives 0 and offset 65536 gives 25 ^ 1 = 24, so a block taken for another shows up.
    std::string s(n, '\0');
    for (int i = 0; i < n; ++i) s[i] = static_cast<char>((i % 251) ^ (i / block));
    return s;
}

// The cast matters for values above 127, which a signed char would turn negative and unequal to
// what readByte returns.
std::uint8_t at(const std::string& s, int i) { return static_cast<std::uint8_t>(s[i]); }

// Answers every message with a key and keeps what row 22 showed meanwhile.
class MessageKeyboard : public ScriptKeyboard {
public:
    MessageKeyboard(VirtualClock* clock, const MemoryScreen& screen) : ScriptKeyboard(clock), screen_(screen) {}
    bool waitForKey(int t) override {
        // The base class still gets the call, but its answer is dropped: a key is reported as
        // ready whatever the script holds.
        ScriptKeyboard::waitForKey(t);
        return true;
    }
    KeyCode nextKey() override {
        std::string row = screen_.rowText(22);
        // The trailing blanks go first; on a blank row find_last_not_of gives npos, npos + 1 is 0,
        // and the row becomes empty.
        row.erase(row.find_last_not_of(' ') + 1);
        row.erase(0, row.find_first_not_of(' '));
        messages.push_back(row);
        return ScriptKeyboard::nextKey();
    }
    std::vector<std::string> messages;

private:
    const MemoryScreen& screen_;
};

class BufferedFileTest : public ::testing::Test {
protected:
    BufferedFileTest() { initScreen(rt); }

    std::string readAll(BufferedFile& f) {
        std::string s;
        for (;;) {
            std::uint8_t b = f.readByte();
            // Tested after the read, because a 0 may be real data; the 0 that comes with atEnd is
            // not added.
            if (f.atEnd) return s;
            s += static_cast<char>(b);
        }
    }
    std::uintmax_t sizeOnDisk(const std::string& name) { return std::filesystem::file_size(tp.dir() / name); }
    // The names in the folder: an output in the making shows under no name.
    std::vector<std::string> names() {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(tp.dir())) found.push_back(e.path().filename());
        // A directory iterator promises no order, so the names are sorted to be comparable.
        std::sort(found.begin(), found.end());
        return found;
    }
    std::uintmax_t temporarySize() {
        // Usable only while f is writing and the folder is otherwise empty; the size is then asked
        // of the open file, which has no name to look up.
        EXPECT_EQ(names(), std::vector<std::string>{});
        return static_cast<std::uintmax_t>(f.file->size());
    }

    TestPlatform tp;
    // The order of these members counts: each is built from those above it, down to f, which needs
    // rt.
    MessageKeyboard keys{&tp.clock, tp.screen};
    Platform platform{tp.screen, keys, tp.clock, tp.files, tp.console};
    Runtime rt{platform, {}};
    BufferedFile f{rt};
};

TEST_F(BufferedFileTest, ReadsAFileOfSeveralBlocksByteByByte) {
    // Two full blocks and a third of 5 bytes, so reading passes two boundaries and ends in a short
    // block.
    const std::string data = pattern(2 * block + 5);
    tp.writeFile("DATA.BIN", data);
    ASSERT_TRUE(f.openInput("DATA.BIN", true));
    EXPECT_EQ(readAll(f), data);
    EXPECT_EQ(f.position, 2 * block + 5);
    EXPECT_EQ(f.readByte(), 0);
    EXPECT_TRUE(f.atEnd);
    // Reading at the end must not move the position, or later steps backwards would start too far
    // on.
    EXPECT_EQ(f.position, 2 * block + 5);
    f.closeInput();
    EXPECT_FALSE(f.isOpen());
    f.closeInput();  // closing a closed file does nothing
}

TEST_F(BufferedFileTest, TrailingCtrlZIsDroppedOnlyFromTextFiles) {
    const std::string z(1, '\x1a');
    // One byte short of a block, so that a Ctrl-Z added to it becomes the last byte of the first
    // block and forces the look ahead.
    const std::string full(block - 1, 'x');
    struct Case {
        std::string content;
        bool keepCtrlZ;
        std::string expected;
    } cases[] = {
        {"AB" + z + z, false, "AB"},
        {"AB" + z + z, true, "AB" + z + z},
        {"A" + z + "B", false, "A" + z + "B"},
        {z + z, false, ""},
        // the run of Ctrl-Z bytes starts in the block before the last
        {full + z + z + z, false, full},
        {full + z + "B", false, full + z + "B"},
        {"A" + std::string(block + 100, '\x1a'), false, "A"},
        {full + z, true, full + z},
    };
    // One object reads all the cases in turn, so an end of data remembered from one file would
    // show in the next.
    for (const Case& c : cases) {
        tp.writeFile("TEXT.TXT", c.content);
        ASSERT_TRUE(f.openInput("TEXT.TXT", c.keepCtrlZ));
        EXPECT_EQ(readAll(f), c.expected) << c.content.size() << " bytes, keepCtrlZ " << c.keepCtrlZ;
        f.closeInput();
    }
}

TEST_F(BufferedFileTest, TextFileEndingInCtrlZStaysShortAfterSeekingBack) {
    // The first block ends in 'x' and is kept whole; the second holds only the two Ctrl-Z bytes,
    // which sets the end of the data at 65536.
    tp.writeFile("TEXT.TXT", std::string(block, 'x') + "\x1a\x1a");
    ASSERT_TRUE(f.openInput("TEXT.TXT", false));
    EXPECT_EQ(readAll(f).size(), std::size_t(block));
    // The first block is loaded again here, and the end found earlier must still hold: one 'x' is
    // left, then the end.
    f.seekInput(block - 1);
    EXPECT_EQ(f.readByte(), 'x');
    EXPECT_EQ(f.readByte(), 0);
    EXPECT_TRUE(f.atEnd);
}

TEST_F(BufferedFileTest, AFileShorterThanABlockIsHandedOutWholeFromItsFirstBlock) {
    for (int size : {0, 5, block - 1, block, block + 1}) {
        // The two Ctrl-Z bytes are dropped for reading but belong to the whole file handed out, so
        // 7 bytes are expected here.
        const std::string bytes = pattern(size) + (size == 5 ? "\x1a\x1a" : "");
        tp.writeFile("IN.TXT", bytes);
        ASSERT_TRUE(f.openInput("IN.TXT", false));
        const std::uint8_t* data = nullptr;
        std::size_t n = 0;
        const bool whole = f.wholeFileInBlock(data, n);
        // A file of exactly one block is refused as well: a full first read does not show whether
        // more follows.
        EXPECT_EQ(whole, size < block) << size;
        if (whole) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), n), bytes) << size;
        }
        // Not once the reading has gone past the first block.
        if (size == block + 1) {
            while (!f.atEnd) f.readByte();
            EXPECT_FALSE(f.wholeFileInBlock(data, n));
        }
        f.closeInput();
    }
}

TEST_F(BufferedFileTest, EmptyFileOpensAndReadsAsEnd) {
    tp.writeFile("EMPTY.TXT", "");
    ASSERT_TRUE(f.openInput("EMPTY.TXT", false));
    EXPECT_EQ(f.readByte(), 0);
    EXPECT_TRUE(f.atEnd);
    // At position 0 there is nothing to step back to, and in an empty file no first byte either,
    // so 0 comes with atStart.
    EXPECT_EQ(f.readPreviousByte(), 0);
    EXPECT_TRUE(f.atStart);
}

TEST_F(BufferedFileTest, MissingFileIsReportedToTheCallerOnly) {
    EXPECT_FALSE(f.openInput("NOSUCH.TXT", false));
    EXPECT_FALSE(f.isOpen());
    // The name is set before the file is opened, so the caller can use it in its own message.
    EXPECT_EQ(f.name, "NOSUCH.TXT");
    EXPECT_TRUE(keys.messages.empty());
}

TEST_F(BufferedFileTest, SeekingBackAfterTheEndResumesReading) {
    const std::string data = pattern(300);
    tp.writeFile("DATA.BIN", data);
    ASSERT_TRUE(f.openInput("DATA.BIN", true));
    readAll(f);
    // One more read past the end, so that the seek starts from an empty block and has to load the
    // first one again.
    EXPECT_EQ(f.readByte(), 0);
    f.seekInput(10);
    EXPECT_FALSE(f.atEnd);
    EXPECT_EQ(f.readByte(), at(data, 10));
    EXPECT_EQ(f.position, 11);
}

TEST_F(BufferedFileTest, SeekingToTheLengthSetsTheEnd) {
    // The three lengths reach the end differently: within the loaded block, at the start of a
    // block that turns out empty, and at index 7 of a newly loaded short block.
    for (int length : {100, block, 2 * block + 7}) {
        tp.writeFile("DATA.BIN", pattern(length));
        ASSERT_TRUE(f.openInput("DATA.BIN", true));
        f.seekInput(length);
        EXPECT_TRUE(f.atEnd) << length;
        EXPECT_EQ(f.readByte(), 0) << length;
        EXPECT_EQ(f.position, length);
        f.seekInput(length - 1);
        EXPECT_FALSE(f.atEnd) << length;
        EXPECT_EQ(f.readByte(), at(pattern(length), length - 1)) << length;
        f.closeInput();
    }
}

TEST_F(BufferedFileTest, SeekingIntoAnotherBlockLoadsIt) {
    const std::string data = pattern(3 * block);
    tp.writeFile("DATA.BIN", data);
    ASSERT_TRUE(f.openInput("DATA.BIN", true));
    // Jumps forwards and backwards, to a block's first byte and to the last byte of the file.
    for (int p : {2 * block + 17, 5, block, 3 * block - 1, 6}) {
        f.seekInput(p);
        EXPECT_EQ(f.readByte(), at(data, p)) << p;
        EXPECT_EQ(f.position, p + 1);
    }
}

TEST_F(BufferedFileTest, SeekingIntoTheNextBlockAfterReadingToABoundary) {
    const std::string data = pattern(2 * block + 10);
    tp.writeFile("DATA.BIN", data);
    ASSERT_TRUE(f.openInput("DATA.BIN", true));
    // The first block is still the one in memory afterwards, as the next is loaded only when a
    // byte of it is wanted. The seek must therefore compare blocks with the buffer's start, not
    // with the position.
    for (int i = 0; i < block; ++i) f.readByte();
    EXPECT_EQ(f.position, block);
    f.seekInput(block + 6);
    EXPECT_EQ(f.readByte(), at(data, block + 6));
    EXPECT_EQ(f.readByte(), at(data, block + 7));
}

TEST_F(BufferedFileTest, ReadingBackwards) {
    const std::string data = pattern(2 * block);
    tp.writeFile("DATA.BIN", data);
    ASSERT_TRUE(f.openInput("DATA.BIN", true));

    // At the start the first byte is returned and the position stays at 0.
    EXPECT_EQ(f.readPreviousByte(), at(data, 0));
    EXPECT_TRUE(f.atStart);
    EXPECT_EQ(f.position, 0);

    f.seekInput(block);
    // Stepping back from 65536 to 65535 leaves the loaded block, so the one before it has to be
    // fetched.
    EXPECT_EQ(f.readPreviousByte(), at(data, block - 1));
    EXPECT_FALSE(f.atStart);
    EXPECT_EQ(f.position, block - 1);
    // The same byte again, since reading backwards leaves the position on the byte it returned.
    EXPECT_EQ(f.readByte(), at(data, block - 1));

    readAll(f);
    // After the end the block in memory is empty and starts at the file's length, so this step
    // loads the last real block and clears atEnd.
    EXPECT_EQ(f.readPreviousByte(), at(data, 2 * block - 1));
    EXPECT_FALSE(f.atEnd);
    EXPECT_EQ(f.readPreviousByte(), at(data, 2 * block - 2));
}

TEST_F(BufferedFileTest, ReadBytesFillsWithZerosPastTheEnd) {
    tp.writeFile("DATA.BIN", "ABC");
    ASSERT_TRUE(f.openInput("DATA.BIN", true));
    char out[6];
    std::memset(out, '?', sizeof out);
    f.readBytes(out, 5);
    // Three bytes read, two zeroed, and the sixth untouched, which shows that nothing is written
    // beyond the count. The length is given because of the zeros inside.
    EXPECT_EQ(std::string(out, 6), std::string("ABC\0\0?", 6));
    EXPECT_TRUE(f.atEnd);
}

TEST_F(BufferedFileTest, ReadingPastASeekBeyondTheEndStaysInTheBuffer) {
    tp.writeFile("DATA.BIN", "ABC");
    ASSERT_TRUE(f.openInput("DATA.BIN", true));
    f.seekInput(200);
    EXPECT_TRUE(f.atEnd);
    // Position 199 is inside the block's memory but beyond its 3 data bytes; what lies there was
    // never set, so 0 must come back instead.
    EXPECT_EQ(f.readPreviousByte(), 0);
    EXPECT_EQ(f.readByte(), 0);
    f.seekInput(2);
    EXPECT_EQ(f.readByte(), 'C');
}

TEST_F(BufferedFileTest, ReadingUpToTheLineEndLeavesTheLineEndUnread) {
    tp.writeFile("TEXT.TXT", "ab\r\ncd\nef\rgh");
    ASSERT_TRUE(f.openInput("TEXT.TXT", false));
    // Starts out non-empty to show that the text is appended, not assigned.
    std::string s = "x";
    f.readUntilLineEnd(s, 100);
    EXPECT_EQ(s, "xab");
    EXPECT_EQ(f.position, 2);
    EXPECT_EQ(f.readByte(), '\r');
    s.clear();
    f.readUntilLineEnd(s, 100);  // already at the line end
    EXPECT_EQ(s, "");
    EXPECT_EQ(f.readByte(), '\n');
    f.readUntilLineEnd(s, 100);
    EXPECT_EQ(s, "cd");
    f.readByte();
    s.clear();
    // The limit stops the read in the middle of "ef"; the last of these calls then picks up the
    // "f".
    f.readUntilLineEnd(s, 1);
    EXPECT_EQ(s, "e");
    f.readUntilLineEnd(s, 0);
    EXPECT_EQ(s, "e");
    f.readUntilLineEnd(s, 100);
    EXPECT_EQ(s, "ef");
    EXPECT_EQ(f.readByte(), '\r');
    s.clear();
    f.readUntilLineEnd(s, 100);
    EXPECT_EQ(s, "gh");
    // No line end follows "gh", so the search goes on into the next block and meets the end of the
    // file.
    EXPECT_TRUE(f.atEnd);
    EXPECT_EQ(f.position, 12);
    f.readUntilLineEnd(s, 100);
    EXPECT_EQ(s, "gh");
    EXPECT_TRUE(f.atEnd);
}

TEST_F(BufferedFileTest, ReadingUpToTheLineEndCrossesBlocks) {
    // The line starts 3 bytes before the boundary: "abc" lies in the first block, "defgh" and the
    // CR in the second. The run of 'z' then reaches 6 bytes into the third.
    const std::string data = std::string(block - 3, '\n') + "abcdefgh\r" + std::string(block, 'z') + "\x1a";
    tp.writeFile("TEXT.TXT", data);
    ASSERT_TRUE(f.openInput("TEXT.TXT", false));
    f.seekInput(block - 3);
    std::string s;
    f.readUntilLineEnd(s, 100);
    EXPECT_EQ(s, "abcdefgh");
    EXPECT_EQ(f.readByte(), '\r');
    s.clear();
    // One less than the run: 65530 bytes come from the second block and 5 from the third, leaving
    // a single 'z'.
    f.readUntilLineEnd(s, block - 1);
    EXPECT_EQ(s, std::string(block - 1, 'z'));
    EXPECT_EQ(f.position, 2 * block + 5);
    s.clear();
    f.readUntilLineEnd(s, 100);  // the trailing Ctrl-Z is no data
    EXPECT_EQ(s, "z");
    EXPECT_TRUE(f.atEnd);
    EXPECT_EQ(f.readPreviousByte(), 'z');
}

// Where a line lies in the block read, it is handed out from there as
// readUntilLineEnd would append it; where it goes on into the next block,
// it is not.
TEST_F(BufferedFileTest, ALineInTheBlockReadIsHandedOutWhereItLies) {
    // The run of 'x' is sized so that the CR falls 5 bytes before the boundary; "tail" then ends
    // the first block and the rest of that line opens the second.
    const std::string data = "ab\r\ncd\nef" + std::string(block - 14, 'x') + "\rtail of the line\n" + "\x1a";
    tp.writeFile("TEXT.TXT", data);
    ASSERT_TRUE(f.openInput("TEXT.TXT", false));
    struct Case {
        std::int32_t at;
        int most;
        bool inBlock;
    } cases[] = {{0, 100, true},          {0, 1, true},         {2, 100, true},
                 {4, 100, true},          {7, block, true},     {7, block - 14 + 2, true},
                 {block - 3, 100, false}, {block - 3, 3, true}, {block + 2, 100, true}};
    for (const Case& c : cases) {
        f.seekInput(c.at);
        const std::uint8_t* bytes = nullptr;
        int n = -1;
        const bool inBlock = f.lineInBlock(bytes, n, c.most);
        EXPECT_EQ(inBlock, c.inBlock) << c.at << " " << c.most;
        // lineInBlock only looks; readUntilLineEnd below starts from the same place and gives the
        // text to compare.
        EXPECT_EQ(f.position, c.at);
        std::string expected;
        f.readUntilLineEnd(expected, c.most);
        if (inBlock) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), n), expected) << c.at << " " << c.most;
        }
    }
    f.seekInput(static_cast<std::int32_t>(data.size()) - 1);  // the Ctrl-Z is no data
    const std::uint8_t* bytes = nullptr;
    int n = 0;
    EXPECT_FALSE(f.lineInBlock(bytes, n, 100));
}

TEST_F(BufferedFileTest, BlocksAreWrittenWhenFullAndAtClose) {
    for (int n : {block, block + 1}) {
        ASSERT_TRUE(f.openOutput("OUT.BIN", true));
        const std::string data = pattern(n);
        // The second round finds the file of the first, which would break temporarySize's demand
        // for an empty folder.
        std::filesystem::remove(tp.dir() / "OUT.BIN");
        for (int i = 0; i < n - 1; ++i) f.writeByte(at(data, i));
        EXPECT_EQ(temporarySize(), 0u) << n;
        f.writeByte(at(data, n - 1));
        // A full block waits until another byte needs room: with 65536 bytes nothing is written
        // yet, with 65537 the first block is.
        EXPECT_EQ(temporarySize(), n > block ? std::uintmax_t(block) : 0u) << n;
        EXPECT_EQ(f.position, n);
        f.closeOutput();
        EXPECT_EQ(tp.readFile("OUT.BIN"), data) << n;
        EXPECT_EQ(names(), std::vector<std::string>{"OUT.BIN"});
    }
}

TEST_F(BufferedFileTest, SeekingBackOverwritesTheStart) {
    ASSERT_TRUE(f.openOutput("OUT.BIN", true));
    f.writeRepeated(100, 'a');
    // The 100 bytes must reach the file before the position moves back; only the first 32 are then
    // replaced.
    f.seekOutput(0);
    f.writeRepeated(32, 'b');
    EXPECT_EQ(f.position, 32);
    f.closeOutput();
    EXPECT_EQ(tp.readFile("OUT.BIN"), std::string(32, 'b') + std::string(68, 'a'));
}

TEST_F(BufferedFileTest, WritingOperationsGiveTheirBytes) {
    ASSERT_TRUE(f.openOutput("OUT.BIN", true));
    // Written low byte first, so 0x34 comes before 0x12.
    f.writeWord(0x1234);
    f.writeText("AB");
    f.writeLine("CD");
    f.writeRepeated(3, 'x');
    f.writeRepeated(0, 'y');
    f.writeRepeated(-2, 'y');
    f.writeBytes("\0Z", 2);
    // 2 for the word, 2 and 4 for the texts with CR LF, 3 repeated, none for the counts 0 and -2,
    // and 2 raw bytes.
    EXPECT_EQ(f.position, 13);
    f.closeOutput();
    // The literal is split after \x12, as the hex escape would otherwise take in the letters that
    // follow.
    EXPECT_EQ(tp.readFile("OUT.BIN"), std::string("\x34\x12"
                                                  "ABCD\r\nxxx\0Z",
                                                  13));
}

TEST_F(BufferedFileTest, LongRunsCrossBlocks) {
    const std::string data = pattern(3 * block + 3);
    ASSERT_TRUE(f.openOutput("OUT.BIN", true));
    f.writeBytes(data.data(), block - 1);
    // One byte of room is left in the block, so this run is cut into pieces of 1, 65536, 65536 and
    // 3 bytes.
    f.writeBytes(data.data() + block - 1, static_cast<int>(data.size()) - (block - 1));
    f.writeRepeated(block + 1, 'r');
    f.closeOutput();
    EXPECT_EQ(tp.readFile("OUT.BIN"), data + std::string(block + 1, 'r'));

    ASSERT_TRUE(f.openInput("OUT.BIN", true));
    std::string back(data.size(), '\0');
    f.readBytes(back.data(), 5);
    // Begins at offset 5, so the pieces read do not match the pieces written.
    f.readBytes(back.data() + 5, static_cast<int>(back.size()) - 5);
    EXPECT_EQ(back, data);
}

TEST_F(BufferedFileTest, ReopeningAnOutputKeepsItsBytes) {
    tp.writeFile("OUT.BIN", "0123456789");
    // Without create the file is changed in place, so the bytes around the two new ones must
    // survive.
    ASSERT_TRUE(f.openOutput("OUT.BIN", false));
    f.seekOutput(4);
    f.writeText("ab");
    f.closeOutput();
    EXPECT_EQ(tp.readFile("OUT.BIN"), "0123ab6789");
    EXPECT_FALSE(f.openOutput("NODIR\\OUT.BIN", true));
    EXPECT_FALSE(f.isOpen());
}

TEST_F(BufferedFileTest, FullDiskEndsTheProgramWithTheWholeNameAndTheOldFileKept) {
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "interactive");
        Runtime run{platform, batch ? std::vector<std::string>{"X"} : std::vector<std::string>{}};
        initScreen(run);
        keys.messages.clear();
        tp.writeFile("VERYLONGNAME.TEXT", "old");
        // Room for the first block but not for the second, so the failure comes in the middle of
        // the writing, when the third block's first byte needs room.
        tp.files.fullDiskAfterBytes(block + 100);
        run.batchMode = run.batchRun = batch;
        int code = runProgram(run, [&] {
            registerBufferedFileHook(run);
            ASSERT_TRUE(run.bufferedOutput.openOutput("VERYLONGNAME.TEXT", true));
            for (int i = 0; i < 3 * block; ++i) run.bufferedOutput.writeByte('x');
            ADD_FAILURE() << "the write did not end the program";
        });
        EXPECT_EQ(code, batch ? exitJobNotDone : 0);
        EXPECT_EQ(run.batchMode, batch) << "nobody to press a key in a batch run";
        EXPECT_TRUE(run.bufferedOutput.failed);
        EXPECT_FALSE(run.bufferedOutput.isOpen());
        EXPECT_EQ(run.failure, "Error writing file: VERYLONGNAME.TEXT");
        const std::vector<std::string> shown{"Error writing file: VERYLONGNAME.TEXT, press any key"};
        EXPECT_EQ(keys.messages, batch ? std::vector<std::string>{} : shown);
        EXPECT_EQ(tp.readFile("VERYLONGNAME.TEXT"), "old");
        // The hook has removed the partly written file, and the old one kept its name and
        // contents.
        EXPECT_EQ(names(), std::vector<std::string>{"VERYLONGNAME.TEXT"});
        tp.files.fullDiskAfterBytes(-1);
    }
}

TEST_F(BufferedFileTest, FailedOutputIsNotWrittenAgainByTheHook) {
    using Op = FailingFileSystem::Op;
    struct Case {
        Op op;
        int bytes;
        bool closeFirst;
    } cases[] = {
        {Op::Write, block + 1, false},  // the first block
        {Op::Write, 10, true},          // the last bytes, at close
        {Op::Close, 10, true},
    };
    for (const Case& c : cases) {
        Runtime run{platform, {}};
        initScreen(run);
        keys.messages.clear();
        tp.files.failNth(c.op, 1);
        int code = runProgram(run, [&] {
            registerBufferedFileHook(run);
            ASSERT_TRUE(run.bufferedOutput.openOutput("OUT.BIN", true));
            // The larger count overflows the block and so writes at once; 10 bytes stay in memory
            // until closeOutput.
            run.bufferedOutput.writeRepeated(c.bytes, 'x');
            if (c.closeFirst) run.bufferedOutput.closeOutput();
        });
        EXPECT_EQ(code, 0);
        // Exactly one message: the hook that runs afterwards finds the file still held, discards
        // it and reports nothing.
        EXPECT_EQ(keys.messages, std::vector<std::string>{"Error writing file: OUT.BIN, press any key"});
        EXPECT_EQ(names(), std::vector<std::string>{}) << "no output, not even in part";
        tp.files.failNth(Op::Create, 0);
    }
}

TEST_F(BufferedFileTest, HookClosesBothFilesAndThrowsAnUnfinishedOutputAway) {
    tp.writeFile("IN.TXT", "abc");
    tp.writeFile("OUT.TXT", "old");
    int code = runProgram(rt, [&] {
        registerBufferedFileHook(rt);
        ASSERT_TRUE(rt.bufferedInput.openInput("IN.TXT", false));
        ASSERT_TRUE(rt.bufferedOutput.openOutput("OUT.TXT", true));
        rt.bufferedOutput.writeText("kept");
        // Leaves with the output still open, so only the hook can deal with it. The old contents
        // must stay, as a created file counts only once it is closed.
        throw ProgramExit{0};
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tp.readFile("OUT.TXT"), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"IN.TXT", "OUT.TXT"}));
    EXPECT_FALSE(rt.bufferedInput.isOpen());
    EXPECT_FALSE(rt.bufferedOutput.isOpen());
    EXPECT_TRUE(keys.messages.empty());
}

TEST_F(BufferedFileTest, ReadFailureEndsTheProgram) {
    tp.writeFile("REPORT.TXT", pattern(2 * block));
    // The first read happens in openInput. That block ends in the byte 24, which starts no look
    // ahead for Ctrl-Z, so the second read is the one for the next block.
    tp.files.failNth(FailingFileSystem::Op::Read, 2);
    rt.batchMode = true;
    int code = runProgram(rt, [&] {
        registerBufferedFileHook(rt);
        ASSERT_TRUE(rt.bufferedInput.openInput("REPORT.TXT", false));
        while (!rt.bufferedInput.atEnd) rt.bufferedInput.readByte();
        ADD_FAILURE() << "the read did not end the program";
    });
    EXPECT_EQ(code, 0);
    // All of the first block was handed out, and the failed load did not move the position.
    EXPECT_EQ(rt.bufferedInput.position, block);
    EXPECT_EQ(rt.failure, "Error reading file: REPORT.TXT");
}

TEST_F(BufferedFileTest, OpeningAgainClosesTheFileFirst) {
    ASSERT_TRUE(f.openOutput("A.TXT", true));
    f.writeText("first");
    // Unlike leaving the program, opening another output completes the first: A.TXT gets its
    // waiting bytes and its name.
    ASSERT_TRUE(f.openOutput("B.TXT", true));
    f.writeText("second");
    f.closeOutput();
    EXPECT_EQ(tp.readFile("A.TXT"), "first");
    EXPECT_EQ(tp.readFile("B.TXT"), "second");
}

}  // namespace
