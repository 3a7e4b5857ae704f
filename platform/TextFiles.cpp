#include "platform/TextFiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform {

bool WriteAllBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;  // nothing taken: the medium is full
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

namespace {

// Makes a rename in the folder of `path` durable.
void SyncFolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Closes the temporary file `fd` written (`written`) and renames it over
// `target`, durably; on any failure it is removed and false is returned.
bool PutInPlace(int fd, bool written, const std::string& temporary, const std::string& target) {
    bool ok = ::close(fd) == 0 && written;
    if (ok) ok = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int error = errno;  // the reason, for a message
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    SyncFolderOf(target);
    return true;
}

// The file a save through `path` replaces: `path` itself, or the final
// target of the links it names (a relative target is taken from the link's
// own folder). False for a loop of links.
bool FinalTarget(const std::string& path, std::string& target) {
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            target = current.string();
            return true;
        }
        const fs::path link = fs::read_symlink(current, error);
        if (error) return false;
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    return false;
}

// Gives the new file `mode`.
bool KeepMode(int fd, mode_t mode) {
    if (::fchmod(fd, mode) == 0) return true;
    // Some file systems (FAT on a card) give every file the same mode and
    // refuse to change it: that is no change to the old file's mode.
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (st.st_mode & 0777) == mode;
}

// A new file beside `target`, under the first name from `names` that is
// free. O_EXCL never opens what is there, nor follows a link found under the
// name (O_NOFOLLOW says so twice): a taken name, whatever holds it, is left
// as it is and gives way to the next one.
int CreateTemporary(const std::string& target, mode_t mode, const TemporaryNames& names,
                    std::string& temporary) {
    constexpr int kNamesTried = 100;
    for (int tried = 0; tried < kNamesTried; ++tried) {
        if (!names(target, temporary)) return -1;
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

std::string ToCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

int OpenForAppend(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    int refused = 0;
    if (::fstat(fd, &st) != 0)
        refused = errno;
    else if (S_ISDIR(st.st_mode))
        refused = EISDIR;
    else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        refused = ENXIO;
    // Writes wait as usual from here: only the open had to be kept from it.
    const int flags = refused == 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (refused == 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        refused = errno;
    if (refused == 0) return fd;
    ::close(fd);
    errno = refused;
    return -1;
}

bool AppendAllOrNothing(int fd, std::string_view bytes) {
    const off_t before = ::lseek(fd, 0, SEEK_END);
    if (WriteAllBytes(fd, bytes)) return true;
    const int error = errno;
    if (before >= 0) (void)!::ftruncate(fd, before);
    errno = error;
    return false;
}

bool AppendText(const std::string& path, std::string_view text) {
    const int fd = OpenForAppend(path);
    if (fd < 0) return false;
    const bool ok = AppendAllOrNothing(fd, ToCrLf(text));
    return ::close(fd) == 0 && ok;
}

int LastByteOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    unsigned char last = 0;
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                      ::pread(fd, &last, 1, st.st_size - 1) == 1;
    ::close(fd);
    return read ? last : -1;
}

bool RandomTemporaryName(const std::string& target, std::string& name) {
    unsigned char random[8];
    size_t got = 0;
    while (got < sizeof random) {
        const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    name = target + ".tmp";
    for (const unsigned char byte : random) {
        name.push_back(kHex[byte >> 4]);
        name.push_back(kHex[byte & 15]);
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, FileModes modes) {
    return WriteFileAtomic(path, bytes, modes, RandomTemporaryName);
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, FileModes modes,
                     const TemporaryNames& names) {
    std::string target;
    if (!FinalTarget(path, target)) return false;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    // A folder or a device is never replaced, nor a file made read-only.
    if (exists && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0)) return false;

    std::string temporary;
    const int fd = CreateTemporary(target, static_cast<mode_t>(modes.created), names, temporary);
    if (fd < 0) return false;
    const bool ok = (!exists || KeepMode(fd, old.st_mode & modes.kept & 0777)) &&
                    WriteAllBytes(fd, bytes) && ::fsync(fd) == 0;
    return PutInPlace(fd, ok, temporary, target);
}

FileReadResult ReadRegularFile(const std::string& path, std::string& bytes, size_t maxBytes,
                               const std::function<bool(std::size_t read)>& onPiece) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A folder on the way that is a file leaves no file there either.
        const bool missing = error == ENOENT || error == ENOTDIR;
        return {missing ? FileReadStatus::Missing : FileReadStatus::Unreadable, error};
    }
    struct stat st {};
    FileReadResult result;
    if (::fstat(fd, &st) != 0)
        result = {FileReadStatus::Unreadable, errno};
    else if (!S_ISREG(st.st_mode))
        result = {FileReadStatus::NotRegular};
    else if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        result = {FileReadStatus::TooLarge, 0, maxBytes};
    if (!result.ok()) {
        ::close(fd);
        return result;
    }
    // Read to the size found, and one byte beyond the bound at most: a file
    // that grows while it is read is still held to the bound. The byte after
    // the size found is room for the read that sees the end, so a file that
    // keeps its size is read into one buffer without growing it. The buffer
    // is filled a piece at a time, each piece readied just before its read.
    const size_t ceiling = maxBytes < SIZE_MAX ? maxBytes + 1 : SIZE_MAX;
    size_t room = static_cast<size_t>(st.st_size) + 1;
    bytes.reserve(room);
    size_t used = 0;
    for (;;) {
        if (used == room) {
            if (used > maxBytes) {
                result = {FileReadStatus::TooLarge, 0, maxBytes};
                break;
            }
            room = std::min(ceiling, used + std::max<size_t>(used / 2, 65536));
            bytes.reserve(room);
        }
        const size_t piece = std::min(room - used, kFileReadPieceBytes);
        bytes.resize(used + piece);
        const ssize_t n = ::read(fd, bytes.data() + used, piece);
        if (n < 0) {
            if (errno == EINTR) continue;
            result = {FileReadStatus::Unreadable, errno};
            break;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
        if (onPiece && !onPiece(used)) {
            result = {FileReadStatus::Stopped};
            break;
        }
    }
    ::close(fd);
    bytes.resize(result.ok() ? used : 0);
    return result;
}

std::string FileReadReason(const FileReadResult& result) {
    switch (result.status) {
        case FileReadStatus::Ok:
            return {};
        case FileReadStatus::NotRegular:
            return "not a regular file";
        case FileReadStatus::Stopped:
            return "stopped";
        case FileReadStatus::TooLarge:
            return result.maxBytes >= (size_t{1} << 20)
                       ? "larger than " + std::to_string(result.maxBytes >> 20) + " MB"
                       : "larger than " + std::to_string(result.maxBytes) + " bytes";
        case FileReadStatus::Missing:
        case FileReadStatus::Unreadable:
            break;
    }
    std::string reason = std::error_code(result.error, std::generic_category()).message();
    if (!reason.empty())
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

std::string FileReadProblem(const std::string& path, const FileReadResult& result) {
    return path + " (" + FileReadReason(result) + ")";
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace platform
