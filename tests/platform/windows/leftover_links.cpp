// What the test of leftovers and links runs under wine, for what only the Linux side can make
// (a symbolic link, which wine shows as a plain file):
//   name FILE    prints the name a leftover of FILE's identity would bear beside warrens.ini
//   clear FILE   clears the leftovers beside the settings file FILE, as a start does
//   killed FILE MS  replaces FILE over and over with one of two contents until, after MS
//                milliseconds, the process is ended as a kill would end it
// FILE is a Linux path, reached through wine's Z: drive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/front_end.h"
#include "platform/windows/win32.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "killed") == 0) {
        static int delay = std::atoi(argv[3]);
        CreateThread(
            nullptr, 0,
            [](void*) -> DWORD {
                Sleep(static_cast<DWORD>(delay));
                TerminateProcess(GetCurrentProcess(), 9);
                return 0;
            },
            nullptr, 0, nullptr);
        std::string path = std::string("Z:") + argv[2];
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
        // Large enough that a kill often falls inside a write.
        const std::string contents[] = {std::string(1 << 19, 'a'), std::string(1 << 19, 'b')};
        for (unsigned i = 0;; ++i) {
            replaceWholeFile(path, contents[i % 2]);
        }
    }
    if (argc != 3) {
        return 2;
    }
    std::string path = std::string("Z:") + argv[2];
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    if (std::strcmp(argv[1], "clear") == 0) {
        clearStaleTemporaries(path);
        return 0;
    }
    HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    if (file == INVALID_HANDLE_VALUE || GetFileInformationByHandle(file, &information) == 0) {
        return 1;
    }
    CloseHandle(file);
    std::printf("~warrens.ini.%lu-%llu.tmp\n", information.dwVolumeSerialNumber,
                (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) |
                    information.nFileIndexLow);
    return 0;
}
