#include "platform/TextFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "tests/support/Fifo.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/TempHome.h"

using namespace platform;

TEST(TextFiles, AppendWritesCrLfAndToleratesAMissingFolder) {
    phxtest::TempHome home;
    const std::string path = home.home() + "log.txt";
    EXPECT_TRUE(AppendText(path, "\nfirst\tline"));
    EXPECT_TRUE(AppendText(path, "\nsecond\r\nthird"));
    EXPECT_EQ(phxtest::ReadAll(path), "\r\nfirst\tline\r\nsecond\r\nthird");
    EXPECT_FALSE(AppendText(home.home() + "missing/log.txt", "x"));
    {
        // The medium takes five bytes of the line: none of it stays.
        const phxtest::FileSizeLimit full(phxtest::ReadAll(path).size() + 5);
        EXPECT_FALSE(AppendText(path, "\na line the medium cannot hold"));
    }
    EXPECT_EQ(phxtest::ReadAll(path), "\r\nfirst\tline\r\nsecond\r\nthird");
}

// Something other than a file planted at a log's name (a FIFO someone
// reads, or nobody; a socket; a folder) is refused at once, where a
// blocking open would hold the survey for as long as nobody reads it. A
// device stays writable: /dev/full stands for a full medium in the tests.
TEST(TextFiles, AppendingNeverWaitsOnAFifoOrASocket) {
    phxtest::TempHome home;
    const std::string fifo = home.home() + "read.fifo", lonely = home.home() + "lonely.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(lonely.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string socket = home.home() + "log.sock";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_directory(home.home() + "folder");
    const struct {
        const char* what;
        std::string path;
        int error;  // 0: opened
    } cases[] = {
        {"a FIFO with a reader", fifo, ENXIO},
        {"a FIFO nobody reads", lonely, ENXIO},
        {"a socket", socket, ENXIO},
        {"a folder", home.home() + "folder", EISDIR},
        {"a device", "/dev/null", 0},
        {"a new file", home.home() + "new.log", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errno = 0;
        const int fd = OpenForAppend(c.path);
        if (c.error == 0) {
            EXPECT_GE(fd, 0) << std::strerror(errno);
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "writes wait as usual";
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error);
        }
        if (fd >= 0) ::close(fd);
    }
    EXPECT_FALSE(AppendText(fifo, "line"));
    char got = 0;
    EXPECT_LE(::read(reader, &got, 1), 0) << "nothing reached the FIFO";
    ::close(reader);
    ::close(listener);
}

// The last byte of a log, read before a line is added to it: a FIFO found
// there gives none, without waiting for a writer.
TEST(TextFiles, LastByteOfReadsOnlyAFile) {
    phxtest::TempHome home;
    const std::string file = home.home() + "log.txt";
    EXPECT_EQ(LastByteOf(file), -1);
    phxtest::WriteAll(file, "");
    EXPECT_EQ(LastByteOf(file), -1);
    phxtest::WriteAll(file, "line\r\n");
    EXPECT_EQ(LastByteOf(file), '\n');
    phxtest::WriteAll(file, "line\xFF");
    EXPECT_EQ(LastByteOf(file), 0xFF);
    phxtest::GuardedFifo fifo(home.home() + "log.fifo");
    ASSERT_TRUE(fifo.ok());
    EXPECT_EQ(LastByteOf(fifo.path()), -1);
    EXPECT_FALSE(fifo.TimedOut());
}

