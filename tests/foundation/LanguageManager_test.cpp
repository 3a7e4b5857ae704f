/*
 * Tests TLanguageManager against real files in a temporary home. Each test writes language JSON
 * into a folder, builds a manager on it, and checks the public fields (FFolder, FLanguages,
 * FLanguage, FTexts, FReverse) as well as translations, the missing-key log and saves. Translate
 * maps keys to the current language's text and, in English, maps texts of the last loaded language
 * back to keys through FReverse. Saved files are read back by the manager and by a separate Python
 * reader. A second manager on the same folder stands for a later run.
 */
#include "foundation/LanguageManager.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "tests/support/Fifo.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;
using phxtest::ReadAll;
using phxtest::WriteAll;
using Pairs = std::map<std::string, std::string>;

namespace {

// The build supplies PHX_TEST_DATA_DIR; the trailing slash lets fixture names be appended
// directly.
const std::string kFixtures = std::string(PHX_TEST_DATA_DIR) + "/language_fixtures/";
// The UTF-8 byte order mark: it is prefixed to file contents to test marked and unmarked files,
// and every saved file must start with it.
const std::string kBom = "\xEF\xBB\xBF";

// Returns the fixture's bytes unchanged, so saved files can be compared with it byte for byte.
std::string Fixture(const std::string& name) { return ReadAll(kFixtures + name); }

// The pairs every tr fixture holds, whatever its byte order mark or line ends.
const Pairs kFixturePairs = {
    {"Cancel", "İptal"},  // the second of two "Cancel" pairs
    {"Capitals", "Ğ Ş I İ Ö Ü Ç"},
    {"Empty", ""},
    {"Letters", "ğ ş ı İ ö ü ç"},
    {"Open", "Aç"},
    {"Save && Exit", "Kaydet && Çık"},
    {"Two\nLines", "İki\nSatır"},
};

// The pairs of saved_golden.json: escapes, control characters, and keys whose
// byte order differs from a case-blind or locale order.
const Pairs kGoldenPairs = {
    {"&Open", "&Aç"},
    {"Quote \"x\"", "Tırnak \"x\""},
    {"Back\\slash", "Ters\\eğik"},
    {"Line1\nLine2", "Satır1\r\nSatır2"},
    {"Tab\tStop", "Sekme\tDur"},
    {"Bell\x01", "Zil\x1f"},
    {"Empty", ""},
    {"Zoom In", "Yakınlaş"},
    {"açık", "ğ ş ı İ ö ü ç"},
    {"İleri", "İ/"},
};

// Gives lowercase hex, the same form Python's bytes.hex() prints, so keys and values with NULs or
// control characters compare exactly.
std::string Hex(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toStdString();
}

// Reads a language file with Python's json module, independently of Qt. The
// script fails on a missing byte order mark, on a duplicate key and on a
// value that is not a string, and prints one "key value" line of UTF-8 hex
// per pair, in byte order of the keys.
bool ReadWithPython(const std::string& path, std::vector<std::string>& lines) {
    // The mark is checked on the raw bytes first, because the utf-8-sig decoder accepts a file
    // with or without it. Exit codes 3, 4 and 5 tell the failures apart, but the caller only
    // checks for nonzero.
    static const char* const script = R"py(
import json, sys
def pairs_hook(pairs):
    keys = [k for k, _ in pairs]
    if len(set(keys)) != len(keys):
        sys.exit(3)
    return dict(pairs)
with open(sys.argv[1], 'rb') as f:
    if not f.read().startswith(b'\xef\xbb\xbf'):
        sys.exit(4)
with open(sys.argv[1], encoding='utf-8-sig') as f:
    data = json.load(f, object_pairs_hook=pairs_hook)
for key in sorted(data, key=lambda k: k.encode('utf-8')):
    if not isinstance(data[key], str):
        sys.exit(5)
    print(key.encode('utf-8').hex(), data[key].encode('utf-8').hex())
)py";
    // Runs python3 from the PATH with the script passed through -c. If the interpreter cannot
    // start, waitForFinished fails and the function returns false.
    QProcess python;
    python.start("python3", {"-c", script, QString::fromStdString(path)});
    // Thirty seconds bounds a hung interpreter. A crash or a nonzero exit also counts as a failed
    // read.
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        return false;
    // The output is split on line feeds and empty pieces are dropped, so the final newline leaves
    // no empty entry.
    lines.clear();
    for (const QByteArray& line : python.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) lines.push_back(line.toStdString());
    return true;
}

