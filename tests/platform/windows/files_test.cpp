// Reading and replacing a file with Win32 calls: what is read, what is never overwritten, and
// that a failed replacement leaves the old file and no temporary one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/temporary_name.h"
#include "platform/windows/win32.h"

namespace fs = std::filesystem;

namespace {

class Win32Files : public testing::Test {
  protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("warrens-files-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // A folder name beyond ASCII: the paths are UTF-8 and must reach Windows as such.
        folder /= fs::path(L"设置");
        fs::create_directory(folder);
        file = folder / "warrens.ini";
        path = reinterpret_cast<const char*>(file.u8string().c_str());
    }
    void TearDown() override {
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(folder.parent_path());
    }
    void write(const std::string& contents) const {
        std::ofstream(file, std::ios::binary) << contents;
    }
    std::string read() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    int entries() const {
        return static_cast<int>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    fs::path folder;
    fs::path file;
    std::string path;
};

TEST_F(Win32Files, ReadsWhatIsThereAndNothingForAMissingFile) {
    EXPECT_EQ(readWholeFile(path), std::optional<std::string>(""));
    const std::string contents("[Settings]\r\nlanguage=1\r\n\0x\xFF", 26);
    write(contents);
    EXPECT_EQ(readWholeFile(path), std::optional<std::string>(contents));
}

TEST_F(Win32Files, AFolderOrATooLargeFileIsUnreadable) {
    fs::create_directory(file);
    EXPECT_FALSE(readWholeFile(path).has_value());
    EXPECT_FALSE(replaceWholeFile(path, "x"));
    EXPECT_TRUE(fs::is_directory(file));
    fs::remove(file);

    write(std::string((1 << 20) + 1, ';'));
    EXPECT_FALSE(readWholeFile(path).has_value());
    EXPECT_FALSE(replaceWholeFile(path, "x"));
    EXPECT_EQ(fs::file_size(file), (1u << 20) + 1);
    EXPECT_EQ(entries(), 1);
}

TEST_F(Win32Files, ReplacingPutsTheNewContentsInPlace) {
    EXPECT_TRUE(replaceWholeFile(path, "first\r\n"));
    EXPECT_EQ(read(), "first\r\n");
    // Onto an existing file, which a plain rename would refuse.
    EXPECT_TRUE(replaceWholeFile(path, "second"));
    EXPECT_EQ(read(), "second");
    EXPECT_EQ(entries(), 1) << "no temporary file may be left behind";
}

TEST_F(Win32Files, AReadOnlyFileIsNeverOverwritten) {
    write("kept");
    ASSERT_NE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    EXPECT_EQ(readWholeFile(path), std::optional<std::string>("kept"));
    EXPECT_FALSE(replaceWholeFile(path, "lost"));
    EXPECT_EQ(read(), "kept");
    EXPECT_EQ(entries(), 1);
}

// Another program holds the file open without sharing it: the move fails, and what was there
// stays there, the temporary file gone.
TEST_F(Win32Files, AFailedReplacementLeavesTheOldFile) {
    write("old");
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(replaceWholeFile(path, "new"));
    CloseHandle(held);
    EXPECT_EQ(read(), "old");
    EXPECT_EQ(entries(), 1) << "no temporary file may be left behind";
    EXPECT_TRUE(replaceWholeFile(path, "new"));
    EXPECT_EQ(read(), "new");
}

TEST_F(Win32Files, AFolderThatCannotBeWrittenToLeavesNothing) {
    const std::string missing = path.substr(0, path.size() - 11) + "no such folder/warrens.ini";
    EXPECT_EQ(readWholeFile(missing), std::optional<std::string>(""));
    EXPECT_FALSE(replaceWholeFile(missing, "x"));
    EXPECT_EQ(entries(), 0);
}

// The name a temporary file made to hold `contents` bears beside "warrens.ini".
std::wstring leftoverName(std::uint64_t nonce, const std::string& contents,
                          const wchar_t* head = L"~warrens.ini.") {
    const std::string suffix = temporarySuffix(nonce, contents);
    return head + std::wstring(suffix.begin(), suffix.end());
}

std::wstring made(const fs::path& folder, const std::wstring& name, const std::string& contents) {
    std::ofstream(folder / name, std::ios::binary) << contents;
    return name;
}

// What a replacement killed in the instant before its rename leaves goes at the next start,
// and an empty one (a kill before its first byte, with the system that should have deleted it
// gone as well); anything short of it in any one way stays.
TEST_F(Win32Files, LeftoversOfKilledReplacementsAreCleared) {
    write("kept");
    const std::string settings = "[Settings]\r\nlanguage=1\r\n";
    const std::wstring leftovers[] = {made(folder, leftoverName(1, settings), settings),
                                      made(folder, leftoverName(2, settings), "")};
    std::vector<std::wstring> others = {
        // What older versions named theirs, on a volume whose serial is 0, and what a player
        // may.
        made(folder, L"~warrens.ini.0-3.tmp", settings),
        made(folder, L"~warrens.ini.123-4567.tmp", settings),
        made(folder, L"~warrens.ini..tmp", ""), made(folder, L"~warrens.ini.new-1-2", ""),
        // Not the bytes it was named for, or not named for this file.
        made(folder, leftoverName(3, settings), settings.substr(0, 9)),
        made(folder, leftoverName(4, settings, L"~other.ini."), settings),
        made(folder, leftoverName(5, settings, L"warrens.ini."), settings)};
    // Read-only, or with a second name the player gave it.
    const std::wstring readOnly = made(folder, leftoverName(6, settings), settings);
    ASSERT_NE(SetFileAttributesW((folder / readOnly).c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const std::wstring linked = made(folder, leftoverName(7, settings), settings);
    ASSERT_NE(CreateHardLinkW((folder / L"copy").c_str(), (folder / linked).c_str(), nullptr), 0);
    const std::wstring directory = leftoverName(8, "");
    fs::create_directory(folder / directory);
    // One a live writer holds open, as it does until its rename.
    const std::wstring held = made(folder, leftoverName(9, settings), settings);
    HANDLE writer = CreateFileW((folder / held).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    others.insert(others.end(), {linked, L"copy", directory, held});

    clearStaleTemporaries(path);
    CloseHandle(writer);
    for (const std::wstring& name : leftovers) {
        EXPECT_FALSE(fs::exists(folder / name)) << fs::path(name).string();
    }
    for (const std::wstring& name : others) {
        EXPECT_TRUE(fs::exists(folder / name)) << fs::path(name).string();
    }
    EXPECT_TRUE(fs::exists(folder / readOnly));
    EXPECT_TRUE(fs::is_directory(folder / directory));
    SetFileAttributesW((folder / readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read(), "kept");
}

} // namespace
