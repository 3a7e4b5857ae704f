// The one writer of the day files through an outage: items held in order up
// to the cap and counted as lost beyond it, one report when the outage
// begins and one when it ends, the folders made again before the second
// try, every item in the file of its own day, and never half an item in a
// file: a medium that takes part of a write has it cut back.
#include "foundation/RetryingWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

struct Target {
    bool works = false;
    int folderRemakes = 0;
    std::vector<std::string> written, reports;

    RetryingWriter Writer(size_t capBytes) {
        return RetryingWriter(
            "Event lines",
            [this](RetryingWriter::Attempt& a) {
                if (!works) {
                    a.why = "No such file or directory";
                    return false;
                }
                written.insert(written.end(), a.texts.begin(), a.texts.end());
                return true;
            },
            RetryingWriter::Hooks{[this] { return ++folderRemakes > 0; },
                                  [this](const std::string& t, const std::string&) {
                                      reports.push_back(t);
                                  }},
            capBytes);
    }
};

TEST(RetryingWriter, HoldsUpToTheCapCountsTheRestAndReportsEachEndOnce) {
    Target target;
    RetryingWriter writer = target.Writer(10);  // two items of 3 bytes and a line end each
    EXPECT_FALSE(writer.Write("/day/LOG/Events.log", "abc"));
    EXPECT_FALSE(writer.Write("/day/LOG/Events.log", "def"));
    EXPECT_FALSE(writer.Write("/day/LOG/Events.log", "ghi"));  // past the cap
    EXPECT_FALSE(writer.Retry());
    EXPECT_EQ(writer.Held(), 2u);
    EXPECT_EQ(writer.Lost(), 1u);
    EXPECT_EQ(target.folderRemakes, 4);  // once per write that failed
    ASSERT_EQ(target.reports.size(), 1u);
    EXPECT_EQ(target.reports[0],
              "Event lines cannot be written to Events.log: No such file or directory. They are "
              "held until the file can be written.");

    target.works = true;
    EXPECT_TRUE(writer.Write("/day/LOG/Events.log", "jkl"));
    EXPECT_EQ(target.written, (std::vector<std::string>{"abc", "def", "jkl"}));
    ASSERT_EQ(target.reports.size(), 2u);
    EXPECT_EQ(target.reports[1], "Event lines written again to Events.log: 3 held written, 1 lost.");
    EXPECT_EQ(writer.Held(), 0u);
    EXPECT_EQ(writer.Lost(), 0u);
    EXPECT_TRUE(writer.Retry());
    EXPECT_EQ(target.reports.size(), 2u);
}

// Items held over midnight go to the file of the day they were made, and a
// file that cannot be written holds back only its own items.
TEST(RetryingWriter, EachItemGoesToItsOwnFile) {
    phxtest::TempHome home;
    const std::string yesterday = home.home() + "LOG/2026-03-07 Events.log";
    const std::string today = home.home() + "LOG/2026-03-08 Events.log";
    RetryingWriter writer("Event lines", nullptr, {});
    EXPECT_FALSE(writer.Write(yesterday, "\r\nbefore midnight"));  // no LOG folder yet
    fs::create_directories(home.home() + "LOG");
    EXPECT_TRUE(writer.Write(today, "\r\nafter midnight"));
    EXPECT_EQ(phxtest::ReadAll(yesterday), "\r\nbefore midnight");
    EXPECT_EQ(phxtest::ReadAll(today), "\r\nafter midnight");

    // Yesterday's file cannot be written: today's items are not held for it.
    fs::remove(yesterday);
    fs::create_directories(yesterday);
    EXPECT_FALSE(writer.Write(yesterday, "\r\nlate"));
    EXPECT_TRUE(writer.Write(today, "\r\nnext"));
    EXPECT_EQ(phxtest::ReadAll(today), "\r\nafter midnight\r\nnext");
    EXPECT_EQ(writer.Held(), 1u);
}

TEST(RetryingWriter, AWriteTheMediumTakesInPartIsCutBackAndWrittenWholeLater) {
    phxtest::TempHome home;
    const std::string path = home.home() + "Events.log";
    std::vector<std::string> reports;
    RetryingWriter writer("Event lines", nullptr,
                          {nullptr, [&](const std::string& t, const std::string&) {
                               reports.push_back(t);
                           }});
    ASSERT_TRUE(writer.Write(path, "\r\nevent 0"));
    {
        // Room for 5 more bytes: the write of "event 1" takes "\r\neve" and
        // then the medium is full.
        const phxtest::FileSizeLimit full(phxtest::ReadAll(path).size() + 5);
        EXPECT_FALSE(writer.Write(path, "\r\nevent 1"));
        EXPECT_EQ(phxtest::ReadAll(path), "\r\nevent 0");
        EXPECT_FALSE(writer.Write(path, "\r\nevent 2"));
        EXPECT_EQ(phxtest::ReadAll(path), "\r\nevent 0");
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("File too large"), std::string::npos) << reports[0];
    EXPECT_TRUE(writer.Write(path, "\r\nevent 3"));
    EXPECT_EQ(phxtest::ReadAll(path), "\r\nevent 0\r\nevent 1\r\nevent 2\r\nevent 3");
}

// A record that is worth only its moment goes whole now or not at all, and
// leaves nothing held.
TEST(RetryingWriter, WriteNowOrDropHoldsNothing) {
    phxtest::TempHome home;
    const std::string path = home.home() + "Events.log";
    RetryingWriter writer("Event lines", nullptr, {});
    ASSERT_TRUE(writer.Write(path, "\r\nbefore"));
    {
        const phxtest::FileSizeLimit full(phxtest::ReadAll(path).size() + 3);
        EXPECT_FALSE(writer.WriteNowOrDrop(path, "\r\nsummary line 1\r\nsummary line 2"));
    }
    EXPECT_EQ(writer.Held(), 0u);
    EXPECT_TRUE(writer.WriteNowOrDrop(path, "\r\nsummary"));
    EXPECT_EQ(phxtest::ReadAll(path), "\r\nbefore\r\nsummary");
}

}  // namespace