// std::string keys compare as unsigned char, so the map is in the same UTF-8 byte order the script
// sorts by, and the two vectors can be compared element by element.
std::vector<std::string> HexLines(const Pairs& pairs) {
    std::vector<std::string> lines;
    for (const auto& [key, value] : pairs) lines.push_back(Hex(key) + " " + Hex(value));
    return lines;
}

// Each test gets a fresh temporary home; folder() is its bin/Languages/ path with a trailing
// slash.
class LanguageManagerTest : public ::testing::Test {
  protected:
    std::string folder() const { return home.home() + "bin/Languages/"; }
    // Creates the folder first, so files can be written before any manager exists; a file already
    // there is replaced.
    void Put(const std::string& name, const std::string& bytes) {
        fs::create_directories(folder());
        WriteAll(folder() + name, bytes);
    }
    // Goes through SetTranslation, so the pairs reach FTexts only when code is the current
    // language.
    void FillTexts(TLanguageManager& manager, const std::string& code, const Pairs& pairs) {
        for (const auto& [key, text] : pairs) manager.SetTranslation(code, key, text);
    }
    phxtest::TempHome home;
};

TEST_F(LanguageManagerTest, AMissingFolderIsCreatedWithItsParents) {
    TLanguageManager manager(home.home() + "a/b/Languages");
    EXPECT_TRUE(fs::is_directory(home.home() + "a/b/Languages"));
    // The slash is added because the path was given without one.
    EXPECT_EQ(manager.FFolder, home.home() + "a/b/Languages/");
    EXPECT_EQ(manager.FLanguages, (std::vector<std::string>{"en", "tr"}));
    EXPECT_EQ(manager.FLanguage, "en");
    EXPECT_TRUE(manager.FTexts.empty());
}

TEST_F(LanguageManagerTest, TheDefaultFolderIsBesideTheExecutable) {
    // The test program's folder is writable, so it is the folder itself.
    const std::string expected = platform::BesideExecutableDir() + "Languages/";
    // The constructor without arguments uses the folder beside the executable and creates it.
    TLanguageManager manager;
    EXPECT_EQ(manager.FFolder, expected);
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST_F(LanguageManagerTest, ScanListsLanguageFilesInByteOrderThenEnglishAndTurkish) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> languages;
    };
    // Only files ending in .json, in any letter case, are listed, in byte order and without the
    // extension. en and tr are then appended unless already present ignoring case: pl.json gives
    // pl, en, tr, while TR.JSON with EN.json gives EN, TR only.
    const std::vector<Case> cases = {
        {{}, {"en", "tr"}},
        {{"tr.json", "de.json"}, {"de", "tr", "en"}},
        {{"tr.json", "fr.JSON", "notes.txt", "tr.json.bak", "de.Json"}, {"de", "fr", "tr", "en"}},
        {{"en.json"}, {"en", "tr"}},
        {{"pl.json"}, {"pl", "en", "tr"}},
        {{"TR.JSON", "EN.json"}, {"EN", "TR"}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder. The directory named dir.json shows that a
        // directory with a .json name is skipped.
        fs::remove_all(folder());
        fs::create_directories(folder() + "dir.json");  // a folder is no language
        for (const std::string& name : c.files) Put(name, "{}");
        TLanguageManager manager(folder());
        EXPECT_EQ(manager.FLanguages, c.languages) << c.files.size() << " files";
    }
}

