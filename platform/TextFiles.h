// Files the way the program reads and writes them: log entries appended
// with CR LF line ends (as a text-mode write on Windows stores them), files
// rewritten whole through a temporary file and a rename so that a crash or a
// power loss leaves the old file or the new one, never half of one, and
// files read whole only when they are regular files of a bounded size.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every LF not already preceded by CR becomes CR LF.
std::string ToCrLf(std::string_view text);

// Writes every byte to `fd`, going on after short writes and EINTR; false on
// any error (also EFBIG under a file-size limit; ENOSPC when a write takes
// nothing).
bool WriteAllBytes(int fd, std::string_view bytes);

// Opens `path` for appending (made 0644 when missing), close-on-exec,
// without waiting: a FIFO or a socket found there is refused (ENXIO), as is
// a folder (EISDIR), so nothing planted at a log's name can hold the caller.
// A device (a full medium's /dev/full) stays writable. The descriptor, or -1
// with errno set.
int OpenForAppend(const std::string& path);

// Appends all of `bytes` to `fd` (opened for appending) or none of them: a
// write the medium takes only in part is cut back to where it began, so no
// torn line stays. False, with errno set, when they were not written.
bool AppendAllOrNothing(int fd, std::string_view bytes);

// Opens `path` with OpenForAppend, appends `text` with CR LF line ends all
// or nothing, closes. Returns false when the file cannot be opened or
// written; the caller goes on.
bool AppendText(const std::string& path, std::string_view text);

// The last byte of the regular file at `path`, read without waiting; -1
// when the file is missing, empty, unreadable or not a regular file.
int LastByteOf(const std::string& path);

// How a file written by WriteFileAtomic gets its permission bits: a new
// file is made with `created` less the umask; an existing one keeps its own
// bits within `kept` (a private file is never opened up again, and a
// stricter mode the user set stays).
struct FileModes {
    unsigned created = 0644;
    unsigned kept = 0777;
};

// The settings file and whatever holds the caster password: 0600, or less.
inline constexpr FileModes kPrivateFileModes{0600, 0600};

// Where WriteFileAtomic makes its temporary files: a fresh candidate name
// beside `target` at each call; false when none can be given.
using TemporaryNames = std::function<bool(const std::string& target, std::string& name)>;

// `target` + ".tmp" + 16 hex digits from the kernel's random source: a name
// nobody can foresee, safe to call from any thread.
bool RandomTemporaryName(const std::string& target, std::string& name);

// The one way every file the program rewrites whole reaches the disk.
// `bytes` go to a new temporary file beside the file, are flushed to the
// disk and renamed over it, so a crash or a power loss leaves the old file
// or the new one, never half of one. A symbolic link at `path` is followed:
// its final target is replaced (the temporary file made in the target's
// folder) and the link stays a link. The temporary file is made with
// O_EXCL under a name nobody can foresee: whatever is found under a
// candidate name (a link planted there too) is left as it is and the next
// name is tried. A folder or a device is never replaced, nor a file whose
// mode has no write bit at all (judged by the mode, since root passes every
// access check). On every failure (also a file-size limit, once SIGXFSZ is
// ignored, and a full disk) the temporary file is removed, the old file
// stays as it was and false is returned. Safe to call from any thread.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, FileModes modes = {});

// The same with the temporary names taken from `names` (tests plant links
// and files under the names it gives).
bool WriteFileAtomic(const std::string& path, std::string_view bytes, FileModes modes,
                     const TemporaryNames& names);

enum class FileReadStatus { Ok, Missing, NotRegular, TooLarge, Unreadable, Stopped };

struct FileReadResult {
    FileReadStatus status = FileReadStatus::Ok;
    int error = 0;             // errno of a Missing (ENOENT, ENOTDIR) or Unreadable file
    std::size_t maxBytes = 0;  // the bound of a TooLarge file
    bool ok() const { return status == FileReadStatus::Ok; }
};

// The whole file at `path` in `bytes` (empty unless Ok). The file is opened
// without waiting and close-on-exec, so a FIFO, a device or a socket picked
// in a dialog never blocks the caller, and read only when it is a regular
// file of at most `maxBytes`; a file that grows while it is read is held to
// the same bound. The file is read in pieces of at most kFileReadPieceBytes;
// `onPiece`, when given, is called after each with the bytes read so far,
// and false from it ends the read as Stopped.
inline constexpr std::size_t kFileReadPieceBytes = std::size_t{16} << 20;
FileReadResult ReadRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes,
                               const std::function<bool(std::size_t read)>& onPiece = {});

// Why a file was not read, for a message: "not a regular file", "larger than
// 16 MB", "stopped", or the system's reason ("permission denied", "no such file or
// directory"); empty for Ok.
std::string FileReadReason(const FileReadResult& result);

// `path` + " (" + the reason + ")".
std::string FileReadProblem(const std::string& path, const FileReadResult& result);

// Splits text into lines, accepting CR LF and LF (a lone CR stays in the line).
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace platform
