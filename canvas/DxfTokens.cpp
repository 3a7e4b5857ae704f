/*
 * Splits the bytes of an ASCII DXF file into (code, value) pairs and turns their values into
 * numbers, colours and UTF-8 text. DxfPairCount counts the pairs first, so the caller can refuse
 * or reserve before DxfSplitPairs makes any. Both functions drop a leading UTF-8 byte order mark,
 * so their counts agree. DxfDetectEncoding reads the header pairs and the raw bytes to pick the
 * text encoding. DxfDecodeText then converts each value by that encoding and expands \U+ escapes.
 * The number parsers never fail: bad or out-of-range text reads as 0 or is clamped.
 */
#include "canvas/DxfTokens.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "platform/TextCodec.h"

namespace {

// CR is trimmed so CRLF files split like LF ones; form feed and vertical tab stay in a line.
bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// atoi and atof skip the C library's white space.
bool IsLeadingSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Bytes counted or checked, and pairs split, between two ticks.
constexpr size_t kTickBytes = size_t{1} << 20;
constexpr size_t kTickPairs = size_t{1} << 16;

// Whether the whole text is UTF-8, a megabyte at a time: each piece ends
// before a byte that is no continuation byte, where no character is cut, so
// the pieces are UTF-8 exactly when the whole is.
bool IsUtf8InPieces(std::string_view bytes, const DxfTick& onBytes) {
    // A piece is stretched past any continuation bytes (10xxxxxx), so a multi-byte character that
    // crosses a 1 MiB boundary is checked whole.
    for (size_t at = 0; at < bytes.size();) {
        size_t end = std::min(bytes.size(), at + kTickBytes);
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) ++end;
        if (!platform::IsValidUtf8(bytes.substr(at, end - at))) return false;
        at = end;
        // The hook is told how many bytes have been checked so far.
        if (onBytes) onBytes(at);
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view DxfTrimView(std::string_view line) {
    size_t begin = 0, end = line.size();
    while (begin < end && IsTrimmed(line[begin])) ++begin;
    while (end > begin && IsTrimmed(line[end - 1])) --end;
    return line.substr(begin, end - begin);
}

void DxfTrim(std::string& line) { line = std::string(DxfTrimView(line)); }

// Like atoi, it skips leading C white space and stops at the first non-digit; no digits gives 0.
// The value stops growing at INT_MAX + 1, so the long long cannot overflow. That lets
// "-99999999999" read as INT_MIN and "99999999999" as INT_MAX.
int DxfAtoi(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsLeadingSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

// It finds the longest number at the front by itself, so trailing text is ignored. A mantissa
// without digits ("", ".", "-e5") reads as 0. An exponent counts only when a digit follows it, so
// "2.5e" reads as 2.5. Text that overflows to infinity, such as "1e400", also reads as 0.
double DxfAtof(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsLeadingSpace(text[at])) ++at;
    const size_t start = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t mantissa = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    size_t digits = at - mantissa;
    if (at < text.size() && text[at] == '.') {
        const size_t fraction = ++at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        digits += at - fraction;
    }
    if (digits == 0) return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t e = at + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && IsDigit(text[e])) {
            while (e < text.size() && IsDigit(text[e])) ++e;
            at = e;
        }
    }
    // from_chars takes no leading "+".
    const size_t from = text[start] == '+' ? start + 1 : start;
    double value = 0;
    const auto result =
        std::from_chars(text.data() + from, text.data() + at, value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

// Gives the colour as blue * 65536 + green * 256 + red, with red in the low byte: index 1 gives
// 255. Indexes 10..255 get a colour made from the index, for example 10 gives r 170, g 114, b 18.
// Any other index gives -1.
int AciToColor(int index) {
    auto bgr = [](int r, int g, int b) { return b * 65536 + g * 256 + r; };
    switch (index) {
        case 1:
            return bgr(255, 0, 0);
        case 2:
            return bgr(255, 255, 0);
        case 3:
            return bgr(0, 255, 0);
        case 4:
            return bgr(0, 255, 255);
        case 5:
            return bgr(0, 0, 255);
        case 6:
            return bgr(255, 0, 255);
        case 7:
            return bgr(255, 255, 255);
        case 8:
            return bgr(128, 128, 128);
        case 9:
            return bgr(192, 192, 192);
        default:
            break;
    }
    if (index >= 10 && index <= 255)
        return bgr((17 * index) % 256, (37 * index) % 256, (53 * index) % 256);
    return -1;
}

// Braces are dropped, and paragraph, column and non-breaking codes become spaces. Underline,
// overline and strike toggles vanish, and codes that take an argument lose it up to their ';'. A
// backslash at the very end is kept as written.
std::string DxfStripMText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '}') continue;
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char code = text[++i];
        switch (code) {
            case 'P':
            case 'N':  // a column break
            case '~':
                out += ' ';
                break;
            case 'L':
            case 'l':
            case 'O':
            case 'o':
            case 'K':
            case 'k':
                break;
            case 'A':
            case 'C':
            case 'c':
            case 'F':
            case 'f':
            case 'H':
            case 'Q':
            case 'T':
            case 'W':
            case 'p':
                while (i + 1 < text.size() && text[i + 1] != ';') ++i;
                if (i + 1 < text.size()) ++i;  // the ";"
                break;
            // Example: "\S1^2;" gives "1/2".
            case 'S': {
                // Stacked text "a^b;", "a/b;" or "a#b;" reads "a/b".
                while (i + 1 < text.size() && text[i + 1] != ';') {
                    const char s = text[++i];
                    out += (s == '^' || s == '#') ? '/' : s;
                }
                if (i + 1 < text.size()) ++i;
                break;
            }
            case '\\':
            case '{':
            case '}':
                out += code;
                break;
            default:
                // An unknown code (also "\U+XXXX", decoded before) stays as written.
                out += '\\';
                out += code;
                break;
        }
    }
    return out;
}