// A language code names a file, and the stored one may come from any
// imported settings file: a code with "/", "..", a blank or anything but
// letters, digits, "-" and "_" is never set, read or saved, whatever file it
// would reach, and a file whose name is no code is not listed.
TEST_F(LanguageManagerTest, ACodeThatIsNoLanguageCodeNeverBecomesAPath) {
    Put("tr.json", R"({"Open": "Aç"})");
    // Its name holds a blank, so it must be missing from FLanguages below.
    Put("a b.json", "{}");
    const std::string outside = R"({"Open": "Dışarı"})";
    WriteAll(home.home() + "outside.json", outside);  // bin/Languages/../../outside.json
    TLanguageManager manager(folder());
    EXPECT_EQ(manager.FLanguages, (std::vector<std::string>{"tr", "en"}));
    ASSERT_TRUE(manager.SetLanguage("tr"));
    // Every refused code must leave the manager as it was: still tr with its table, a load that
    // reports Missing, lookups that return the key, and no path. A trailing line feed alone is
    // enough to refuse "tr\n".
    for (const std::string code :
         {"../../outside", "..", "/tmp/x", "a/b", "a b", "tr.json", "", "tr\n", "x\\y"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(IsLanguageCode(code));
        EXPECT_FALSE(manager.SetLanguage(code));
        EXPECT_EQ(manager.FLanguage, "tr");
        EXPECT_EQ(manager.Translate("Open"), "Aç");
        // Filled in advance so the check shows that a refused load still clears the output map.
        Pairs loaded{{"stale", "x"}};
        EXPECT_EQ(manager.LoadLanguageFile(code, loaded), TLanguageLoad::Missing);
        EXPECT_TRUE(loaded.empty());
        EXPECT_EQ(manager.GetTranslation(code, "Open"), "Open");
        EXPECT_EQ(manager.LanguageFilePath(code), "");
    }
    // Set in the field from outside, such a code is still never saved to.
    manager.FLanguage = "../../outside";
    // The argument equals FLanguage here, yet the save is refused, and outside.json keeps its
    // bytes.
    EXPECT_EQ(manager.SaveLanguage("../../outside"), TSaveLanguageResult::NotCurrentLanguage);
    EXPECT_EQ(ReadAll(home.home() + "outside.json"), outside);
    // Letters, digits, "-" and "_" in any mix are accepted, as the region forms show.
    for (const char* code : {"tr", "en", "pt-BR", "zh_CN", "x2"}) EXPECT_TRUE(IsLanguageCode(code));
}

TEST_F(LanguageManagerTest, ReadsUtf8WithAndWithoutByteOrderMarkAndTheLastDuplicateWins) {
    // Both fixtures must load to the same pairs, so the mark is optional. Where a key is repeated,
    // the later value stays (Cancel). A code without a file reports Missing and leaves the map
    // empty.
    for (const char* name : {"tr_bom.json", "tr_nobom.json"}) {
        Put("tr.json", Fixture(name));
        TLanguageManager manager(folder());
        EXPECT_EQ(manager.FTexts, kFixturePairs) << name;
        Pairs other;
        EXPECT_EQ(manager.LoadLanguageFile("tr", other), TLanguageLoad::Loaded);
        EXPECT_EQ(manager.LoadLanguageFile("xx", other), TLanguageLoad::Missing);
        EXPECT_TRUE(other.empty());
    }
}

TEST_F(LanguageManagerTest, ReverseMapSkipsEmptyTranslationsAndTheLaterKeyWins) {
    // Close and Exit share Kapat, and the later key, Exit, keeps it. The empty value of Empty gets
    // no reverse entry.
    Put("tr.json", kBom + R"({"Close": "Kapat", "Exit": "Kapat", "Empty": "", "Open": "Aç"})");
    TLanguageManager manager(folder());
    EXPECT_EQ(manager.FReverse, (Pairs{{"Aç", "Open"}, {"Kapat", "Exit"}}));
}

TEST_F(LanguageManagerTest, TranslateWorksBothWaysAcrossLanguageSwitches) {
    Put("tr.json", Fixture("tr_bom.json"));
    // The language is English after construction, but FTexts and FReverse already hold the Turkish
    // file, which is why English Translate can turn Aç back into Open.
    TLanguageManager manager(folder());
    EXPECT_EQ(manager.Translate("Open"), "Open");  // English after construction
    manager.SetLanguage("tr");
    EXPECT_EQ(manager.Translate("Open"), "Aç");
    // Aç is no key but is a known translation, so it comes back unchanged and, as the last check
    // shows, is not logged.
    EXPECT_EQ(manager.Translate("Aç"), "Aç");
    EXPECT_EQ(manager.Translate("Two\nLines"), "İki\nSatır");
    // Switching to en keeps the Turkish tables: translations map back through FReverse and keys
    // stay themselves.
    manager.SetLanguage("en");
    EXPECT_EQ(manager.Translate("Aç"), "Open");
    EXPECT_EQ(manager.Translate("Open"), "Open");
    manager.SetLanguage("tr");
    EXPECT_EQ(manager.Translate("Open"), "Aç");
    EXPECT_FALSE(fs::exists(manager.MissingLogPath()));
}

TEST_F(LanguageManagerTest, AnEmptyTranslationIsMissingForTranslateButKeptByGetTranslation) {
    Put("tr.json", Fixture("tr_bom.json"));
    TLanguageManager manager(folder());
    manager.SetLanguage("tr");
    // An empty value counts as no translation, so the key comes back and is logged. GetTranslation
    // returns the stored empty string, and the key for an absent pair or for English.
    EXPECT_EQ(manager.Translate("Empty"), "Empty");
    EXPECT_EQ(manager.GetTranslation("tr", "Empty"), "");
    EXPECT_EQ(manager.GetTranslation("tr", "Nowhere"), "Nowhere");
    EXPECT_EQ(manager.GetTranslation("en", "Open"), "Open");
    EXPECT_EQ(ReadAll(manager.MissingLogPath()), "Empty\r\n");
}

TEST_F(LanguageManagerTest, MissingKeysAreLoggedOnceEachInOrderWithCrLf) {
    Put("tr.json", Fixture("tr_bom.json"));
    {
        // The block ends the first manager before the file is read and the next manager, standing
        // for a later run, starts.
        TLanguageManager manager(folder());
        manager.Translate("Not in English mode");  // English never misses
        manager.SetLanguage("tr");
        // Each missing key is written once, in order of its first miss, with CRLF. Lookups are
        // case-sensitive, so "zoom in" is a separate entry.
        EXPECT_EQ(manager.Translate("Zoom In"), "Zoom In");
        EXPECT_EQ(manager.Translate("Zoom In"), "Zoom In");
        EXPECT_EQ(manager.Translate("Connect"), "Connect");
        EXPECT_EQ(manager.Translate("zoom in"), "zoom in");  // case-sensitive
        EXPECT_EQ(manager.Translate("Zoom In"), "Zoom In");
    }
    EXPECT_EQ(ReadAll(folder() + "missing.log"), "Zoom In\r\nConnect\r\nzoom in\r\n");
    // A later run appends only what the file does not hold yet.
    TLanguageManager next(folder());
    next.SetLanguage("tr");
    next.Translate("Connect");
    next.Translate("Start");
    EXPECT_EQ(ReadAll(folder() + "missing.log"), "Zoom In\r\nConnect\r\nzoom in\r\nStart\r\n");
}

TEST_F(LanguageManagerTest, KeysWithLineBreaksOrBackslashesStayOneLineAndAreLoggedOnce) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Line1\nLine2", "Line1\\nLine2"},
        {"Dos\r\nEnd", "Dos\\r\\nEnd"},
        {"C:\\VLM\\", "C:\\\\VLM\\\\"},
        {"Lit\\nText", "Lit\\\\nText"},  // must not meet "Lit\nText"
        {"Lit\nText", "Lit\\nText"},
        {"Only\r", "Only\\r"},
    };
    // Backslashes are doubled and CR and LF become backslash-r and backslash-n, so each key stays
    // on one line and escapes cannot collide. A key with a real line feed logs as Lit, backslash,
    // n, Text, while a key with a literal backslash and n logs with two backslashes.
    std::string expected;
    for (const auto& [key, line] : cases) {
        EXPECT_EQ(EscapeMissingKey(key), line);
        expected += line + "\r\n";
    }
    // Two runs of three rounds must still give each line once, so the second run matches the
    // escaped log lines against its keys.
    for (int run = 0; run < 2; ++run) {
        TLanguageManager manager(folder());
        manager.SetLanguage("tr");
        for (int round = 0; round < 3; ++round)
            for (const auto& c : cases) EXPECT_EQ(manager.Translate(c.first), c.first);
    }
    EXPECT_EQ(ReadAll(folder() + "missing.log"), expected);
}

