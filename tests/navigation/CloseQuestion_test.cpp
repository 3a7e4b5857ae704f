// The close's texts: the kinds of unwritten items counted in words, the
// question asked before anything is stopped, and where real losses go.
#include "navigation/CloseQuestion.h"

#include <gtest/gtest.h>

namespace {

// UnwrittenText lists only the non-zero kinds, pluralises by count, joins the last two with "and"
// and the rest with commas.
TEST(CloseQuestion, UnwrittenItemsInWords) {
    const struct {
        UnwrittenItems items;
        const char* text;
    } cases[] = {
        {{0, 0, 0}, ""},
        {{1, 0, 0}, "1 sounding row"},
        {{12, 0, 0}, "12 sounding rows"},
        {{0, 1, 1}, "1 event line and 1 geodesy block"},
        {{12, 3, 2}, "12 sounding rows, 3 event lines and 2 geodesy blocks"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnwrittenText(c.items), c.text);
        // Any() must be true exactly when the text is non-empty; the all-zero case checks both
        // sides of that.
        EXPECT_EQ(c.items.Any(), *c.text != 0);
    }
}

// Nothing held is ever called lost before the surveyor chose to close, and
// the answers offered follow what failed.
TEST(CloseQuestion, TheQuestionSaysWhatFailedAndWhatEachAnswerDoes) {
    const std::string record = "/home/s/.config/Plovan/PHX/Lost at close.log";
    // Only the drawing failed: the question offers Yes/No/Cancel and says nothing of lost items.
    const std::string drawing = CloseQuestion(std::string("/d/VLM/a.vlm"), {}, record);
    EXPECT_EQ(drawing,
              "The drawing could not be saved to /d/VLM/a.vlm.\n\n"
              "Yes: save the drawing under another name and close.\n"
              "No: close without saving the drawing.\n"
              "Cancel: keep the program open; realtime goes on as it is.");
    // No drawing problem, only held items: the answers become OK/Cancel, and the record file is
    // named as the place their count goes.
    const std::string held = CloseQuestion(std::nullopt, {3, 1, 0}, record);
    EXPECT_EQ(held,
              "3 sounding rows and 1 event line could not be written to their files, not even "
              "now. If the program closes they are lost, with any more that come before the "
              "ports close, and their count is written to " +
                  record +
                  ".\n\n"
                  "OK: close all the same.\n"
                  "Cancel: keep the program open; realtime goes on as it is.");
    const std::string both = CloseQuestion(std::string("/d/VLM/a.vlm"), {0, 0, 2}, record);
    // rfind at position 0 checks a prefix: the drawing sentence comes first, then the held items,
    // and the Yes answer is kept.
    EXPECT_EQ(both.rfind("The drawing could not be saved to /d/VLM/a.vlm.\n\n2 geodesy blocks", 0),
              0u);
    EXPECT_NE(both.find("\nYes: "), std::string::npos);
    // "were lost" is the wording of the record written after closing; no question asked before the
    // close may use it.
    for (const std::string& text : {drawing, held, both})
        EXPECT_EQ(text.find("were lost"), std::string::npos);
}

TEST(CloseQuestion, LossesAreRecordedBesideTheSettingsFile) {
    // The record sits in the settings file's directory under a fixed name.
    EXPECT_EQ(LossRecordPath("/home/s/.config/Plovan/PHX/PlovanHX.ini"),
              "/home/s/.config/Plovan/PHX/Lost at close.log");
    EXPECT_EQ(LossRecordText({2, 1, 0}, "/home/s/VLM/2026-03-07/"),
              "2 sounding rows and 1 event line of /home/s/VLM/2026-03-07/ could not be written "
              "and were lost at the close.");
}

}  // namespace
