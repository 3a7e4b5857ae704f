// The one way the program appends to a file that may fail while it runs
// (the event log, the geodesy record, the sounding rows): a medium that
// fills, a folder removed with its day, a file held by another program.
//
// Each item belongs to the file named when it was made (the file of its
// day), and is written at once after the items still held. A write that
// fails is cut back to the file's size before it, so no file keeps half an
// item; it is tried once more after the folders are made again (the
// `ensureFolders` hook), and what still fails is held in order (up to a byte
// cap, beyond it counted as lost) for the next write. The files are written
// one after another in the order of their oldest held item, a file that
// fails holding back only its own items. An outage is reported once (file,
// reason) when it begins and once (items written and lost) when nothing is
// held any more, through the `report` hook; nothing here shows a window.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/HeldItems.h"

class RetryingWriter {
  public:
    // One try at putting the items of one file at its end, all or none.
    struct Attempt {
        std::string path;                     // the file the items belong to
        std::vector<std::string_view> texts;  // its held items, oldest first
        std::string why;                      // the reason, when the try failed
        std::string wroteTo;                  // where they went, when not `path`
    };
    using Target = std::function<bool(Attempt& attempt)>;
    struct Hooks {
        std::function<bool()> ensureFolders;  // may be empty
        // The report's text and the file it is about; may be empty.
        std::function<void(const std::string& text, const std::string& path)> report;
    };
    static constexpr size_t kDefaultCapBytes = 16u << 20;

    // `what` names the items in the reports ("Event lines"); without a
    // target the items are appended to their file as they are (AppendToFile).
    RetryingWriter(std::string what, Target target, Hooks hooks,
                   size_t capBytes = kDefaultCapBytes);

    // Writes the held items and then `text` to `path`; true when `text`
    // went to its file now (other files' items may still be held).
    bool Write(std::string path, std::string text);
    // The same, but `text` is not held when it cannot go now (a record that
    // is only worth its moment): false then.
    bool WriteNowOrDrop(std::string path, std::string text);
    // Keeps `text` for `path` after the held items without a try now; a
    // note (the writer's own word on its outage) is not counted among them.
    void Hold(std::string path, std::string text, bool note = false);
    // Writes the held items, if any (a chance without a new item); true
    // when nothing is held afterwards.
    bool Retry();
    // The same, but an outage that ends is left open, its end reported by
    // the next write (a file let go at Stop).
    bool RetryQuietly();

    size_t Held() const { return held_.Count(); }
    size_t Lost() const { return held_.Lost(); }
    // Gives the held items up quietly (they were reported lost).
    void Forget() { held_.WrittenQuietly(); }

    // The default target: opens the file for appending (created when
    // missing) and puts the texts in with AppendWhole.
    static bool AppendToFile(Attempt& attempt);
    // Writes `bytes` at the end of the open file `fd`; a write that fails
    // is cut back to the file's size before it (a device or a pipe, which
    // has no size, cannot be). False with errno's reason in `why`.
    static bool AppendWhole(int fd, std::string_view bytes, std::string& why);

  private:
    // True when nothing is held afterwards.
    bool WriteHeld(bool quietEnd = false);
    bool HoldsFor(const std::string& path) const;

    std::string what_;
    Target target_;
    Hooks hooks_;
    HeldItems held_;
};