TEST_F(LanguageManagerTest, AMissingLogWithoutAFinalLineEndGetsOneBeforeTheNextKey) {
    // The file ends in Last without CRLF. That line still counts as logged, and CRLF is added
    // before New so the two entries do not join.
    Put("missing.log", "Old\r\nLast");
    TLanguageManager manager(folder());
    manager.SetLanguage("tr");
    manager.Translate("Last");
    manager.Translate("New");
    manager.Translate("Newer");
    EXPECT_EQ(ReadAll(folder() + "missing.log"), "Old\r\nLast\r\nNew\r\nNewer\r\n");
}

TEST_F(LanguageManagerTest, SetTranslationIsNotReverseMappedUntilTheMapIsRebuilt) {
    Put("tr.json", Fixture("tr_bom.json"));
    TLanguageManager manager(folder());
    // Only the current language is edited: the en and de calls are dropped and FTexts keeps Aç.
    manager.SetTranslation("en", "Open", "Ignored");
    manager.SetTranslation("de", "Open", "Ignored");  // not the current language
    EXPECT_EQ(manager.FTexts.at("Open"), "Aç");
    manager.SetLanguage("tr");
    manager.SetTranslation("tr", "Connect", "Bağlan");
    manager.SetTranslation("tr", "Open", "Aç!");
    EXPECT_EQ(manager.GetTranslation("tr", "Connect"), "Bağlan");
    EXPECT_EQ(manager.Translate("Connect"), "Bağlan");
    EXPECT_EQ(manager.Translate("Bağlan"), "Bağlan");  // found by no key: logged as missing
    manager.SetLanguage("en");
    EXPECT_EQ(manager.Translate("Bağlan"), "Bağlan");
    EXPECT_EQ(manager.Translate("Aç"), "Open");  // the old translation is still mapped
    manager.RebuildReverseMap();
    // After the rebuild, both the added and the changed translations map back. The one logged miss
    // is the Turkish lookup of Bağlan, since English lookups are never logged.
    EXPECT_EQ(manager.Translate("Bağlan"), "Connect");
    EXPECT_EQ(manager.Translate("Aç!"), "Open");
    EXPECT_EQ(ReadAll(folder() + "missing.log"), "Bağlan\r\n");
}

