/*
 * Builds the close's texts: a counted list of the unwritten items, the close box's question (the
 * drawing's failure first, then the held items, then the answers), the loss record's line and the
 * path of the file that keeps it.
 */
#include "navigation/CloseQuestion.h"

#include <string_view>
#include <vector>

namespace {

// A count of 1 takes the singular and any other count the plural, so 12 gives "12 sounding rows".
std::string Counted(size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string UnwrittenText(const UnwrittenItems& items) {
    std::vector<std::string> parts;
    if (items.soundingRows)
        parts.push_back(Counted(items.soundingRows, "sounding row", "sounding rows"));
    if (items.eventLines) parts.push_back(Counted(items.eventLines, "event line", "event lines"));
    if (items.geodesyBlocks)
        parts.push_back(Counted(items.geodesyBlocks, "geodesy block", "geodesy blocks"));
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Only the last join is " and ", every earlier one ", ": three parts give "a, b and c",
        // and two give "a and b".
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

std::string CloseQuestion(const std::optional<std::string>& unsavedDrawing,
                          const UnwrittenItems& held, const std::string& record) {
    std::string text;
    if (unsavedDrawing) text = "The drawing could not be saved to " + *unsavedDrawing + ".\n\n";
    if (held.Any())
        text += UnwrittenText(held) +
                " could not be written to their files, not even now. "
                "If the program closes they are lost, with any more that come before the ports "
                "close, and their count is written to " +
                record + ".\n\n";
    // The answer lines follow the same test as the first paragraph, so Yes/No is offered only when
    // there is a drawing to save elsewhere.
    if (unsavedDrawing)
        text +=
            "Yes: save the drawing under another name and close.\n"
            "No: close without saving the drawing.\n";
    else
        text += "OK: close all the same.\n";
    return text + "Cancel: keep the program open; realtime goes on as it is.";
}

std::string LossRecordText(const UnwrittenItems& lost, const std::string& dayFolder) {
    return UnwrittenText(lost) + " of " + dayFolder +
           " could not be written and were lost at the close.";
}

std::string LossRecordPath(const std::string& settingsFile) {
    // slash + 1 keeps the slash, so "/cfg/app.ini" gives "/cfg/Lost at close.log"; with no slash
    // the bare file name is returned.
    const size_t slash = settingsFile.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : settingsFile.substr(0, slash + 1);
    return folder + "Lost at close.log";
}
