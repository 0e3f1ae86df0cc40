// The real program, on either edition, among files that look like what a replacement cut short
// leaves beside the settings file: a start clears none of them, nor what a link leads to.
#include "board_view.h"
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::string INI = "[Settings]\nlanguage=1\nrandom map=2\nbgm=0\n";

std::map<std::string, std::string> entriesWithContents(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            found[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            found[name] = std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            found[name] = "(folder)";
        }
    }
    return found;
}

TEST(SettingsFileNeighbours, AStartRemovesNoFileThatIsNotItsOwnLeftover) {
    std::map<std::string, std::string> before;
    GameOptions options;
    options.ini = INI;
    options.prepare = [&](const fs::path& work) {
        fs::create_directory(work / "other");
        std::ofstream(work / "other" / "precious.txt") << "precious";
        struct stat target {};
        ASSERT_EQ(stat((work / "other" / "precious.txt").c_str(), &target), 0);
        // Links in the shapes of either edition's temporary files, one named for its
        // target's very inode, all leading to a file in another folder.
        for (const std::string& link :
             {std::string("~warrens.ini.9-9.tmp"), std::string(".warrens.ini.Ab12Cd"),
              ".warrens.ini." + std::to_string(target.st_ino) + ".tmp"}) {
            fs::create_symlink("other/precious.txt", work / link);
        }
        // The player's own files of those shapes, a read-only one among them, and names a
        // file system that numbers inodes afresh may give a file of its own number.
        for (const char* name :
             {".warrens.ini.backup", "~warrens.ini.123-4567.tmp", ".warrens.ini.000000",
              "~warrens.ini.new-1-2", ".warrens.ini.4.tmp", "~warrens.ini.0-3.tmp",
              ".warrens.ini.0000000000000001-0000000000000002.tmp"}) {
            std::ofstream(work / name) << "mine";
        }
        fs::permissions(work / ".warrens.ini.backup", fs::perms::owner_read);
        before = entriesWithContents(work);
    };
    Session session(options);
    ASSERT_NE(session.window, NO_WINDOW);
    EXPECT_TRUE(waitForBox(session, 1000, 1)) << "English, as the file says";
    session.tap(XK_Escape);
    const auto status = session.game.waitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited && status->code == 0);
    EXPECT_EQ(entriesWithContents(session.game.workDir()), before);
    fs::permissions(session.game.workDir() / ".warrens.ini.backup", fs::perms::owner_write,
                    fs::perm_options::add);
}

} // namespace
