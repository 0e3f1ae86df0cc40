/*
 * Moves each test into a temporary folder of its own and back out again, so that the relative name
 * warrens.ini refers to that test's file alone.
 */
#include "tests/support/fresh_folder.h"

#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"

void InFreshFolder::SetUp() {
    directory = makeTempFolder("warrens-test");
    previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
}

void InFreshFolder::TearDown() {
    // Windows will not remove a directory that is still the working one.
    std::filesystem::current_path(previous);
    // A read-only file would keep its folder on some systems.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        // With an error code, a failed change of rights does not throw and stop the clean-up.
        std::error_code ignored;
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(directory);
}

void writeSettingsFile(const std::string& contents) {
    // Binary mode keeps \n and \r\n as given on Windows.
    std::ofstream("warrens.ini", std::ios::binary) << contents;
}

std::string readSettingsFile() {
    std::ifstream in("warrens.ini", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
