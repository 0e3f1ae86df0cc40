/*
 * Checks how the settings file is read, completed and rewritten, down to its exact bytes. Most
 * tests write a file, call loadSettings, saveSetting or the profile functions beneath them, and
 * compare the values and the whole file afterwards. Loading is also a write: missing keys are
 * added and values out of range are replaced, while lines that need no change stay as they are.
 * The tests share the name warrens.ini in the current folder and the three global settings, so a
 * loop over cases has to replace the file before the next load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/front_end.h"
#include "platform/services.h"
#include "shell/settings.h"
#include "tests/support/fresh_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

class SettingsFile : public InFreshFolder {
  protected:
    void SetUp() override {
        InFreshFolder::SetUp();
        // No valid setting is -7, so a value that loading fails to set shows up in the comparison.
        languageIndex = mapSizeIndex = bgmOn = -7;
    }
};

// This is the expected result for cases whose own file uses LF, which a rewrite keeps on every
// system.
const char FRESH_FILE[] = "[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n";
// What a first run writes: the system's own line ends.
const std::string NEW_FILE = std::string("[Settings]") + NEW_FILE_LINE_END + "language=0" +
                             NEW_FILE_LINE_END + "random map=0" + NEW_FILE_LINE_END + "bgm=0" +
                             NEW_FILE_LINE_END;

// The text in UTF-16 of the byte order asked for, after its byte-order mark, as Windows editors
// save "Unicode".
std::string utf16(const std::string& text, bool bigEndian = false) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        // A zero byte is paired with each character, which is right for ASCII text only: "1"
        // becomes 31 00 in little-endian order and 00 31 in big-endian order. The braces build a
        // string of two characters, so the zero byte is kept and does not end the string.
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
}

struct LoadCase {
    const char* name;
    std::optional<std::string> before; // none: no file
    int language, size, bgm;
    // This is the whole file after loading. It equals the text before when the three keys are
    // present with values that can stand.
    std::string after;
};

// Missing keys are added in the order language, random map, bgm, after the last line of the
// section that is not blank and before any later section. In the case "cr before crlf" the first
// line end is a lone CR, and the added line ends in CR too. A replaced value loses what followed
// it but keeps the blanks before it and matching quotes around it: "random map= 6" with two
// trailing blanks becomes "random map= 0", and a quoted 7 becomes a quoted 0. A number is wrapped
// to 32 bits before its range is checked, so 4294967297 counts as 1 and its line stays.
const LoadCase LOAD_CASES[] = {
    {"no file", std::nullopt, 0, 0, 0, NEW_FILE},
    {"only bgm", "[Settings]\nbgm=1\n", 0, 0, 1, "[Settings]\nbgm=1\nlanguage=0\nrandom map=0\n"},
    {"english", "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n", 1, 0, 0,
     "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n"},
    {"crlf", "[Settings]\r\nlanguage=1\r\nrandom map=3\r\nbgm=1\r\n", 1, 3, 1,
     "[Settings]\r\nlanguage=1\r\nrandom map=3\r\nbgm=1\r\n"},
    {"crlf, keys added", "[Settings]\r\nbgm=1\r\n", 0, 0, 1,
     "[Settings]\r\nbgm=1\r\nlanguage=0\r\nrandom map=0\r\n"},
    {"case and blanks", "[settings]\n  LANGUAGE = 1 \nRandom Map=\t2\nBGM =1\n", 1, 2, 1,
     "[settings]\n  LANGUAGE = 1 \nRandom Map=\t2\nBGM =1\n"},
    // A value read as the one written keeps its line byte for byte; one that is not is
    // rewritten.
    {"unchanged values kept as they stand",
     "[Settings]\nlanguage=1  \t\nrandom map=2 ; mine\nbgm=1\x1a\n", 1, 2, 1,
     "[Settings]\nlanguage=1  \t\nrandom map=2 ; mine\nbgm=1\x1a\n"},
    {"numbers spelt otherwise kept", "[Settings]\nlanguage=01\nrandom map=+3\nbgm=-0\n", 1, 3, 0,
     "[Settings]\nlanguage=01\nrandom map=+3\nbgm=-0\n"},
    {"changed values rewritten", "[Settings]\nlanguage=3 ; mine\nrandom map= 6  \nbgm=x1\n", 0, 0,
     0, "[Settings]\nlanguage=0\nrandom map= 0\nbgm=0\n"},
    {"cr only", "[Settings]\rlanguage=1\rrandom map=3\rbgm=1\r", 1, 3, 1,
     "[Settings]\rlanguage=1\rrandom map=3\rbgm=1\r"},
    {"cr only, keys added", "[Settings]\rbgm=1", 0, 0, 1,
     "[Settings]\rbgm=1\rlanguage=0\rrandom map=0\r"},
    {"cr inside a line", "[Settings]\nlanguage=1\nrandom map=3\rbgm=1\n", 1, 3, 1,
     "[Settings]\nlanguage=1\nrandom map=3\rbgm=1\n"},
    {"cr before crlf", "[Settings]\r\r\nlanguage=1\r\r\nbgm=1\n", 1, 0, 1,
     "[Settings]\r\r\nlanguage=1\r\r\nbgm=1\nrandom map=0\r"},
    {"quoted", "[Settings]\nlanguage=\"1\"\nrandom map= '3' \nbgm=\"1\"\n", 1, 3, 1,
     "[Settings]\nlanguage=\"1\"\nrandom map= '3' \nbgm=\"1\"\n"},
    {"quoted, changed", "[Settings]\nlanguage=\"7\"\nrandom map='9'\nbgm=\"\"\n", 0, 0, 0,
     "[Settings]\nlanguage=\"0\"\nrandom map='0'\nbgm=\"0\"\n"},
    {"quotes that do not match", "[Settings]\nlanguage=\"1'\nrandom map=\"3\nbgm=\"\"1\"\"\n", 0, 0,
     0, "[Settings]\nlanguage=0\nrandom map=0\nbgm=\"0\"\n"},
    {"utf-16", utf16("[Settings]\r\nlanguage=1\r\n"), 1, 0, 0,
     utf16("[Settings]\r\nlanguage=1\r\nrandom map=0\r\nbgm=0\r\n")},
    {"utf-16, big-endian", utf16("[Settings]\r\nlanguage=1\r\nbgm=\"1\"", true), 1, 0, 1,
     utf16("[Settings]\r\nlanguage=1\r\nbgm=\"1\"\r\nrandom map=0\r\n", true)},
    {"utf-16, changed", utf16("[Settings]\nlanguage=5\n"), 0, 0, 0,
     utf16("[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n")},
    // A header needs its closing bracket, and nothing after it counts.
    {"headers as Windows reads them",
     "  [ Settings ]  mine\nlanguage=1\n[Settings\nrandom map=3\n[Other\nbgm=1\n", 1, 3, 1,
     "  [ Settings ]  mine\nlanguage=1\n[Settings\nrandom map=3\n[Other\nbgm=1\n"},
    {"a key twice: the first counts", "[Settings]\nlanguage=1\nlanguage=0\nbgm=0\nbgm=1\n", 1, 0, 0,
     "[Settings]\nlanguage=1\nlanguage=0\nbgm=0\nbgm=1\nrandom map=0\n"},
    {"keys of a later section", "[Settings]\nlanguage=1\n[Later]\nbgm=1\nrandom map=4\n", 1, 0, 0,
     "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n[Later]\nbgm=1\nrandom map=4\n"},
    {"byte-order mark", "\xEF\xBB\xBF[Settings]\nlanguage=1\n", 1, 0, 0,
     "\xEF\xBB\xBF[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n"},
    {"no final line end", "[Settings]\nlanguage=1", 1, 0, 0,
     "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n"},
    {"comments and other sections kept",
     "; mine\n[Other]\nlanguage=1\n\n[Settings]\nlanguage=1\n; keep me\nrandom map=2\nbgm=0\n\n"
     "[After]\nbgm=1\n",
     1, 2, 0,
     "; mine\n[Other]\nlanguage=1\n\n[Settings]\nlanguage=1\n; keep me\nrandom map=2\nbgm=0\n\n"
     "[After]\nbgm=1\n"},
    {"section added after others", "[Other]\nx=y", 0, 0, 0,
     "[Other]\nx=y\n[Settings]\nlanguage=0\nrandom map=0\nbgm=0\n"},
    {"key added before trailing blank lines", "[Settings]\nlanguage=1\n\n[Other]\n", 1, 0, 0,
     "[Settings]\nlanguage=1\nrandom map=0\nbgm=0\n\n[Other]\n"},
    {"out of range read as 0", "[Settings]\nlanguage=2\nrandom map=10\nbgm=-1\n", 0, 0, 0,
     FRESH_FILE},
    {"garbage read as 0", "[Settings]\nlanguage=abc\nrandom map=\nbgm=1x\n", 0, 0, 1,
     "[Settings]\nlanguage=0\nrandom map=0\nbgm=1x\n"},
    {"huge number", "[Settings]\nlanguage=99999999999999999999\n", 0, 0, 0, FRESH_FILE},
    {"number past 32 bits, wrapped", "[Settings]\nlanguage=4294967297\n", 1, 0, 0,
     "[Settings]\nlanguage=4294967297\nrandom map=0\nbgm=0\n"},
    // The bare name is the key, without a value: it is the line given one.
    {"a bare key before the key", "[Settings]\nlanguage\nlanguage=1\n", 0, 0, 0,
     "[Settings]\nlanguage=0\nlanguage=1\nrandom map=0\nbgm=0\n"},
    {"blanks of the profile functions",
     "[Settings]\n\vlanguage=\f1\n\x1arandom map\v=\x1a"
     "2\n",
     1, 2, 0,
     "[Settings]\n\vlanguage=\f1\n\x1arandom map\v=\x1a"
     "2\nbgm=0\n"},
};

TEST_F(SettingsFile, LoadReadsEachKeyAndWritesItBack) {
    for (const LoadCase& c : LOAD_CASES) {
        SCOPED_TRACE(c.name);
        // The file of the case before has to go, since a case without a text of its own expects to
        // start with no file.
        fs::remove("warrens.ini");
        if (c.before) {
            writeSettingsFile(*c.before);
        }
        loadSettings();
        EXPECT_EQ(languageIndex, c.language);
        EXPECT_EQ(mapSizeIndex, c.size);
        EXPECT_EQ(bgmOn, c.bgm);
        // Comparing the bytes also covers line ends, byte-order marks and the lines of other
        // sections.
        EXPECT_EQ(readSettingsFile(), c.after);
    }
}

// Reading one key as the profile functions read it, case by case; on Windows held against
// GetPrivateProfileIntW itself. The fallback is 7, so that a missing key shows.
TEST_F(SettingsFile, AKeyReadsAsTheProfileFunctionsReadIt) {
    // Texts with a NUL inside are built with an explicit length, because a plain literal would end
    // at the NUL. Wrapping is modulo 4294967296: 4294967297 leaves 1, and so does -4294967295. At
    // most 29 units of a value are read, and an opening quote counts as one: a quote and 28 digits
    // just fit, while with 29 digits the last one, the 1, is cut off and 0 remains.
    const struct {
        const char* name;
        std::string file;
        int value;
        // Cases that leave this out get false and must agree with Windows exactly.
        bool decimalOnly = false; // the game's own rule: the profile functions read hexadecimal
    } cases[] = {
        {"vertical tab before the key", "[Settings]\n\vlanguage=1\n", 1},
        {"form feed before the value", "[Settings]\nlanguage=\f1\n", 1},
        {"^Z before the key", "[Settings]\n\x1alanguage=1\n", 1},
        {"a control before the digits",
         "[Settings]\nlanguage=\x01"
         "1\n",
         1},
        {"a control before the key is no blank", "[Settings]\n\x1flanguage=1\n", 7},
        {"NUL ends the key", std::string("[Settings]\nlanguage\0x=1\n", 24), 1},
        {"NUL within the key", std::string("[Settings]\nlang\0uage=1\n", 23), 7},
        {"NUL after a blank in the key", std::string("[Settings]\nlanguage \0x=1\n", 25), 7},
        {"NUL ends the section name", std::string("[Settings\0x]\nlanguage=1\n", 24), 1},
        {"NUL within the section name", std::string("[Set\0tings]\nlanguage=1\n", 24), 7},
        {"NUL before the value",
         std::string("[Settings]\nlanguage=\0"
                     "1\n",
                     22),
         7},
        {"past 32 bits wraps", "[Settings]\nlanguage=4294967297\n", 1},
        {"past 32 bits, negative", "[Settings]\nlanguage=-4294967295\n", 1},
        {"twenty digits", "[Settings]\nlanguage=99999999999999999999\n", 1661992959},
        {"the name up to the last bracket", "[Settings]]\nlanguage=1\n", 7},
        {"a bracket within the name", "[Settings] x]\nlanguage=1\n", 7},
        {"blanks inside the brackets", " [\tSettings ] x\nlanguage=1\n", 1},
        {"hexadecimal", "[Settings]\nlanguage=0x1\n", 0, true},
        {"binary", "[Settings]\nlanguage=0b1\n", 0, true},
        {"a bare key before the key", "[Settings]\nlanguage\nlanguage=1\n", 7},
        {"a comment is a key of its own", "[Settings]\n;language=2\nlanguage=1\n", 1},
        {"29 units read", "[Settings]\nlanguage=00000000000000000000000000001\n", 1},
        {"30 units: the last not read", "[Settings]\nlanguage=000000000000000000000000000001\n", 0},
        {"quoted, 28 units", "[Settings]\nlanguage=\"0000000000000000000000000001\"\n", 1},
        {"quoted, 29 units: the last lost with the quote",
         "[Settings]\nlanguage=\"00000000000000000000000000001\"\n", 0},
        {"a quoted blank is a value", "[Settings]\nlanguage=\" \"\n", 0},
        {"empty quotes are none", "[Settings]\nlanguage=\"\"\n", 7},
        {"only the first section of the name", "[Settings]\nbgm=1\n[Settings]\nlanguage=1\n", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettingsFile(c.file);
        EXPECT_EQ(readProfileInt("./warrens.ini", "Settings", "language", 7), c.value);
#ifdef _WIN32
        // The path begins with the current folder because GetPrivateProfileIntW looks for a bare
        // file name in the Windows directory. The result is unsigned and is cast so that it
        // compares with the signed expectation.
        const int windows =
            static_cast<int>(GetPrivateProfileIntW(L"Settings", L"language", 7, L".\\warrens.ini"));
        // For these cases a difference is required, so the test also fails if the two readings
        // ever come to agree and the exception is no longer needed.
        if (c.decimalOnly) {
            EXPECT_NE(windows, c.value) << "no longer a difference";
        } else {
            EXPECT_EQ(windows, c.value) << "read otherwise by GetPrivateProfileIntW";
        }
#endif
    }
}

TEST_F(SettingsFile, SavingOneKeyChangesOnlyItsLine) {
    // The same key stands in another section with another value, so a search that ignored sections
    // would change the wrong line. The blanks around the "=" of language and the CRLF line ends
    // must survive as well.
    writeSettingsFile(
        "[Other]\r\nrandom map=4\r\n[Settings]\r\nlanguage = 0\r\nrandom map=1\r\nbgm=0\r\n");
    saveSetting("random map", 5);
    EXPECT_EQ(readSettingsFile(),
              "[Other]\r\nrandom map=4\r\n[Settings]\r\nlanguage = 0\r\nrandom map=5\r\nbgm=0\r\n");
}

TEST_F(SettingsFile, AnUnwritableFileLeavesTheSettingsInMemory) {
    // A folder under the file's name can be neither read nor replaced as a file, which makes
    // reading and writing fail on any system.
    fs::create_directory("warrens.ini");
    loadSettings();
    EXPECT_EQ(languageIndex, 0);
    EXPECT_EQ(mapSizeIndex, 0);
    EXPECT_EQ(bgmOn, 0);
    saveSetting("language", 1);
    EXPECT_TRUE(fs::is_directory("warrens.ini"));
    // The one entry expected is the folder warrens.ini itself.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
        << "no temporary file may be left behind";
}

// A file the game may not write, or is not its to rewrite, keeps every byte; one at the size
// limit is read and rewritten like any other.
TEST_F(SettingsFile, AFileThatMayNotBeRewrittenIsLeftAsItWas) {
    const std::string english = "[Settings]\nlanguage=1\nrandom map=2\nbgm=0\n";
    // Comment lines bring the file to the size wanted.
    auto ofSize = [&](std::size_t size) {
        std::string contents = english;
        // A full comment line is 2 + 61 + 1 = 64 bytes. Adding one only while 67 bytes are free
        // leaves at least 3 for the last line, which needs "; " and a line end, so the unsigned
        // subtraction below cannot wrap. The last line then takes the remaining 3 to 66 bytes and
        // the size is met exactly.
        while (contents.size() + 67 <= size) {
            contents += "; " + std::string(61, 'x') + "\n";
        }
        contents += "; " + std::string(size - contents.size() - 3, 'y') + "\n";
        return contents;
    };
    struct Case {
        const char* name;
        std::string contents;
        bool readOnly;
        // When false, loading gives 0 for the settings and the file must stay untouched, even
        // though writing to it is allowed.
        bool readable;
    };
    // The limit of 1 << 20 is 1048576 bytes; the last case is a single byte longer.
    const Case cases[] = {
        {"read-only", english, true, true},
        {"largest readable", ofSize(1 << 20), false, true},
        {"one byte too large", ofSize((1 << 20) + 1), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The read-only case leaves its file behind without write permission, so that is given
        // back before the next text is written.
        if (fs::exists("warrens.ini")) {
            fs::permissions("warrens.ini", fs::perms::owner_write, fs::perm_options::add);
        }
        writeSettingsFile(c.contents);
        // The read-only attribute rules on Windows; on POSIX the file's rights do, and where an
        // ordinary write is allowed all the same (as for root), so is the game's.
        bool mayWrite = true;
        if (c.readOnly) {
            fs::permissions("warrens.ini",
                            fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write,
                            fs::perm_options::remove);
#ifdef _WIN32
            mayWrite = false;
#else
            // Opening in append mode tests the right to write without cutting the file short or
            // adding a byte.
            mayWrite = std::ofstream("warrens.ini", std::ios::binary | std::ios::app).good();
#endif
        }
        loadSettings();
        EXPECT_EQ(languageIndex, c.readable ? 1 : 0);
        EXPECT_EQ(mapSizeIndex, c.readable ? 2 : 0);
        // The value saved differs from the one just loaded, so a write that goes through is bound
        // to show in the file.
        saveSetting("language", c.readable ? 0 : 1);
        std::string expected = c.contents;
        if (c.readable && mayWrite) {
            // The 10 is the length of "language=1". Apart from that one digit the file is expected
            // to be unchanged.
            expected.replace(expected.find("language=1"), 10, "language=0");
        }
        // Compared whole, not printed: a megabyte of difference says nothing.
        EXPECT_TRUE(readSettingsFile() == expected)
            << (expected == c.contents ? "rewritten" : "not rewritten as it should be");
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
            << "no temporary file may be left behind";
    }
}

// A change that would take the file past the largest size read is refused like any write that
// cannot be made, so the file as it was goes on being read; up to the limit the change is made,
// and read back.
TEST_F(SettingsFile, NoWriteMakesAFileTooLargeToRead) {
    // The settings end the file and bgm is missing, so a successful write appends exactly the 6
    // bytes of the added line.
    const std::string settings = "[Settings]\nlanguage=1\n";
    const std::string added = "bgm=1\n";
    const struct {
        const char* name;
        std::size_t sizeAfter; // with the key added
        bool written;
    } cases[] = {
        {"one byte under the limit", LARGEST_READABLE_FILE - 1, true},
        {"at the limit", LARGEST_READABLE_FILE, true},
        {"one byte over", LARGEST_READABLE_FILE + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The padding is what remains of the wanted size after the 6 bytes to be added and the 22
        // of the settings. It becomes one comment line, whose "; " and line end take 3 of its
        // bytes. For one byte over the limit, the file before is thus 5 bytes under it: still
        // readable, and refused only for the size it would reach.
        const std::size_t padding = c.sizeAfter - added.size() - settings.size();
        const std::string before = "; " + std::string(padding - 3, 'x') + "\n" + settings;
        writeSettingsFile(before);
        EXPECT_EQ(writeProfileString("./warrens.ini", "Settings", "bgm", "1"), c.written);
        const std::string after = readSettingsFile();
        EXPECT_EQ(after.size(), c.written ? c.sizeAfter : before.size());
        EXPECT_TRUE(after == (c.written ? before + added : before)) << "compared whole";
        // What a start reads from it.
        EXPECT_EQ(readProfileInt("./warrens.ini", "Settings", "language", 7), 1);
        // After a refused write the key is still missing, so the fallback 7 comes back, while
        // language above is read in all three cases.
        EXPECT_EQ(readProfileInt("./warrens.ini", "Settings", "bgm", 7), c.written ? 1 : 7);
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
    }
}

} // namespace
