// The lines of plain point files ("x y z"), as every XYZ reader of the
// program reads them.
//
// A line is judged by its first character that is not a blank or a tab: a
// digit, "+" or "-" starts a data line; any other ("#", "/", ";", ".", a
// letter) or none makes it no data, passed over without a word, and so is a
// line shorter than 3 characters with its line end. A data line holds 3
// numbers (X Y Z) or 4 (N X Y Z, the point number N dropped), separated by
// blanks, tabs or commas, '.' the decimal separator, read as the restricted
// scanner reads %lf (no nan, inf or hex) up to the first field that is no
// number (a number with text right after it, "3x", is the last one read).
// A data line that does not give a point is skipped, and why is told: it
// gives no three numbers so separated (also a line of ";"-separated
// numbers), more than four, a number beyond the double range, or it is
// written with decimal commas (XyzDecimalCommas: read with commas as blanks
// it would land at a wrong place).
//
// A text's lines end at LF, CR LF or a lone CR; a UTF-8 byte-order mark
// before the first is not part of it. A line is judged whole, however long.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XyzPoint {
    double x = 0, y = 0, z = 0;
};

// Why a data line was skipped.
enum class XyzSkip { NotThreeNumbers, MoreThanFour, OutOfRange, DecimalCommas };
inline constexpr int kXyzSkipKinds = 4;

// One line: a point, nothing (no data), or skipped with its reason.
struct XyzLine {
    std::optional<XyzPoint> point;
    bool skipped = false;
    XyzSkip why = XyzSkip::NotThreeNumbers;
    bool blank = false;  // nothing but blanks and tabs, or empty
};

// `line` without its line end; `hadLineEnd` counts it into the length test.
XyzLine ReadXyzLine(std::string_view line, bool hadLineEnd = true);

// Every point of the text in order, the skipped lines by reason, and the
// lines that are no data (a header, comments), blank ones not counted.
struct XyzText {
    std::vector<XyzPoint> points;
    std::array<int, kXyzSkipKinds> skipped{};  // by XyzSkip
    int notData = 0;
    int Skipped() const;
};
XyzText ReadXyzText(std::string_view text);

// " (n lines skipped: a give no three numbers separated by blanks, tabs or
// commas; b hold more than four numbers; ...)", or "" when none was.
std::string XyzSkippedSummary(const std::array<int, kXyzSkipKinds>& skipped);

// True when the numbers that open the line are written with decimal commas:
// a comma between two digits where blanks or tabs alone part two numbers
// ("500003 4500003 15,3", "500003,5 4500003,5"). Commas that part the numbers
// ("1,2,3", "1, 2, 3") and text after the numbers ("1 2 3 # a,b") never look
// so. Read with commas as blanks, such a line would give numbers of the wrong
// columns.
bool XyzDecimalCommas(std::string_view line);
