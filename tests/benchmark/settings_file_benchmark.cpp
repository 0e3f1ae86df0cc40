// Not a test: what a start costs in the settings file's reading, writing and clean-up, in
// awkward folders, printed as figures. Built for each edition; the Windows one runs under wine.
//   settings_file_benchmark [FOLDER]   (a fresh folder under the system's temporary one if none)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/services.h"

namespace fs = std::filesystem;

namespace {

const char FILE_NAME[] = "./warrens.ini";

// A start's calls, as loadSettings makes them.
void start() {
    clearProfileLeftovers(FILE_NAME);
    for (const char* key : {"language", "random map", "bgm"}) {
        int value = readProfileInt(FILE_NAME, "Settings", key, 0);
        writeProfileString(FILE_NAME, "Settings", key,
                           std::to_string(value < 0 || value > 9 ? 0 : value));
    }
}

double millisecondsOf(const std::function<void()>& work, int times) {
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        work();
    }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - begin;
    return spent.count() / times;
}

void clearFolder() {
    for (const auto& entry : fs::directory_iterator(".")) {
        fs::remove_all(entry.path());
    }
}

void figure(const char* what, const std::function<void()>& prepare) {
    clearFolder();
    prepare();
    start(); // the first start may write; the figure is that of every start after it
    std::printf("%-62s %9.2f ms\n", what, millisecondsOf(start, 5));
}

void writeFile(const std::string& name, const std::string& contents) {
    std::ofstream(name, std::ios::binary) << contents;
}

} // namespace

int main(int argc, char** argv) {
    fs::path folder =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "warrens-settings-benchmark";
    fs::create_directories(folder);
    fs::current_path(folder);
    const std::string settings = "[Settings]\nlanguage=1\nrandom map=2\nbgm=1\n";
    figure("start, a plain settings file", [&] { writeFile(FILE_NAME, settings); });
    figure("start, 1 MiB of blank lines before the settings", [&] {
        writeFile(FILE_NAME, std::string((1 << 20) - settings.size(), '\n') + settings);
    });
    figure("start, 1 MiB of blank lines after the settings", [&] {
        writeFile(FILE_NAME, settings + std::string((1 << 20) - settings.size(), '\n'));
    });
    figure("start, 20000 look-alikes of leftovers beside the file", [&] {
        writeFile(FILE_NAME, settings);
        for (int i = 0; i < 20000; ++i) {
            writeFile("~warrens.ini." + std::to_string(i) + "-" + std::to_string(i) + ".tmp", "x");
            writeFile(".warrens.ini." + std::to_string(100000 + i) + ".tmp", "x");
        }
    });
    // Names of the very shape, each of which must be opened and read to be told apart.
    figure("start, 2000 files of a leftover's shape, not leftovers", [&] {
        writeFile(FILE_NAME, settings);
        for (int i = 0; i < 2000; ++i) {
            char suffix[40];
            std::snprintf(suffix, sizeof suffix, "%016x-%016x.tmp", i, i);
            writeFile(std::string(".warrens.ini.") + suffix, settings);
            writeFile(std::string("~warrens.ini.") + suffix, settings);
        }
    });
    figure("start, 200000 other files in the folder", [&] {
        writeFile(FILE_NAME, settings);
        for (int i = 0; i < 200000; ++i) {
            writeFile("other-" + std::to_string(i), "");
        }
    });
    clearFolder();
    fs::current_path(folder.parent_path());
    fs::remove_all(folder);
    return 0;
}
