/*
 * Tests AppendEventLog and EventLogPath with the platform clock frozen: StandAt swaps in a lambda
 * that returns one fixed DateTime, and TearDown passes an empty function to reset it so later
 * tests see the real clock. Entries are compared byte for byte: each starts with CRLF and the
 * "Auto Event:" tag, a tab and the stamp, and a line feed inside the text becomes CRLF.
 */
#include "foundation/EventLog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/DayPaths.h"
#include "platform/Clock.h"
#include "tests/support/TempHome.h"

using platform::DateTime;

class EventLogTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetClockForTesting({}); }
    void StandAt(DateTime t) {
        platform::SetClockForTesting([t] { return t; });
    }
    phxtest::TempHome home;
};

TEST_F(EventLogTest, EntriesStartOnANewLineWithCrLf) {
    const std::string path = home.home() + "2025-03-07 Events.log";
    // The seventh field is milliseconds, so 9:05:03 and 7 ms is written as 090503007.
    StandAt({2025, 3, 7, 9, 5, 3, 7});
    AppendEventLog("Realtime started", path);
    StandAt({2025, 3, 7, 9, 30, 5, 123});
    AppendEventLog("Event 1\tE 500000.00\nsecond line", path);
    EXPECT_EQ(phxtest::ReadAll(path),
              "\r\nAuto Event:\t2025-03-07 090503007\tRealtime started"
              "\r\nAuto Event:\t2025-03-07 093005123\tEvent 1\tE 500000.00\r\nsecond line");
}

TEST_F(EventLogTest, AtMidnightTheTimeIsLeftOut) {
    const std::string path = home.home() + "e.log";
    StandAt({2025, 3, 8, 0, 0, 0, 0});
    AppendEventLog("x", path);
    EXPECT_EQ(phxtest::ReadAll(path), "\r\nAuto Event:\t2025-03-08\tx");
}

TEST_F(EventLogTest, AMissingFolderHoldsTheEntryAndCreatesNothing) {
    AppendEventLog("lost", home.home() + "no/folder/e.log");
    EXPECT_FALSE(std::filesystem::exists(home.home() + "no"));
}

TEST_F(EventLogTest, PathUsesStartFolderAndTodaysDate) {
    // The folder date comes from InitDayPaths (the 7th) and the file name from the clock (the
    // 8th), so a run past midnight keeps logging into its start folder.
    InitDayPaths({2025, 3, 7, 23, 0, 0, 0});
    StandAt({2025, 3, 8, 1, 0, 0, 0});
    EXPECT_EQ(EventLogPath(), home.home() + "VLM/2025-03-07/LOG/2025-03-08 Events.log");
}
