// What the test of leftovers, links and folders runs under wine, for what only the Linux side
// can make (a symbolic link, which wine shows as a plain file or not at all; a folder closed to
// the program):
//   name FILE    prints the name a leftover holding FILE's bytes would bear beside warrens.ini
//   clear FILE   clears the leftovers beside the settings file FILE, as a start does
//   replace FILE TEXT  replaces FILE's contents with TEXT; status 0 when it was written
//   killed FILE MS [small]  replaces FILE over and over with one of two contents (of half a
//                megabyte, or of a settings file's size) until, after MS milliseconds, the
//                process is ended as a kill would end it
// FILE is a Linux path, reached through wine's Z: drive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/front_end.h"
#include "platform/temporary_name.h"
#include "platform/windows/win32.h"

namespace {

std::string windowsPath(const char* linuxPath) {
    std::string path = std::string("Z:") + linuxPath;
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "replace") == 0) {
        return replaceWholeFile(windowsPath(argv[2]), argv[3]) ? 0 : 1;
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "killed") == 0) {
        static int delay = std::atoi(argv[3]);
        CreateThread(
            nullptr, 0,
            [](void*) -> DWORD {
                Sleep(static_cast<DWORD>(delay));
                TerminateProcess(GetCurrentProcess(), 9);
                return 0;
            },
            nullptr, 0, nullptr);
        const std::string path = windowsPath(argv[2]);
        // Large enough that a kill often falls inside a write, unless asked otherwise.
        const std::size_t size = argc == 5 ? 40 : 1 << 19;
        const std::string contents[] = {std::string(size, 'a'), std::string(size, 'b')};
        for (unsigned i = 0;; ++i) {
            replaceWholeFile(path, contents[i % 2]);
        }
    }
    if (argc != 3) {
        return 2;
    }
    const std::string path = windowsPath(argv[2]);
    if (std::strcmp(argv[1], "clear") == 0) {
        clearStaleTemporaries(path);
        return 0;
    }
    const auto contents = readWholeFile(path);
    if (!contents) {
        return 1;
    }
    std::printf("~warrens.ini.%s\n", temporarySuffix(42, *contents).c_str());
    return 0;
}
