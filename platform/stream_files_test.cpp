/*
 * Runs the stream files against real pipes and the scratch file in a real temporary folder. The
 * pipe tests keep the original descriptors beside the files made from them, to tell closing the
 * file from closing the stream.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/stream_files.h"

namespace fs = std::filesystem;

namespace {

bool pipeSignalWaiting() {
    sigset_t waiting;
    sigpending(&waiting);
    return sigismember(&waiting, SIGPIPE) == 1;
}

// SIGPIPE is left as it is by default, so a signal that got through would
// end the test program.
TEST(StreamFiles, AWriteToAPipeNobodyReadsFailsAndSaysSo) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const std::unique_ptr<DosFile> out = openStreamFile(fds[1], true);
    ASSERT_NE(out, nullptr);

    EXPECT_FALSE(out->write("data", 4));
    EXPECT_TRUE(out->readerGone());
    // Getting this far shows that the signal did not end the process; this checks that none was
    // left pending either.
    EXPECT_FALSE(pipeSignalWaiting());
    // Refused by the remembered readerGone state, without another write to the pipe.
    EXPECT_FALSE(out->write("more", 4));
    EXPECT_TRUE(out->close());
    ::close(fds[1]);
}

TEST(StreamFiles, AStreamIsReadAndWrittenThroughAndStaysOpenAfterClose) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::unique_ptr<DosFile> out = openStreamFile(fds[1], true);
    const std::unique_ptr<DosFile> in = openStreamFile(fds[0], false);
    ASSERT_TRUE(out && in);

    EXPECT_TRUE(out->write("abc", 3));
    EXPECT_FALSE(out->seek(0));
    EXPECT_EQ(out->position(), 3);
    EXPECT_FALSE(out->readerGone());
    EXPECT_TRUE(out->close());
    EXPECT_EQ(::write(fds[1], "d", 1), 1) << "the stream itself is still open";
    ::close(fds[1]);

    char got[8] = {};
    // Both write ends are closed by now, so the request for 8 bytes meets the end of the data
    // after 4 instead of waiting.
    EXPECT_EQ(in->read(got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), "abcd");
    EXPECT_FALSE(in->write("x", 1));
    EXPECT_FALSE(in->seek(0));
    ::close(fds[0]);
}

TEST(StreamFiles, AScratchFileHasNoNameAndItsOpensTheirOwnPositions) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("vmscratch-" + std::to_string(::getpid()));
    fs::create_directory(dir);
    {
        const std::unique_ptr<DosFile> first = createScratchFile(dir.string());
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->write("0123456789", 10));
        EXPECT_TRUE(fs::is_empty(dir));

        const std::unique_ptr<DosFile> second = first->reopen();
        ASSERT_NE(second, nullptr);
        char a[4] = {}, b[4] = {};
        EXPECT_TRUE(first->seek(6));
        // Reads from 0 although the other open has just moved to 6.
        EXPECT_EQ(second->read(b, 3), 3);
        EXPECT_EQ(first->read(a, 4), 4);
        EXPECT_EQ(std::string(a, 4), "6789");
        EXPECT_EQ(std::string(b, 3), "012");
        EXPECT_EQ(second->size(), 10);

        // The data stays while any open of it does.
        EXPECT_TRUE(first->close());
        // The earlier read left this open at 3, so the next three bytes are "345".
        EXPECT_EQ(second->read(b, 3), 3);
        EXPECT_EQ(std::string(b, 3), "345");
    }
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

}  // namespace