// Exactly four hex digits must follow "\U+" (the i + 6 check needs all seven characters).
// "\U+00E9" becomes the two bytes of é. Surrogates, U+0000 and bad digits stay as plain text.
std::string DxfDecodeUnicodeEscapes(std::string_view text) {
    if (text.find("\\U+") == std::string_view::npos && text.find("\\u+") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 6 < text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u') &&
            text[i + 2] == '+') {
            char32_t c = 0;
            bool ok = true;
            for (size_t k = 3; k < 7 && ok; ++k) {
                const int h = HexDigit(text[i + k]);
                ok = h >= 0;
                c = c * 16 + static_cast<char32_t>(h < 0 ? 0 : h);
            }
            if (ok && !(c >= 0xD800 && c <= 0xDFFF) && c != 0) {
                platform::AppendUtf8(out, c);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A trailing code line without its value is not counted. "0\nSECTION\n2" has three lines and gives
// one pair, the same as DxfSplitPairs makes.
size_t DxfPairCount(std::string_view bytes, const DxfTick& onBytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // Every LF ends a line; text after the last one is a line of its own.
    size_t lines = 0;
    // Counting '\n' a megabyte at a time lets the hook report progress through a large file.
    for (size_t at = 0; at < bytes.size(); at += kTickBytes) {
        const std::string_view piece = bytes.substr(at, kTickBytes);
        lines += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
        if (onBytes) onBytes(at + piece.size());
    }
    if (!bytes.empty() && bytes.back() != '\n') ++lines;
    return lines / 2;
}

std::vector<DxfPair> DxfSplitPairs(std::string_view bytes) {
    return DxfSplitPairs(bytes, DxfPairCount(bytes), {});
}

// `count` only sizes the reservation; the pairs made follow the bytes.
std::vector<DxfPair> DxfSplitPairs(std::string_view bytes, size_t count, const DxfTick& onBytes) {
    std::vector<DxfPair> pairs;
    pairs.reserve(count);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    size_t at = 0;
    auto nextLine = [&](std::string_view& line) {
        if (at >= bytes.size()) return false;
        size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        line = DxfTrimView(bytes.substr(at, end - at));
        at = end + 1;
        return true;
    };
    std::string_view code, value;
    // Each code line must be followed by a value line, so a final code alone is dropped. A code
    // that is not a number reads as 0 through DxfAtoi.
    while (nextLine(code) && nextLine(value)) {
        pairs.push_back({DxfAtoi(code), value});
        if (onBytes && pairs.size() % kTickPairs == 0) onBytes(at);
    }
    return pairs;
}

// Only the first section is searched: the scan ends at the first ENDSEC. A six-character $ACADVER
// from AC1021 up means UTF-8; because the lengths are equal, plain string order compares the
// version digits. Next, bytes that are valid UTF-8 throughout also mean UTF-8. Otherwise the code
// page decides: ansi_1252 in any letter case picks Windows-1252, and anything else, missing
// included, picks Windows-1254.
DxfEncoding DxfDetectEncoding(std::string_view bytes, const std::vector<DxfPair>& pairs,
                              const DxfTick& onBytes) {
    std::string_view version, codePage;
    // Header variables: 9 "$NAME" followed by their value pair.
    for (size_t i = 0; i + 1 < pairs.size(); ++i) {
        if (pairs[i].code == 0 && pairs[i].value == "ENDSEC") break;
        if (pairs[i].code != 9) continue;
        if (pairs[i].value == "$ACADVER") version = pairs[i + 1].value;
        if (pairs[i].value == "$DWGCODEPAGE") codePage = pairs[i + 1].value;
    }
    if (version.size() == 6 && version.substr(0, 2) == "AC" && version >= "AC1021")
        return DxfEncoding::Utf8;
    if (IsUtf8InPieces(bytes, onBytes)) return DxfEncoding::Utf8;
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
        return true;
    };
    if (same(codePage, "ansi_1252")) return DxfEncoding::Windows1252;
    return DxfEncoding::Windows1254;
}

// Escapes are expanded after the conversion, so the \U+ sequences are read as ASCII in every
// encoding.
std::string DxfDecodeText(std::string_view raw, DxfEncoding encoding) {
    std::string text;
    switch (encoding) {
        case DxfEncoding::Utf8:
            // A stray invalid byte in a UTF-8 file still reads as a character.
            text = platform::DecodeText(raw);
            break;
        case DxfEncoding::Windows1252:
            text = platform::Windows1252ToUtf8(raw);
            break;
        case DxfEncoding::Windows1254:
            text = platform::Windows1254ToUtf8(raw);
            break;
    }
    return DxfDecodeUnicodeEscapes(text);
}
