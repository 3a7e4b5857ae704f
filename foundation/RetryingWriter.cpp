/*
 * Implements the retrying writer. Each Write first holds its item in HeldItems, then WriteHeld
 * lists the files in the order of their oldest held item and gives each file all its held items in
 * one Attempt to the target. A failed attempt triggers the ensureFolders hook at most once per
 * call, followed by a second try. Files that still fail keep their items held, and the first of
 * them is reported. When every file succeeds, HeldItems closes the outage and its counts of
 * written and lost items are reported, unless the end is kept quiet.
 */
#include "foundation/RetryingWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/TextFiles.h"

namespace {

// The part after the last '/': "logs/day/events.log" gives "events.log", and a path without '/' is
// returned whole.
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// An empty target falls back to AppendToFile; capBytes becomes HeldItems' byte cap.
RetryingWriter::RetryingWriter(std::string what, Target target, Hooks hooks, size_t capBytes)
    : what_(std::move(what)),
      target_(target ? std::move(target) : Target(AppendToFile)),
      hooks_(std::move(hooks)),
      held_(capBytes) {}

bool RetryingWriter::AppendWhole(int fd, std::string_view bytes, std::string& why) {
    if (platform::AppendAllOrNothing(fd, bytes)) return true;
    why = std::strerror(errno);
    return false;
}

bool RetryingWriter::AppendToFile(Attempt& a) {
    const int fd = platform::OpenForAppend(a.path);
    if (fd < 0) {
        a.why = std::strerror(errno);
        return false;
    }
    std::string bytes;
    // The texts are joined so that AppendWhole puts them in as one all-or-nothing append.
    for (const std::string_view text : a.texts) bytes += text;
    bool ok = AppendWhole(fd, bytes, a.why);
    // A failed close turns a successful write into a failure; a reason the write already gave is
    // kept.
    if (::close(fd) != 0 && ok) {
        a.why = std::strerror(errno);
        ok = false;
    }
    return ok;
}

void RetryingWriter::Hold(std::string path, std::string text, bool note) {
    held_.Hold(std::move(path), std::move(text), note);
}

bool RetryingWriter::HoldsFor(const std::string& path) const {
    for (const HeldItems::Item& item : held_.Items())
        if (item.path == path) return true;
    return false;
}

bool RetryingWriter::Write(std::string path, std::string text) {
    Hold(path, std::move(text));
    // Also true when another file failed but nothing for `path` is still held.
    return WriteHeld() || !HoldsFor(path);
}

bool RetryingWriter::WriteNowOrDrop(std::string path, std::string text) {
    const size_t lostBefore = held_.Lost();
    if (Write(path, std::move(text))) return true;
    // Its file failed: it is the newest item of its file, unless the cap
    // counted it lost.
    if (held_.Lost() == lostBefore) held_.DropNewest(path);
    return false;
}

bool RetryingWriter::Retry() { return held_.Empty() || WriteHeld(); }

bool RetryingWriter::RetryQuietly() { return held_.Empty() || WriteHeld(true); }

bool RetryingWriter::WriteHeld(bool quietEnd) {
    // The files in the order of their oldest held item.
    std::vector<std::string> paths;
    // Dedupes while keeping first-seen order: items for A, B, A give the paths A, B.
    for (const HeldItems::Item& item : held_.Items()) {
        bool seen = false;
        for (const std::string& p : paths) seen = seen || p == item.path;
        if (!seen) paths.push_back(item.path);
    }
    bool folderMade = false;
    std::string failedPath, failedWhy, wroteTo;
    for (const std::string& path : paths) {
        Attempt attempt{path, {}, {}, {}};
        for (const HeldItems::Item& item : held_.Items())
            if (item.path == path) attempt.texts.emplace_back(item.text);
        bool ok = target_(attempt);
        // The folders are made once a call; a path that fails after that is
        // not tried again with nothing changed.
        if (!ok && hooks_.ensureFolders && !folderMade) {
            hooks_.ensureFolders();
            folderMade = true;
            attempt.why.clear();
            ok = target_(attempt);
        }
        if (ok) {
            // The last file written is the one named in the end-of-outage report.
            wroteTo = attempt.wroteTo.empty() ? path : attempt.wroteTo;
            held_.Wrote(path);
        } else if (failedPath.empty()) {
            failedPath = path;
            failedWhy = attempt.why;
        }
    }
    // The bookkeeping is done before a report, whose handler may write.
    if (!failedPath.empty()) {
        if (held_.Failed() && hooks_.report)
            hooks_.report(what_ + " cannot be written to " + FileName(failedPath) + ": " +
                              failedWhy + ". They are held until the file can be written.",
                          failedPath);
        return false;
    }
    // Clears the held state without reporting the end.
    if (quietEnd) {
        held_.WrittenQuietly();
        return true;
    }
    if (const auto ended = held_.Written(); ended && hooks_.report)
        hooks_.report(what_ + " written again to " + FileName(wroteTo) + ": " +
                          std::to_string(ended->written) + " held written, " +
                          std::to_string(ended->lost) + " lost.",
                      wroteTo);
    return true;
}
