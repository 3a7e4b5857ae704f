/*
 * Parses point text line by line. ReadXyzText strips a byte-order mark, cuts the text into pieces
 * of whole lines, has ReadLines split each piece at its line ends, and has ReadXyzLine judge every
 * line; it then joins the pieces' results in piece order. ReadXyzLine screens out blank and
 * non-data lines and rejects decimal-comma lines through XyzDecimalCommas before it scans up to
 * four numbers. Each line lands in one of four tallies: a point, a skip by XyzSkip reason, no
 * data, or blank (not counted). XyzSkippedSummary turns the skip counts into text.
 */
#include "canvas/XyzLines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <system_error>

#include "canvas/TaskPool.h"
#include "platform/ScanFormat.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }
// The characters of numbers and of what parts them.
bool IsNumberRun(char c) {
    // Separators belong to the run, so the run spans a whole row of numbers and stops at the first
    // other character, such as '#'.
    return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || IsSeparator(c);
}

// A field that starts as a number does ([+-] then a digit, or "." and a
// digit): when the scanner does not read it, it is beyond the double range.
bool LooksLikeNumber(std::string_view field) {
    // One optional sign, then one optional '.', then a digit is required: "-.5e9" passes, while
    // "e5" and "-x" do not.
    size_t at = 0;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) ++at;
    if (at < field.size() && field[at] == '.') ++at;
    return at < field.size() && IsDigit(field[at]);
}

}  // namespace

bool XyzDecimalCommas(std::string_view line) {
    // Without any comma the line cannot be written with decimal commas, so the scan is skipped.
    if (!std::memchr(line.data(), ',', line.size())) return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Only the run of number characters that opens the line counts.
    size_t end = 0;
    while (end < line.size() && IsNumberRun(line[end])) ++end;
    bool digitComma = false, blankBetweenNumbers = false;
    // Starting at 1 lets every check look one character back.
    for (size_t i = 1; i < end; ++i) {
        // This needs a digit on both sides of the comma: "15,3" sets it, but "1, 2" does not,
        // because a blank follows the comma.
        if (line[i] == ',' && i + 1 < end && IsDigit(line[i - 1]) && IsDigit(line[i + 1]))
            digitComma = true;
        // Only the first blank of a run is examined. The run is skipped to the next character, and
        // a run that reaches the end of the number characters parts nothing.
        if (!blank(line[i]) || blank(line[i - 1])) continue;
        size_t next = i;
        while (next < end && blank(line[next])) ++next;
        if (next == end) continue;
        // "500003 4500003 15,3" has digits on both sides of its blanks as well as a digit comma,
        // so both flags are set. "1,2,3" has the comma but no blank and stays false.
        const char before = line[i - 1], after = line[next];
        if ((IsDigit(before) || before == '.') &&
            (IsDigit(after) || after == '+' || after == '-' || after == '.'))
            blankBetweenNumbers = true;
    }
    return digitComma && blankBetweenNumbers;
}

XyzLine ReadXyzLine(std::string_view line, bool hadLineEnd) {
    const size_t start = line.find_first_not_of(" \t");
    // A line of only blanks and tabs, or an empty line, is the only case reported as blank.
    if (start == std::string_view::npos) return {std::nullopt, false, {}, true};
    // The length counts the leading blanks and the line end: "12" with its LF is 3 and is scanned
    // (then skipped as NotThreeNumbers), while "12" closing the text without an LF is 2 and is no
    // data.
    if (line.size() + (hadLineEnd ? 1 : 0) < 3) return {};
    line.remove_prefix(start);
    const char first = line.front();
    // The empty XyzLine returned here has no point, is not skipped and is not blank, so the caller
    // counts it as no data.
    if (!IsDigit(first) && first != '+' && first != '-') return {};
    const auto skipped = [](XyzSkip why) { return XyzLine{std::nullopt, true, why, false}; };
    if (XyzDecimalCommas(line)) return skipped(XyzSkip::DecimalCommas);

    double numbers[4];
    int n = 0;
    // Fields are the runs between separators, and consecutive separators give no empty field, so
    // "1,,2 3" reads as 1 2 3.
    for (size_t at = 0; at < line.size();) {
        while (at < line.size() && IsSeparator(line[at])) ++at;
        if (at >= line.size()) break;
        size_t end = at;
        while (end < line.size() && !IsSeparator(line[end])) ++end;
        const std::string_view field = line.substr(at, end - at);
        at = end;
        double value = 0;
        size_t used = 0;
        // A field the scanner cannot read ends the numbers, unless the field starts like a number,
        // in which case the line is skipped as OutOfRange; "1 2 3 abc" still gives a point.
        if (!platform::ScanLeadingDouble(field, value, used)) {
            if (LooksLikeNumber(field)) return skipped(XyzSkip::OutOfRange);
            break;
        }
        // A fifth number is refused only after it has been read, so "1 2 3 4 abc" gives a point
        // while "1 2 3 4 5" is skipped.
        if (n == 4) return skipped(XyzSkip::MoreThanFour);
        numbers[n++] = value;
        // Text glued to a number ends the line after that number: "1;2;3" reads only 1 and is
        // skipped as NotThreeNumbers.
        if (used < field.size()) break;  // text right after the number
    }
    if (n < 3) return skipped(XyzSkip::NotThreeNumbers);
    // With four numbers the first is dropped: "7 100 200 3.5" gives (100, 200, 3.5).
    const int from = n == 3 ? 0 : 1;
    return {XyzPoint{numbers[from], numbers[from + 1], numbers[from + 2]}, false, {}, false};
}

