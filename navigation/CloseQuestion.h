// What the close says before anything is stopped, and what it records after:
// the drawing that could not be saved, and the items the writers could not
// put in their files (sounding rows, event lines, geodesy blocks), each
// still held for a later write or lost beyond the hold's cap. Held items
// are lost only if the program closes; a Cancel keeps them, and the texts
// never call them lost before the surveyor has chosen to close.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct UnwrittenItems {
    size_t soundingRows = 0;
    size_t eventLines = 0;
    size_t geodesyBlocks = 0;

    bool Any() const { return soundingRows + eventLines + geodesyBlocks > 0; }
};

// "12 sounding rows, 1 event line and 2 geodesy blocks": only the kinds
// there are, singular for one; empty for none.
std::string UnwrittenText(const UnwrittenItems& items);

// The close box's text, asked while realtime still runs. `unsavedDrawing`
// is the file the drawing could not be saved to (none: it was saved);
// `held` what could not be written even now; `record` where what is lost
// will be written. With an unsaved drawing the box answers Yes (save it
// elsewhere and close), No (close without it) or Cancel; without one, OK
// (close) or Cancel. Cancel always keeps the program and the survey as they
// were.
std::string CloseQuestion(const std::optional<std::string>& unsavedDrawing,
                          const UnwrittenItems& held, const std::string& record);

// The line that records a close's real losses, naming the day folder whose
// files they belong to.
std::string LossRecordText(const UnwrittenItems& lost, const std::string& dayFolder);

// The file beside the settings file `settingsFile` that keeps those lines,
// where they can be written whatever became of the day folder.
std::string LossRecordPath(const std::string& settingsFile);