TEST_F(LanguageManagerTest, SaveWritesOnlyTheCurrentLanguageAndSaysWhy) {
    Put("tr.json", Fixture("tr_bom.json"));
    Put("de.json", kBom + R"({"Open": "Öffnen"})");
    TLanguageManager manager(folder());
    manager.SetLanguage("tr");
    manager.SetTranslation("tr", "Connect", "Bağlan");
    // English has no file, and a language other than the current one is refused even when its file
    // exists; both leave every file as it was.
    EXPECT_EQ(manager.SaveLanguage("en"), TSaveLanguageResult::EnglishHasNoFile);
    EXPECT_EQ(manager.SaveLanguage("de"), TSaveLanguageResult::NotCurrentLanguage);
    EXPECT_FALSE(fs::exists(folder() + "en.json"));
    EXPECT_EQ(ReadAll(folder() + "de.json"), kBom + R"({"Open": "Öffnen"})");
    EXPECT_EQ(ReadAll(folder() + "tr.json"), Fixture("tr_bom.json"));
    // Only the current language is written. Reading it back gives the fixture pairs plus the
    // unsaved edit.
    ASSERT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::Saved);
    Pairs saved;
    EXPECT_EQ(manager.LoadLanguageFile("tr", saved), TLanguageLoad::Loaded);
    Pairs expected = kFixturePairs;
    expected["Connect"] = "Bağlan";
    EXPECT_EQ(saved, expected);
    manager.SetLanguage("en");
    // After switching to English, tr is no longer current, so its save is refused.
    EXPECT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::NotCurrentLanguage);
    for (const auto& entry : fs::directory_iterator(folder()))  // no temporary file left
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
}

TEST_F(LanguageManagerTest, TheSavedLayoutMatchesTheGoldenFileAndAnIndependentReader) {
    TLanguageManager manager(folder());
    manager.SetLanguage("tr");
    FillTexts(manager, "tr", kGoldenPairs);
    ASSERT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::Saved);
    const std::string path = folder() + "tr.json";
    // The saved bytes must equal the golden file exactly, which fixes key order, indentation and
    // escapes. Python then checks that the escapes decode to the same strings.
    EXPECT_EQ(ReadAll(path), Fixture("saved_golden.json"));
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadWithPython(path, lines));
    EXPECT_EQ(lines, HexLines(kGoldenPairs));
    // Read back by the manager itself, the pairs are the same.
    TLanguageManager again(folder());
    EXPECT_EQ(again.FTexts, kGoldenPairs);
}

TEST_F(LanguageManagerTest, TextThatIsNotUtf8IsSavedAsAReplacementCharacter) {
    TLanguageManager manager(folder());
    manager.SetLanguage("tr");
    manager.SetTranslation("tr", "Open", "A\xE7");  // a Windows-1254 "ç" byte
    manager.SetTranslation("tr", "Nul", std::string("a\0b", 3));
    ASSERT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::Saved);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadWithPython(folder() + "tr.json", lines));
    // Bytes that are not UTF-8 are saved as U+FFFD (EF BF BD). The NUL inside a value is kept as a
    // character rather than ending the string.
    EXPECT_EQ(lines, HexLines({{"Nul", std::string("a\0b", 3)}, {"Open", "A\xEF\xBF\xBD"}}));
}