int XyzText::Skipped() const { return std::accumulate(skipped.begin(), skipped.end(), 0); }

namespace {

// The lines of `text` (whole lines) into `out`.
void ReadLines(std::string_view text, XyzText& out) {
    // Room for a point on every line.
    out.points.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const char* const begin = text.data();
    size_t at = 0;
    while (at < text.size()) {
        // The line ends at the first LF or CR: LF is looked for first, a CR
        // within the line then.
        const size_t rest = text.size() - at;
        const void* lf = std::memchr(begin + at, '\n', rest);
        size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : text.size();
        // A CR is looked for only before the LF, so "a\rb\n" gives the line "a", and "b" follows
        // as a line of its own.
        if (const void* cr = std::memchr(begin + at, '\r', end - at))
            end = static_cast<size_t>(static_cast<const char*>(cr) - begin);
        const bool hadLineEnd = end < text.size();
        const std::string_view line = text.substr(at, end - at);
        // A CR LF pair is stepped over as one line end. A text that ends with a line end yields no
        // empty last line, because at then equals the size.
        at = end + 1;
        if (hadLineEnd && text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
        const XyzLine read = ReadXyzLine(line, hadLineEnd);
        if (read.point) out.points.push_back(*read.point);
        if (read.skipped) ++out.skipped[static_cast<size_t>(read.why)];
        // Lines that are neither a point, a skip nor blank are the no-data lines: headers,
        // comments and short lines.
        if (!read.point && !read.skipped && !read.blank) ++out.notData;
    }
}

}  // namespace

XyzText ReadXyzText(std::string_view text) {
    // The mark is removed once, from the whole text, before the text is cut into pieces.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // A large text is read in pieces of whole lines (each ends after an LF)
    // on up to four threads, and the pieces joined in order.
    constexpr size_t kPieceBytes = size_t{1} << 20;
    // There is one piece per MiB, at most four, and no more than the machine's threads: 3.5 MiB on
    // eight threads gives min(4, 8, 4) = 4, while text under 1 MiB is one piece with no pool.
    const size_t wanted =
        std::min<size_t>({4, vlm::MachineThreads(), text.size() / kPieceBytes + 1});
    std::vector<std::string_view> pieces;
    for (size_t at = 0, k = 1; at < text.size(); ++k) {
        // Each boundary at k/wanted of the text moves to just past the next LF, searching from no
        // earlier than the previous end, so no line is split. When no LF follows, the piece runs
        // to the end and the cutting stops, possibly with fewer pieces.
        size_t end = k < wanted ? text.size() * k / wanted : text.size();
        if (end < text.size()) {
            const size_t lf = text.find('\n', std::max(end, at));
            end = lf == std::string_view::npos ? text.size() : lf + 1;
        }
        pieces.push_back(text.substr(at, end - at));
        at = end;
    }
    std::vector<XyzText> read(pieces.size());
    std::unique_ptr<vlm::TaskPool> pool;
    try {
        if (pieces.size() > 1) pool = std::make_unique<vlm::TaskPool>(pieces.size() - 1);
    } catch (const std::system_error&) {
        // No thread to be had: this one reads every piece.
    }
    // Each piece writes only its own slot of read, so the join below restores file order whatever
    // order the pieces finish in.
    vlm::ParallelFor(pool.get(), pieces.size(), [&](size_t i) { ReadLines(pieces[i], read[i]); });
    // This happens only for an empty text (after the mark), which had no pieces.
    if (read.empty()) return {};
    XyzText out = std::move(read[0]);
    for (size_t i = 1; i < read.size(); ++i) {
        out.points.insert(out.points.end(), read[i].points.begin(), read[i].points.end());
        for (size_t k = 0; k < out.skipped.size(); ++k) out.skipped[k] += read[i].skipped[k];
        out.notData += read[i].notData;
    }
    return out;
}

std::string XyzSkippedSummary(const std::array<int, kXyzSkipKinds>& skipped) {
    // The reasons are listed in XyzSkip order, the same index as each count.
    static const char* const kWhy[kXyzSkipKinds] = {
        "give no three numbers separated by blanks, tabs or commas", "hold more than four numbers",
        "hold a number beyond the double range", "are written with decimal commas"};
    const int total = std::accumulate(skipped.begin(), skipped.end(), 0);
    if (total == 0) return {};
    // Counts {2, 0, 0, 1} give " (3 lines skipped: 2 give no three numbers ...; 1 are written with
    // decimal commas)".
    std::string out = " (" + std::to_string(total) + " lines skipped: ";
    bool first = true;
    for (size_t i = 0; i < skipped.size(); ++i) {
        if (skipped[i] == 0) continue;
        out += (first ? "" : "; ") + std::to_string(skipped[i]) + " " + kWhy[i];
        first = false;
    }
    return out + ")";
}