TEST(TextFiles, SplitLinesAcceptsCrLfAndLf) {
    EXPECT_EQ(SplitLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SplitLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(SplitLines("").empty());
}

// A write that fails half way (here the file size limit of a child process
// stands for a full disk or a crash) must leave the old file as it was.
TEST(TextFiles, AtomicWriteSurvivesAFailureHalfWay) {
    phxtest::TempHome home;
    const std::string path = home.home() + "settings.ini";
    ASSERT_TRUE(WriteFileAtomic(path, "[S]\r\nk=old\r\n"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(WriteFileAtomic(path, std::string(100000, 'x')) ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(phxtest::ReadAll(path), "[S]\r\nk=old\r\n");
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(home.home())) ++entries;
    EXPECT_EQ(entries, 2);  // settings.ini and AppData/, no temporary left behind
}

TEST(TextFiles, AtomicWriteReplacesTheWholeFile) {
    phxtest::TempHome home;
    const std::string path = home.home() + "f.txt";
    ASSERT_TRUE(WriteFileAtomic(path, "a long first version"));
    ASSERT_TRUE(WriteFileAtomic(path, "short"));
    EXPECT_EQ(phxtest::ReadAll(path), "short");
    std::string read;
    EXPECT_TRUE(ReadRegularFile(path, read, 5).ok());
    EXPECT_EQ(read, "short");
    EXPECT_FALSE(WriteFileAtomic(home.home() + "none/f.txt", "x"));
}

// The guarded reader: a regular file within the bound is read whole; every
// other thing is refused before a byte is read, with the reason a message
// gives.
TEST(TextFiles, ReadRegularFileRefusesAllButARegularFileWithinItsBound) {
    namespace fs = std::filesystem;
    phxtest::TempHome home;
    const std::string h = home.home();
    phxtest::WriteAll(h + "ok.txt", "12345");
    phxtest::WriteAll(h + "large.txt", "123456");
    phxtest::WriteAll(h + "locked.txt", "x");
    ::chmod((h + "locked.txt").c_str(), 0);
    fs::create_symlink("/proc/self/mem", h + "io-error");
    fs::create_symlink(h + "ok.txt", h + "link.txt");
    phxtest::GuardedFifo fifo(h + "fifo");
    ASSERT_TRUE(fifo.ok());
    const struct {
        std::string path;
        FileReadStatus status;
        std::string reason;
    } cases[] = {
        {h + "ok.txt", FileReadStatus::Ok, ""},
        {h + "link.txt", FileReadStatus::Ok, ""},
        {h + "large.txt", FileReadStatus::TooLarge, "larger than 5 bytes"},
        {h + "none.txt", FileReadStatus::Missing, "no such file or directory"},
        {h + "ok.txt/inside", FileReadStatus::Missing, "not a directory"},
        {h + "fifo", FileReadStatus::NotRegular, "not a regular file"},
        {home.appData(), FileReadStatus::NotRegular, "not a regular file"},
        {"/dev/zero", FileReadStatus::NotRegular, "not a regular file"},
        {h + "io-error", FileReadStatus::Unreadable, "input/output error"},
        {h + "locked.txt", FileReadStatus::Unreadable, "permission denied"},
    };
    // As root too: the thread reads without the capability to pass a mode.
    const phxtest::FilePermissionsApply permissions;
    ASSERT_TRUE(permissions.apply());
    for (const auto& c : cases) {
        std::string bytes = "stale";
        const FileReadResult read = ReadRegularFile(c.path, bytes, 5);
        EXPECT_EQ(read.status, c.status) << c.path;
        EXPECT_EQ(FileReadReason(read), c.reason) << c.path;
        EXPECT_EQ(bytes, read.ok() ? "12345" : "") << c.path;
    }
    EXPECT_FALSE(fifo.TimedOut());
    std::string bytes;
    EXPECT_EQ(FileReadProblem(h + "fifo", ReadRegularFile(h + "fifo", bytes, 5)),
              h + "fifo (not a regular file)");
    const FileReadResult big{FileReadStatus::TooLarge, 0, std::size_t{3} << 30};
    EXPECT_EQ(FileReadReason(big), "larger than 3072 MB");
}

// A long file is read a piece at a time, each piece told to the caller,
// who may end the read after any of them: the file then counts as not read.
TEST(TextFiles, ReadRegularFileTellsEachPieceAndStopsWhenAsked) {
    phxtest::TempHome home;
    const std::string path = home.home() + "long.txt";
    std::string text(2 * kFileReadPieceBytes + 12345, 'x');
    text[kFileReadPieceBytes] = 'y';
    phxtest::WriteAll(path, text);
    const struct {
        int stopAt;  // the call that answers false; 0 for none
        FileReadStatus status;
        std::string reason;
    } cases[] = {
        {0, FileReadStatus::Ok, ""},
        {1, FileReadStatus::Stopped, "stopped"},
        {2, FileReadStatus::Stopped, "stopped"},
    };
    for (const auto& c : cases) {
        std::vector<std::size_t> told;
        std::string bytes = "stale";
        const FileReadResult read =
            ReadRegularFile(path, bytes, text.size(), [&](std::size_t done) {
                told.push_back(done);
                return static_cast<int>(told.size()) != c.stopAt;
            });
        EXPECT_EQ(read.status, c.status) << c.stopAt;
        EXPECT_EQ(FileReadReason(read), c.reason) << c.stopAt;
        EXPECT_TRUE(bytes == (read.ok() ? text : "")) << c.stopAt;
        ASSERT_FALSE(told.empty()) << c.stopAt;
        for (std::size_t k = 0; k < told.size(); ++k)
            EXPECT_LE(told[k] - (k > 0 ? told[k - 1] : 0), kFileReadPieceBytes) << c.stopAt;
        if (c.stopAt > 0)
            EXPECT_EQ(told.size(), static_cast<std::size_t>(c.stopAt));
        else
            EXPECT_EQ(told.back(), text.size());
    }
}

// Whatever stands under a temporary name when the write comes to it (a link
// to another file, a link to where a file would be made, a file, a folder, a
// FIFO) is left as it is, and the write lands under the next free name: in
// the file's own folder, or in the folder of a linked file's target.
TEST(TextFiles, AtomicWriteFollowsNothingPlantedAtATemporaryName) {
    namespace fs = std::filesystem;
    phxtest::TempHome home;
    const std::string h = home.home();
    phxtest::WriteAll(h + "victim.txt", "victim");
    const std::vector<std::function<void(const std::string&)>> plants = {
        [&](const std::string& name) { fs::create_symlink(h + "victim.txt", name); },
        [&](const std::string& name) { fs::create_symlink(h + "made-through-a-link", name); },
        [&](const std::string& name) { phxtest::WriteAll(name, "planted"); },
        [&](const std::string& name) { fs::create_directory(name); },
        [&](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
    };
    for (const bool throughALink : {false, true}) {
        SCOPED_TRACE(throughALink ? "through a link" : "a plain file");
        const std::string path = h + (throughALink ? "link.txt" : "plain.txt");
        const std::string folder = throughALink ? h + "real/" : h;
        const std::string target = folder + (throughALink ? "target.txt" : "plain.txt");
        fs::create_directories(folder);
        if (throughALink) fs::create_symlink("real/target.txt", path);
        phxtest::WriteAll(target, "old");

        std::vector<std::string> planted;
        const TemporaryNames names = [&](const std::string& beside, std::string& name) {
            EXPECT_EQ(beside, target);
            if (planted.size() == plants.size()) return RandomTemporaryName(beside, name);
            name = beside + ".tmp-planted-" + std::to_string(planted.size());
            plants[planted.size()](name);
            planted.push_back(name);
            return true;
        };
        ASSERT_TRUE(WriteFileAtomic(path, "new", {}, names));

        EXPECT_EQ(phxtest::ReadAll(target), "new");
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(path)), throughALink);
        EXPECT_EQ(phxtest::ReadAll(h + "victim.txt"), "victim");
        EXPECT_FALSE(fs::exists(fs::symlink_status(h + "made-through-a-link")));
        ASSERT_EQ(planted.size(), plants.size());
        EXPECT_EQ(fs::read_symlink(planted[0]), h + "victim.txt");
        EXPECT_EQ(phxtest::ReadAll(planted[2]), "planted");
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(planted[3])));
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(planted[4])));
        // Nothing of the write is left beside the target.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().string();
            if (name.rfind(target + ".tmp", 0) == 0) {
                EXPECT_EQ(name.rfind(target + ".tmp-planted-", 0), 0u) << name;
            }
        }
    }
}

