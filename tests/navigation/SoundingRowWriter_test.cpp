/*
 * Tests for SoundingRowWriter, built with the header "H" and two hooks. One hook remakes the day
 * folder and counts its calls; the other collects report texts. The writer puts the header into an
 * empty file and ends each line with CRLF. It holds rows it cannot write and writes them in order
 * once it can, counting those beyond a byte cap as lost. It diverts to a numbered name when its
 * own name cannot take rows, and keeps a file open only while the path still leads to it.
 */
#include "navigation/SoundingRowWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/FilePermissions.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// The writer is declared last, so it is built after, and destroyed before, the fields its hooks
// use.
class RowWriter : public ::testing::Test {
  protected:
    phxtest::TempHome home;
    std::string dir = home.home() + "LOG/";
    std::string path = dir + "2026-12-10 Coordinates.csv";
    std::vector<std::string> reports;
    int ensureCalls = 0;
    SoundingRowWriter writer{"H", Hooks()};

    // The first hook returns true only if the folder exists afterwards. The second keeps each
    // report, so tests can count outage starts and ends.
    SoundingRowWriter::Hooks Hooks() {
        return {[this] {
                    ++ensureCalls;
                    std::error_code ec;
                    fs::create_directories(dir, ec);
                    return !ec;
                },
                [this](const std::string& text) { reports.push_back(text); }};
    }
    // The folder exists from the start, so ordinary writes never call the ensure hook.
    void SetUp() override { fs::create_directories(dir); }
};

TEST_F(RowWriter, HeaderIntoAnEmptyFileThenRows) {
    EXPECT_TRUE(writer.Write(path, "r1"));
    EXPECT_TRUE(writer.Write(path, "r2"));
    EXPECT_EQ(phxtest::ReadAll(path), "H\r\nr1\r\nr2\r\n");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(ensureCalls, 0);
    // Touch puts only the header into a new file.
    const std::string other = dir + "x.csv";
    writer.Touch(other);
    writer.Touch(other);
    EXPECT_EQ(phxtest::ReadAll(other), "H\r\n");
}

// The removed folder took the open file with it: one ensure call remakes the folder, and a new
// file starts with the header before r2.
TEST_F(RowWriter, DayFolderDeletedMidRun) {
    ASSERT_TRUE(writer.Write(path, "r1"));
    fs::remove_all(dir);
    EXPECT_TRUE(writer.Write(path, "r2"));
    EXPECT_EQ(ensureCalls, 1);
    EXPECT_EQ(phxtest::ReadAll(path), "H\r\nr2\r\n");
    EXPECT_TRUE(reports.empty());
}

// One report at the outage's start names the file. The one at its end counts r1, r2 and the row
// that found the folder again: 3 held, 0 lost.
TEST_F(RowWriter, FolderThatCannotBeMadeHoldsRowsUntilItCan) {
    fs::remove_all(dir);
    // A plain file where the folder belongs: nothing can be created below it.
    phxtest::WriteAll(home.home() + "LOG", "x");
    EXPECT_FALSE(writer.Write(path, "r1"));
    EXPECT_FALSE(writer.Write(path, "r2"));
    EXPECT_EQ(writer.HeldRows(), 2u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("2026-12-10 Coordinates.csv"), std::string::npos);
    fs::remove(home.home() + "LOG");
    EXPECT_TRUE(writer.Write(path, "r3"));
    EXPECT_EQ(phxtest::ReadAll(path), "H\r\nr1\r\nr2\r\nr3\r\n");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("3 held written, 0 lost"), std::string::npos);
}

// A link to /dev/full makes every write fail with ENOSPC. r1 went with the removed file, so the
// new file holds r2 to r4.
TEST_F(RowWriter, FullDiskHoldsRowsThenWritesThemInOrder) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(writer.Write(path, "r1"));
    fs::remove(path);
    fs::create_symlink("/dev/full", path);
    EXPECT_FALSE(writer.Write(path, "r2"));
    EXPECT_FALSE(writer.Write(path, "r3"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("No space left on device"), std::string::npos);
    fs::remove(path);
    EXPECT_TRUE(writer.Write(path, "r4"));
    EXPECT_EQ(phxtest::ReadAll(path), "H\r\nr2\r\nr3\r\nr4\r\n");
    EXPECT_EQ(reports.size(), 2u);
}

// A cap of 10 holds only "aaa" and "bbb"; "ccc" and "ddd" are counted lost.
TEST_F(RowWriter, RowsBeyondTheCapAreCounted) {
    SoundingRowWriter small{"H", Hooks(), 10};
    fs::remove_all(dir);
    phxtest::WriteAll(home.home() + "LOG", "x");
    for (const char* row : {"aaa", "bbb", "ccc", "ddd"}) EXPECT_FALSE(small.Write(path, row));
    EXPECT_EQ(small.HeldRows(), 2u);
    EXPECT_EQ(small.LostRows(), 2u);
    // Flush returns the rows it could not write: here 2 held plus 2 lost.
    EXPECT_EQ(small.Flush(), 4u);  // still nowhere to go: held and lost
    fs::remove(home.home() + "LOG");
    // Once the folder is back, only the 2 lost rows are left unwritten.
    EXPECT_EQ(small.Flush(), 2u);  // the held ones written, the lost ones counted
    EXPECT_EQ(phxtest::ReadAll(path), "H\r\naaa\r\nbbb\r\n");
}

