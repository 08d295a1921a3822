/*
 * Checks that captured input ends with a read of 0 and that output is cut off at the reader's
 * limit.
 */
#include "platform/testing/captured_streams.h"

#include <gtest/gtest.h>

namespace {

TEST(StreamFiles, CapturedStreamsGiveTheirInputAndKeepTheOutputUntilTheReaderLeaves) {
    CapturedStreams streams;
    streams.input = "report";
    streams.readerLeavesAfter = 5;
    const std::unique_ptr<DosFile> in = openCapturedStream(streams, false);
    const std::unique_ptr<DosFile> out = openCapturedStream(streams, true);

    char got[16] = {};
    EXPECT_EQ(in->read(got, sizeof got), 6);
    EXPECT_EQ(in->read(got, sizeof got), 0);
    EXPECT_TRUE(out->write("abc", 3));
    // Only two of the five bytes are left, so this write fails yet still adds "de" to the output.
    EXPECT_FALSE(out->write("def", 3));
    EXPECT_TRUE(out->readerGone());
    EXPECT_EQ(streams.output, "abcde");
}

}  // namespace