// Links planted in advance under every name an earlier routine would have
// taken (the process id and a counter, as with profiles.txt and its caster
// password) are never met: the names come from the kernel's random source.
TEST(TextFiles, AtomicWriteTakesNoNameAnyoneCanForesee) {
    namespace fs = std::filesystem;
    phxtest::TempHome home;
    const std::string path = home.home() + "profiles.txt", victim = home.home() + "victim";
    phxtest::WriteAll(victim, "victim");
    for (int n = 0; n < 1000; ++n)
        fs::create_symlink(victim,
                           path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(n));
    ASSERT_TRUE(WriteFileAtomic(path, "caster\tpassword\r\n", kPrivateFileModes));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path)));
    EXPECT_EQ(phxtest::ReadAll(path), "caster\tpassword\r\n");
    EXPECT_EQ(phxtest::ReadAll(victim), "victim");

    std::string first, second;
    ASSERT_TRUE(RandomTemporaryName(path, first));
    ASSERT_TRUE(RandomTemporaryName(path, second));
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        ASSERT_EQ(name.rfind(path + ".tmp", 0), 0u) << name;
        const std::string random = name.substr(path.size() + 4);
        EXPECT_EQ(random.size(), 16u) << name;
        EXPECT_EQ(random.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    }
}

// A file written through a link (an export to a linked name) reaches the
// link's final target, relative links and chains of them too, and the links
// stay links. An existing file keeps its mode, so a file the user made
// private is never opened up; a new one is made 0644 less the umask.
TEST(TextFiles, AtomicWriteReachesALinksTargetAndKeepsItsMode) {
    namespace fs = std::filesystem;
    phxtest::TempHome home;
    const std::string h = home.home();
    fs::create_directories(h + "exports/deep");
    phxtest::WriteAll(h + "exports/deep/survey.kml", "old");
    ::chmod((h + "exports/deep/survey.kml").c_str(), 0640);
    fs::create_symlink("deep/survey.kml", h + "exports/inner");
    fs::create_symlink("exports/inner", h + "survey.kml");
    fs::create_symlink(h + "exports/deep/new.dxf", h + "new.dxf");  // its target is not there yet
    const mode_t mask = ::umask(022);
    const bool written = WriteFileAtomic(h + "survey.kml", "<kml/>");
    const bool made = WriteFileAtomic(h + "new.dxf", "0\r\nEOF\r\n");
    ::umask(mask);
    ASSERT_TRUE(written);
    ASSERT_TRUE(made);
    EXPECT_EQ(phxtest::ReadAll(h + "exports/deep/survey.kml"), "<kml/>");
    EXPECT_EQ(phxtest::ReadAll(h + "exports/deep/new.dxf"), "0\r\nEOF\r\n");
    for (const char* link : {"survey.kml", "exports/inner", "new.dxf"})
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(h + link))) << link;
    struct stat st {};
    ASSERT_EQ(::stat((h + "exports/deep/survey.kml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat((h + "exports/deep/new.dxf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}