// A file that loads saves and reads back to the same pairs, also when a text
// starts with U+FEFF (which a decoder may take for a byte order mark) or
// holds NUL bytes, raw in the file or escaped.
TEST_F(LanguageManagerTest, WhatLoadsSavesAndReadsBackUnchanged) {
    // The array keeps its embedded NULs; sizeof minus one drops only the terminator when it
    // becomes a string below.
    static const char rawNuls[] = "{\"Letters\": \"\xC3\xBC\0\0t\", \"Nul\": \"a\\u0000b\"}";
    const std::vector<std::pair<std::string, Pairs>> files = {
        {kBom + "{\"Two\\nLines\": \"" + kBom + "\u0130ki\\nSat\"}",
         {{"Two\nLines", kBom + "\u0130ki\nSat"}}},
        {"{\"" + kBom + "Key\": \"" + kBom + kBom + "\", \"k\": \"" + kBom + "\", \"\\\\" + kBom +
             "\": \"\\ufeffx\"}",
         {{kBom + "Key", kBom + kBom}, {"k", kBom}, {"\\" + kBom, kBom + "x"}}},
        {kBom + std::string(rawNuls, sizeof rawNuls - 1),
         {{"Letters", std::string("\xC3\xBC\0\0t", 5)}, {"Nul", std::string("a\0b", 3)}}},
        {Fixture("tr_bom.json"), kFixturePairs},
    };
    // Each file must survive load, save and reload unchanged, and Python must read the saved file
    // the same way, which also requires the leading mark.
    for (const auto& [bytes, pairs] : files) {
        Put("tr.json", bytes);
        TLanguageManager manager(folder());
        manager.SetLanguage("tr");
        EXPECT_EQ(manager.FTexts, pairs) << bytes;
        ASSERT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::Saved);
        Pairs again;
        ASSERT_EQ(manager.LoadLanguageFile("tr", again), TLanguageLoad::Loaded);
        EXPECT_EQ(again, pairs) << bytes;
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadWithPython(folder() + "tr.json", lines));
        EXPECT_EQ(lines, HexLines(pairs));
    }
    // A raw U+FEFF after a lone '\' is an invalid escape, not a text.
    Put("tr.json", "{\"k\": \"\\" + kBom + "\"}");
    Pairs none;
    // The file exists but cannot be parsed, so the result is Failed rather than Missing.
    EXPECT_EQ(TLanguageManager(folder()).LoadLanguageFile("tr", none), TLanguageLoad::Failed);
}

// FIFOs in place of the language file and of "missing.log" are refused at
// once: the table is empty and never saved over, misses are not logged, and
// nothing waits on the FIFOs.
TEST_F(LanguageManagerTest, FifosInPlaceOfItsFilesAreRefusedAtOnce) {
    fs::create_directories(folder());
    phxtest::GuardedFifo language(folder() + "tr.json");
    phxtest::GuardedFifo missing(folder() + "missing.log");
    ASSERT_TRUE(language.ok() && missing.ok());
    TLanguageManager manager(folder());
    Pairs other;
    // A FIFO counts as Failed, so the table stays empty and the later save reports FileNotLoaded
    // instead of writing over it.
    EXPECT_EQ(manager.LoadLanguageFile("tr", other), TLanguageLoad::Failed);
    manager.SetLanguage("tr");
    EXPECT_EQ(manager.Translate("Open"), "Open");
    EXPECT_EQ(manager.Translate("Close"), "Close");
    manager.SetTranslation("tr", "Open", "Aç");
    EXPECT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::FileNotLoaded);
    // Neither FIFO timed out and both are still FIFOs, so the manager neither blocked on them nor
    // replaced them.
    EXPECT_FALSE(language.TimedOut());
    EXPECT_FALSE(missing.TimedOut());
    EXPECT_TRUE(fs::is_fifo(folder() + "tr.json"));
    EXPECT_TRUE(fs::is_fifo(folder() + "missing.log"));
}

TEST_F(LanguageManagerTest, AFileThatFailedToLoadIsNeverSavedOver) {
    // Text that is not UTF-8 makes the load fail, unlike a save, where it is replaced.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"truncated", Fixture("malformed.json")},
        {"array", kBom + R"(["Open", "Aç"])"},
        {"string", R"("Open")"},
        {"Windows-1254 bytes", "{\"Open\": \"A\xE7\"}"},
        {"trailing text", R"({"Open": "Aç"} x)"},
    };
    for (const auto& [what, bytes] : bad) {
        Put("tr.json", bytes);
        TLanguageManager manager(folder());
        // Each bad file leaves FTexts empty and the load Failed. Translate returns keys, and the
        // save is refused so the bad bytes stay exactly as they were.
        EXPECT_TRUE(manager.FTexts.empty()) << what;
        Pairs other;
        EXPECT_EQ(manager.LoadLanguageFile("tr", other), TLanguageLoad::Failed) << what;
        manager.SetLanguage("tr");
        EXPECT_EQ(manager.Translate("Open"), "Open") << what;
        manager.SetTranslation("tr", "Connect", "Bağlan");
        EXPECT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::FileNotLoaded) << what;
        EXPECT_EQ(ReadAll(folder() + "tr.json"), bytes) << what;
        // Once the file is mended, a reload lets it be saved again.
        Put("tr.json", Fixture("tr_nobom.json"));
        // Reload reads the mended file and clears the failed state, so the next save is allowed.
        manager.Reload();
        EXPECT_EQ(manager.FTexts, kFixturePairs) << what;
        EXPECT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::Saved) << what;
    }
}

