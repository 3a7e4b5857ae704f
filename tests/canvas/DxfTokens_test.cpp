/*
 * Checks the text layer under the DXF reader: trimming lines, reading numbers leniently, the
 * colour index table, stripping MTEXT codes, decoding text by code page, judging a whole file's
 * encoding, and splitting text into code/value pairs. DxfDetectEncoding takes the raw text
 * together with the pairs from DxfSplitPairs, so each detection case splits first and then
 * detects. DxfPairCount and DxfSplitPairs are held to the same pair count on awkward inputs. Both
 * also take an optional callback that is told how many bytes are done, which the long tests use to
 * follow progress and to stop a split by throwing.
 */
#include "canvas/DxfTokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Blanks, tabs and carriage returns go from both ends, so a line of only carriage returns trims to
// the empty string; DxfTrimView gives the same result as a view without changing any string.
TEST(DxfTokens, TrimRemovesBlanksTabsAndCarriageReturns) {
    std::string line = " \t  10\r";
    DxfTrim(line);
    EXPECT_EQ(line, "10");
    line = "\r\r";
    DxfTrim(line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(DxfTrimView("  a b \t"), "a b");
}

// Every case must come back finite: text that a strtod-like reader would turn into NaN, infinity,
// a hex value or an overflow reads as 0 here. A valid prefix stops at the first byte that cannot
// continue a decimal number, so "12,5" gives 12 and "1.2.3" gives 1.2, and an exponent with no
// digits ("1e", "1e+") is dropped, leaving the mantissa.
TEST(DxfTokens, NumbersReadTheirLeadingPrefixOnly) {
    const struct {
        const char* text;
        double value;
    } reals[] = {
        {"1.5", 1.5},
        {"  -2.5e3xyz", -2500},
        {"1e", 1},
        {"1e+", 1},
        {".5", 0.5},
        {"-.5e-1", -0.05},
        {"5.", 5},
        {"+3", 3},
        {"", 0},
        {".", 0},
        {"-", 0},
        {"abc", 0},
        {"nan", 0},
        {"inf", 0},
        {"-infinity", 0},
        {"0x1A", 0},
        {"1e999", 0},
        {"12,5", 12},
        {"\t7.25 m", 7.25},
        {"1.2.3", 1.2},
        {"4449960.441", 4449960.441},
    };
    for (const auto& c : reals) {
        const double v = DxfAtof(c.text);
        EXPECT_TRUE(std::isfinite(v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    // Integers take their leading digits only, stop at a decimal point ("1.9" gives 1), and clamp
    // values beyond the int range to its limits instead of wrapping.
    const struct {
        const char* text;
        int value;
    } ints[] = {{"0", 0},
                {"  62", 62},
                {"-7", -7},
                {"+5x", 5},
                {"x", 0},
                {"", 0},
                {"1.9", 1},
                {"00", 0},
                {"99999999999", 2147483647},
                {"-99999999999", -2147483647 - 1}};
    for (const auto& c : ints) EXPECT_EQ(DxfAtoi(c.text), c.value) << c.text;
}

// Indices 1 to 255 take a colour from the table, and 0, 256, 257 and negatives give -1. The last
// expected value is worked out from its formula: 53*255 mod 256 = 203, 37*255 mod 256 = 219 and
// 17*255 mod 256 = 239 are its three bytes from high to low.
TEST(DxfTokens, ColourIndicesFollowTheTable) {
    const struct {
        int index, colour;
    } cases[] = {{0, -1},
                 {256, -1},
                 {257, -1},
                 {-3, -1},
                 {1, 0x0000FF},
                 {2, 0x00FFFF},
                 {3, 0x00FF00},
                 {4, 0xFFFF00},
                 {5, 0xFF0000},
                 {6, 0xFF00FF},
                 {7, 16777215},
                 {8, 0x808080},
                 {9, 0xC0C0C0},
                 {10, 1209002},
                 {255, (53 * 255 % 256) * 65536 + (37 * 255 % 256) * 256 + 17 * 255 % 256}};
    for (const auto& c : cases) EXPECT_EQ(AciToColor(c.index), c.colour) << c.index;
}

// Formatting codes go with their arguments up to ';', \P, \N and \~ become a space, escaped braces
// and backslashes are kept as plain characters, and a stacked fraction is written a/b whatever its
// separator (^, / or #). A lone trailing backslash stays, while a code whose argument never
// reaches ';' swallows the rest of the text, so "\Aunterminated" gives the empty string; UTF-8
// letters pass through unchanged.
TEST(DxfTokens, MTextFormattingIsStripped) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\A1;Depth\\Pcontour", "Depth contour"},
        {"{\\fArial|b1;Bold} plain", "Bold plain"},
        {"a\\~b", "a b"},
        {"first column\\Nsecond", "first column second"},
        {"\\Lunder\\l \\Oover\\o \\Kstrike\\k", "under over strike"},
        {"\\C1;red \\c255;true \\H2.5x;big \\Q15;slant \\T1.1;wide \\W0.8;narrow",
         "red true big slant wide narrow"},
        {"\\pxqc;centred", "centred"},
        {"\\S1^2; and \\S3/4; and \\S5#6;", "1/2 and 3/4 and 5/6"},
        {"\\{braces\\} and back\\\\slash", "{braces} and back\\slash"},
        {"trailing\\", "trailing\\"},
        {"\\Aunterminated", ""},
        {"Şamandıra\\PNo 1", "Şamandıra No 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(DxfStripMText(c.in), c.out) << c.in;
}

TEST(DxfTokens, UnicodeEscapesAndCodePages) {
    // An escape is decoded only with four hex digits and a code point that is not a surrogate; a
    // short escape or one naming D800 stays as written.
    EXPECT_EQ(DxfDecodeUnicodeEscapes("\\U+015Eamand\\U+0131ra"), "Şamandıra");
    EXPECT_EQ(DxfDecodeUnicodeEscapes("\\U+12"), "\\U+12");
    EXPECT_EQ(DxfDecodeUnicodeEscapes("\\U+D800x"), "\\U+D800x");
    EXPECT_EQ(DxfDecodeText("\xDE", DxfEncoding::Windows1254), "Ş");
    EXPECT_EQ(DxfDecodeText("\xDE", DxfEncoding::Windows1252), "Þ");
    EXPECT_EQ(DxfDecodeText("\x80", DxfEncoding::Windows1252), "€");

    // An R12 (AC1009) header naming ANSI_1252, then a text value of one byte that is not valid
    // UTF-8, so the header's code page decides.
    const std::string old =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$DWGCODEPAGE\n3\nANSI_"
        "1252\n0\nENDSEC\n1\n\xDE\n";
    EXPECT_EQ(DxfDetectEncoding(old, DxfSplitPairs(old)), DxfEncoding::Windows1252);
    std::string noPage = old;
    // A code page outside the known ones falls back to Windows-1254, not to Windows-1252.
    noPage.replace(noPage.find("ANSI_1252"), 9, "ANSI_932");
    EXPECT_EQ(DxfDetectEncoding(noPage, DxfSplitPairs(noPage)), DxfEncoding::Windows1254);
    // No code page in the header, and the value is valid UTF-8, so the file is taken as UTF-8.
    const std::string validUtf8 =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n1\nŞ\n";
    EXPECT_EQ(DxfDetectEncoding(validUtf8, DxfSplitPairs(validUtf8)), DxfEncoding::Utf8);
    std::string modern = old;
    // A later version (AC1032) is taken as UTF-8 even with ANSI_1252 named and the byte that is
    // not valid UTF-8.
    modern.replace(modern.find("AC1009"), 6, "AC1032");
    EXPECT_EQ(DxfDetectEncoding(modern, DxfSplitPairs(modern)), DxfEncoding::Utf8);
}

// A long file is checked for UTF-8 a megabyte at a time, each piece told:
// a character across the edge of a piece reads as it does in the whole.
TEST(DxfTokens, EncodingOfALongFileIsJudgedAsAWhole) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::string header =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n";
    const struct {
        const char* name;
        std::string atEdge;  // written so that the edge falls after its first byte
        DxfEncoding expected;
    } cases[] = {
        {"two-byte character", "\xC5\x9E", DxfEncoding::Utf8},
        {"four-byte character", "\xF0\x9F\x8C\x8A", DxfEncoding::Utf8},
        {"character cut short", "\xC5\x41", DxfEncoding::Windows1252},
        {"continuation bytes alone", "A\x80\x80\x80\x80\x80", DxfEncoding::Windows1252},
    };
    for (const auto& c : cases) {
        std::string text = header + "999\n";
        // The 'x' filler inside the 999 comment value makes atEdge start at byte kMiB - 1: with H
        // bytes of header and "999\n", the fill is kMiB - 1 - H bytes, so the last byte of the
        // first megabyte is atEdge's first byte and the rest fall in the second.
        text += std::string(kMiB - 1 - text.size(), 'x') + c.atEdge + "\n0\nEOF\n";
        // Half a megabyte after EOF makes the text about 1.5 MiB, two pieces, which is why a UTF-8
        // verdict is told exactly twice, the second time at the full size.
        text += std::string(kMiB / 2, 'y') + "\n";
        std::vector<std::size_t> told;
        const auto pairs = DxfSplitPairs(text);
        EXPECT_EQ(DxfDetectEncoding(text, pairs, [&](std::size_t done) { told.push_back(done); }),
                  c.expected)
            << c.name;
        // The reports are counted only for UTF-8 verdicts, where every piece has been read to the
        // end of the text.
        if (c.expected == DxfEncoding::Utf8) {
            ASSERT_EQ(told.size(), 2u) << c.name;
            EXPECT_EQ(told.back(), text.size()) << c.name;
        }
    }
}

TEST(DxfTokens, PairsSkipTheByteOrderMarkAndReadCrLf) {
    // The byte order mark, blanks before a code and CRLF endings are skipped; the trailing "10"
    // has no value line and makes no pair.
    const auto pairs = DxfSplitPairs("\xEF\xBB\xBF  0\r\nSECTION\r\n 2\r\nENTITIES\r\n10");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].code, 0);
    EXPECT_EQ(pairs[0].value, "SECTION");
    EXPECT_EQ(pairs[1].code, 2);
    EXPECT_EQ(pairs[1].value, "ENTITIES");
}

// The count the reader judges a file by is the number of pairs it then keeps.
TEST(DxfTokens, PairsAreCountedAsTheyAreSplit) {
    // Each input is an edge: empty text, lone newlines, a code without a value, a byte order mark
    // alone, CR-only lines, and a value holding a NUL, built with an explicit length of 9 so the
    // NUL and the newlines after it are kept.
    for (const std::string& text :
         {std::string(), std::string("\n"), std::string("\n\n"), std::string("0"),
          std::string("0\nLINE"), std::string("0\nLINE\n"), std::string("0\nLINE\n8"),
          std::string("\xEF\xBB\xBF"), std::string("\xEF\xBB\xBF\n\n"),
          std::string("\xEF\xBB\xBF 0\r\nEOF"), std::string("\r\n\r\n\r\n\r"),
          std::string("0\nA\0B\n\n\n\n", 9)})
        EXPECT_EQ(DxfPairCount(text), DxfSplitPairs(text).size()) << text;
}

// A long count and split are told how far they got as they go, and end
// where the one told throws.
TEST(DxfTokens, LongCountAndSplitTellHowFarTheyGot) {
    std::string text;
    // 300000 pairs of code 10 with values counting up make a text of a few megabytes, enough for
    // several progress reports.
    for (int i = 0; i < 300000; ++i) text += "10\n" + std::to_string(i) + "\n";
    std::vector<std::size_t> counted, split;
    const std::size_t count =
        DxfPairCount(text, [&](std::size_t done) { counted.push_back(done); });
    EXPECT_EQ(count, 300000u);
    ASSERT_GE(counted.size(), 2u);
    EXPECT_EQ(counted.back(), text.size());
    const auto pairs = DxfSplitPairs(text, count, [&](std::size_t done) { split.push_back(done); });
    EXPECT_EQ(pairs.size(), 300000u);
    EXPECT_EQ(pairs.back().value, "299999");
    // 300000 / 65536 is about 4.6, so the reports come at 65536, 131072, 196608 and 262144 pairs,
    // and none at the very end of the text.
    ASSERT_EQ(split.size(), 4u);  // every 65536 pairs
    EXPECT_TRUE(std::is_sorted(split.begin(), split.end()));
    EXPECT_LT(split.back(), text.size());
    struct Stop {};
    // An exception from the callback leaves DxfSplitPairs and reaches its caller, which is how a
    // long split can be ended early.
    EXPECT_THROW(DxfSplitPairs(text, count, [](std::size_t) { throw Stop{}; }), Stop);
}
