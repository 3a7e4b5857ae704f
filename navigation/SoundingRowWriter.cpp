#include "navigation/SoundingRowWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/TextFiles.h"

namespace {

bool Diverts(int error) { return error == EACCES || error == EISDIR || error == EROFS; }

}  // namespace

SoundingRowWriter::SoundingRowWriter(std::string header, Hooks hooks, size_t capBytes)
    : header_(std::move(header)),
      writer_("Sounding rows", [this](RetryingWriter::Attempt& a) { return TryOnce(a); },
              RetryingWriter::Hooks{std::move(hooks.ensureFolders),
                                    [report = std::move(hooks.report)](const std::string& text,
                                                                       const std::string&) {
                                        if (report) report(text);
                                    }},
              capBytes) {}

SoundingRowWriter::~SoundingRowWriter() { CloseFile(); }

std::string SoundingRowWriter::NumberedName(const std::string& path, int n) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const size_t at =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
    return path.substr(0, at) + "_" + std::to_string(n) + path.substr(at);
}

int SoundingRowWriter::OpenTarget(const std::string& path, std::string& target, std::string& why) {
    int fd = platform::OpenForAppend(path);
    if (fd >= 0) {
        target = path;
        return fd;
    }
    int error = errno;
    why = std::strerror(error);
    if (!Diverts(error)) return -1;
    for (int n = 1; n <= 99; ++n) {
        const std::string name = NumberedName(path, n);
        fd = platform::OpenForAppend(name);
        if (fd >= 0) {
            target = name;
            return fd;
        }
        if (!Diverts(errno)) break;
    }
    return -1;
}

void SoundingRowWriter::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    nameWatch_.Clear();
    openFor_.clear();
    target_.clear();
}

bool SoundingRowWriter::NameLeadsToOpenFile(const std::string& path) {
    if (openFor_ != path || target_ != path) return false;
    // Nothing moved or removed on the path since it was last found to lead
    // here: no need to look the name up again.
    if (!nameWatch_.Changed()) return true;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_ino != ino_ || st.st_dev != dev_) return false;
    nameWatch_.Watch(path);  // a harmless event (a chmod, a neighbour's name): watch afresh
    return true;
}

bool SoundingRowWriter::TryOnce(RetryingWriter::Attempt& attempt) {
    const std::string& path = attempt.path;
    std::string& why = attempt.why;
    // The file stays open from row to row. It is opened anew for another
    // name (a new day), when the name no longer leads to it (removed, its
    // folder deleted, renamed and something else put in its place), after a
    // failed write, and for every row while the rows go to an "_n" name, so
    // that each of those rows tries the own name first.
    if (fd_ >= 0 && !NameLeadsToOpenFile(path)) CloseFile();
    struct stat st {};
    if (fd_ < 0) {
        std::string target;
        const int fd = OpenTarget(path, target, why);
        if (fd < 0) return false;
        if (::fstat(fd, &st) != 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        fd_ = fd;
        ino_ = st.st_ino;
        dev_ = st.st_dev;
        openFor_ = path;
        target_ = target;
        // Watched from now on; a name changed between the open and the
        // watch is found by the first row's look-up, as the watch starts
        // out "changed" when it could not be set.
        if (target == path && nameWatch_.Watch(path)) {
            struct stat named {};
            if (::stat(path.c_str(), &named) != 0 || named.st_ino != ino_ || named.st_dev != dev_)
                nameWatch_.Clear();
        }
    }
    // Rows are appended, so the file's end is where this write begins (a
    // device or a pipe has none: taken as empty).
    bytes_.clear();
    if (::lseek(fd_, 0, SEEK_END) <= 0) bytes_ = header_ + "\r\n";
    for (const std::string_view row : attempt.texts) {
        bytes_ += row;
        bytes_ += "\r\n";
    }
    if (RetryingWriter::AppendWhole(fd_, bytes_, why)) {
        lastTarget_ = target_;
        attempt.wroteTo = target_;
        return true;
    }
    CloseFile();
    return false;
}

bool SoundingRowWriter::Write(const std::string& path, const std::string& row) {
    return writer_.Write(path, row);
}

void SoundingRowWriter::Touch(const std::string& path) {
    if (writer_.Held() > 0) return;
    RetryingWriter::Attempt attempt{path, {}, {}, {}};
    (void)TryOnce(attempt);
}

size_t SoundingRowWriter::Flush() {
    const bool written = writer_.RetryQuietly();
    // The file is let go either way; the next row opens it again.
    CloseFile();
    return written ? writer_.Lost() : writer_.Held() + writer_.Lost();
}