// With the hold full, the row that reaches the file is still written after the held ones. "ccc" is
// the one lost, and "ddd" counts among the 3 written.
TEST_F(RowWriter, TheRowThatFindsTheFileAgainIsWrittenWhenTheHoldIsFull) {
    SoundingRowWriter small{"H", Hooks(), 10};
    fs::remove_all(dir);
    phxtest::WriteAll(home.home() + "LOG", "x");
    for (const char* row : {"aaa", "bbb", "ccc"}) EXPECT_FALSE(small.Write(path, row));
    EXPECT_EQ(small.HeldRows(), 2u);
    fs::remove(home.home() + "LOG");
    EXPECT_TRUE(small.Write(path, "ddd"));
    EXPECT_EQ(phxtest::ReadAll(path), "H\r\naaa\r\nbbb\r\nddd\r\n");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("3 held written, 1 lost"), std::string::npos) << reports[1];
}

// A folder at the name sends rows to the _1 file. Each row tries the own name again, so once the
// folder is gone r3 starts a new file there.
TEST_F(RowWriter, DirectoryInTheCsvsPlaceDivertsToNumberedName) {
    fs::create_directories(path);
    EXPECT_TRUE(writer.Write(path, "r1"));
    const std::string first = dir + "2026-12-10 Coordinates_1.csv";
    EXPECT_EQ(writer.LastTarget(), first);
    EXPECT_TRUE(writer.Write(path, "r2"));
    EXPECT_EQ(phxtest::ReadAll(first), "H\r\nr1\r\nr2\r\n");
    // Each row tries the own name first.
    fs::remove(path);
    EXPECT_TRUE(writer.Write(path, "r3"));
    EXPECT_EQ(phxtest::ReadAll(path), "H\r\nr3\r\n");
    EXPECT_TRUE(reports.empty());
}

// Numbers are tried upward past each name that is a folder: _1 is taken, so _2.
TEST_F(RowWriter, NumberedNamesTakenByFoldersToo) {
    fs::create_directories(path);
    fs::create_directories(dir + "2026-12-10 Coordinates_1.csv");
    EXPECT_TRUE(writer.Write(path, "r1"));
    EXPECT_EQ(writer.LastTarget(), dir + "2026-12-10 Coordinates_2.csv");
}

// FilePermissionsApply makes the mode count even when the tests run as root.
TEST_F(RowWriter, ReadOnlyFileDiverts) {
    // As root too: the thread writes without the capability to pass the mode.
    const phxtest::FilePermissionsApply permissions;
    ASSERT_TRUE(permissions.apply());
    phxtest::WriteAll(path, "H\r\n");
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_TRUE(writer.Write(path, "r1"));
    EXPECT_EQ(writer.LastTarget(), dir + "2026-12-10 Coordinates_1.csv");
}

// The number goes before the last component's extension; a dot in a folder name is not taken as
// one.
TEST(RowWriterNames, NumberedName) {
    EXPECT_EQ(SoundingRowWriter::NumberedName("/a/b c.csv", 1), "/a/b c_1.csv");
    EXPECT_EQ(SoundingRowWriter::NumberedName("/a.d/name", 99), "/a.d/name_99");
}

// Two rows share a single descriptor. After a rename, the next row opens a new file at the name
// and the old descriptor is closed.
TEST_F(RowWriter, FileStaysOpenUntilItsNameLeadsElsewhere) {
    ASSERT_TRUE(writer.Write(path, "r1"));
    ASSERT_TRUE(writer.Write(path, "r2"));
    EXPECT_EQ(phxtest::OpenDescriptorCount(path), 1);
    // Renamed by the surveyor: the rows go to a new file at the name.
    const std::string aside = dir + "aside.csv";
    fs::rename(path, aside);
    EXPECT_TRUE(writer.Write(path, "r3"));
    EXPECT_EQ(phxtest::ReadAll(aside), "H\r\nr1\r\nr2\r\n");
    EXPECT_EQ(phxtest::ReadAll(path), "H\r\nr3\r\n");
    EXPECT_EQ(phxtest::OpenDescriptorCount(aside), 0);
    // Another name (a new day) lets the old file go.
    const std::string next = dir + "2026-12-11 Coordinates.csv";
    EXPECT_TRUE(writer.Write(next, "r4"));
    EXPECT_EQ(phxtest::OpenDescriptorCount(path), 0);
    EXPECT_EQ(phxtest::OpenDescriptorCount(next), 1);
    EXPECT_EQ(phxtest::ReadAll(next), "H\r\nr4\r\n");
    // The close writes nothing more and lets the file go.
    EXPECT_EQ(writer.Flush(), 0u);
    EXPECT_EQ(phxtest::OpenDescriptorCount(next), 0);
    EXPECT_TRUE(reports.empty());
}

// The open file is kept only while its name leads to it: a file put in its
// place or its folder renamed sends the next row to the file at the name.
TEST_F(RowWriter, ANameThatLeadsElsewhereTakesTheNextRow) {
    ASSERT_TRUE(writer.Write(path, "r1"));
    const std::string other = home.home() + "other.csv";
    { std::ofstream(other) << "O\r\n"; }
    fs::rename(other, path);
    EXPECT_TRUE(writer.Write(path, "r2"));
    EXPECT_EQ(phxtest::ReadAll(path), "O\r\nr2\r\n");

    // Renaming the folder leaves no folder at the path, so the ensure hook runs once. The moved
    // file keeps O and r2.
    const std::string moved = home.home() + "LOG.old/";
    fs::rename(dir, moved);
    EXPECT_TRUE(writer.Write(path, "r3"));
    EXPECT_EQ(ensureCalls, 1);
    EXPECT_EQ(phxtest::ReadAll(moved + "2026-12-10 Coordinates.csv"), "O\r\nr2\r\n");
    EXPECT_EQ(phxtest::ReadAll(path), "H\r\nr3\r\n");
    EXPECT_TRUE(reports.empty());
}

}  // namespace