TEST_F(LanguageManagerTest, EmptyOrMissingFilesCanBeSaved) {
    // An empty file, one holding only the mark, and one of whitespace count as an empty table
    // rather than a failed load, so they can be saved.
    for (const char* bytes : {"", "\xEF\xBB\xBF", " \r\n"}) {
        Put("tr.json", bytes);
        TLanguageManager manager(folder());
        manager.SetLanguage("tr");
        manager.SetTranslation("tr", "Open", "Aç");
        EXPECT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::Saved);
    }
    TLanguageManager manager(folder());
    manager.SetLanguage("pl");
    EXPECT_TRUE(manager.FTexts.empty());
    manager.SetTranslation("pl", "Open", "Otwórz");
    EXPECT_EQ(manager.SaveLanguage("pl"), TSaveLanguageResult::Saved);
    // pl has no file and starts empty; its save creates one. The expected bytes show the layout:
    // the mark, a two-space indent, one pair per line and a final newline.
    EXPECT_EQ(ReadAll(folder() + "pl.json"), kBom + "{\n  \"Open\": \"Otwórz\"\n}\n");
}

TEST_F(LanguageManagerTest, AFolderThatCannotBeWrittenFailsTheSaveAndLosesNoMiss) {
    // A folder below a regular file can never be created or written, even by
    // root, who ignores permission bits.
    WriteAll(home.home() + "file", "x");
    TLanguageManager manager(home.home() + "file/Languages/");
    // A folder that cannot be created still gives en and tr. Translations fall back to keys, and
    // the blocking file keeps its bytes after WriteFailed.
    EXPECT_EQ(manager.FLanguages, (std::vector<std::string>{"en", "tr"}));
    manager.SetLanguage("tr");
    EXPECT_EQ(manager.Translate("Open"), "Open");
    manager.SetTranslation("tr", "Open", "Aç");
    EXPECT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::WriteFailed);
    EXPECT_EQ(ReadAll(home.home() + "file"), "x");

    // A folder that goes away after start: the save fails, and a miss that
    // could not be written is written once the folder is back.
    Put("tr.json", Fixture("tr_bom.json"));
    TLanguageManager gone(folder());
    gone.SetLanguage("tr");
    fs::remove_all(folder());
    // Replacing the folder with a file makes both the missing-log write and the save fail.
    WriteAll(home.home() + "bin/Languages", "now a file");
    EXPECT_EQ(gone.Translate("Zoom In"), "Zoom In");
    EXPECT_EQ(gone.SaveLanguage("tr"), TSaveLanguageResult::WriteFailed);
    fs::remove(home.home() + "bin/Languages");
    fs::create_directories(folder());
    gone.Translate("Zoom In");
    gone.Translate("Zoom In");
    // The unwritten miss was kept and is written once the folder is back. Two further lookups
    // still give one line, so the retry does not duplicate it.
    EXPECT_EQ(ReadAll(folder() + "missing.log"), "Zoom In\r\n");
}

TEST_F(LanguageManagerTest, GetKeysAndOtherLanguagesComeFromTheirFiles) {
    Put("tr.json", Fixture("tr_bom.json"));
    Put("de.json", kBom + R"({"Open": "Öffnen", "Empty": "", "Only German": "Nur"})");
    TLanguageManager manager(folder());
    std::vector<std::string> keys;
    for (const auto& pair : kFixturePairs) keys.push_back(pair.first);
    // GetKeys lists the keys of tr.json in byte order, even while German is current.
    EXPECT_EQ(manager.GetKeys(), keys);
    manager.SetLanguage("de");
    EXPECT_EQ(manager.Translate("Open"), "Öffnen");
    EXPECT_EQ(manager.GetKeys(), keys);  // the Turkish file is the master list
    // For a language other than the current one, GetTranslation reads that language's file. It
    // keeps empty values and falls back to the key when the pair or the file is absent.
    EXPECT_EQ(manager.GetTranslation("tr", "Open"), "Aç");
    EXPECT_EQ(manager.GetTranslation("tr", "Empty"), "");
    EXPECT_EQ(manager.GetTranslation("tr", "Only German"), "Only German");
    EXPECT_EQ(manager.GetTranslation("de", "Empty"), "");
    EXPECT_EQ(manager.GetTranslation("pl", "Open"), "Open");
    // Unsaved edits of the current language are not in the file.
    manager.SetTranslation("de", "New", "Neu");
    // While de is current the edit is seen in FTexts. Once tr is current, de is read from its
    // file, where New is absent.
    EXPECT_EQ(manager.GetTranslation("de", "New"), "Neu");
    manager.SetLanguage("tr");
    EXPECT_EQ(manager.GetTranslation("de", "New"), "New");
}

TEST_F(LanguageManagerTest, ReloadRescansAndRereadsTheCurrentLanguage) {
    Put("tr.json", kBom + R"({"Open": "Aç"})");
    TLanguageManager manager(folder());
    manager.SetLanguage("tr");
    manager.SetTranslation("tr", "Open", "unsaved");
    Put("de.json", "{}");
    Put("tr.json", kBom + R"({"Open": "Açın", "Save": "Kaydet"})");
    // Reload rescans the folder, so de now appears. It rereads the current language from disk,
    // dropping the unsaved edit, and Açın is returned unchanged as a current translation.
    manager.Reload();
    EXPECT_EQ(manager.FLanguages, (std::vector<std::string>{"de", "tr", "en"}));
    EXPECT_EQ(manager.Translate("Save"), "Kaydet");
    EXPECT_EQ(manager.Translate("Açın"), "Açın");
    EXPECT_EQ(manager.GetTranslation("tr", "Open"), "Açın");
    // In English the previous tables stay as they were.
    manager.SetLanguage("en");
    Put("tr.json", "{}");
    manager.Reload();
    // Reload in English leaves the earlier Turkish FReverse, so Kaydet still maps back although
    // tr.json is now empty.
    EXPECT_EQ(manager.Translate("Kaydet"), "Save");
}

TEST_F(LanguageManagerTest, FileNamesMatchWithoutCase) {
    Put("TR.JSON", kBom + R"({"Open": "Aç"})");
    TLanguageManager manager(folder());
    // TR.JSON is listed under its own spelling, and it is loaded at construction even though its
    // name does not match tr exactly.
    EXPECT_EQ(manager.FLanguages, (std::vector<std::string>{"TR", "en"}));
    EXPECT_EQ(manager.FTexts, (Pairs{{"Open", "Aç"}}));
    manager.SetLanguage("tr");
    manager.SetTranslation("tr", "Save", "Kaydet");
    ASSERT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::Saved);
    EXPECT_FALSE(fs::exists(folder() + "tr.json"));  // written back in place
    EXPECT_EQ(ReadAll(folder() + "TR.JSON"),
              kBom + "{\n  \"Open\": \"Aç\",\n  \"Save\": \"Kaydet\"\n}\n");
    // An exact name goes first.
    Put("tr.json", kBom + R"({"Open": "exact"})");
    // Once an exact-case tr.json exists it is preferred; other spellings such as Tr still fall
    // back to TR.JSON.
    EXPECT_EQ(manager.LanguageFilePath("tr"), folder() + "tr.json");
    EXPECT_EQ(manager.LanguageFilePath("Tr"), folder() + "TR.JSON");
}

TEST_F(LanguageManagerTest, TheShippedTurkishFileLoadsAndIsInTheSavedLayout) {
    const std::string shipped = std::string(PHX_SOURCE_DIR) + "/foundation/Languages/tr.json";
    const std::string bytes = ReadAll(shipped);
    ASSERT_FALSE(bytes.empty());
    Put("tr.json", bytes);
    TLanguageManager manager(folder());
    manager.SetLanguage("tr");
    EXPECT_EQ(manager.Translate("Single SV Used"), "Tek Ses Hızı Değeri");
    EXPECT_EQ(manager.Translate("Failed! Name of surveyor cannot be missing"),
              "Başarısız! Öçen kişinin adı boş olamaz");
    // Every key of the shipped file must have a non-empty translation.
    for (const std::string& key : manager.GetKeys())
        EXPECT_FALSE(manager.GetTranslation("tr", key).empty()) << key;
    ASSERT_EQ(manager.SaveLanguage("tr"), TSaveLanguageResult::Saved);
    // A save without edits must reproduce the shipped file byte for byte, so it is already in the
    // saved layout.
    EXPECT_EQ(ReadAll(folder() + "tr.json"), bytes);
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadWithPython(shipped, lines));
    // Python accepts the file only without duplicate keys, and it must count as many pairs as the
    // manager loaded.
    EXPECT_EQ(lines.size(), manager.FTexts.size());
}

}  // namespace
