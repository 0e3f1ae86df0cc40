// Reading and atomically replacing a file with Win32 calls.
#include <cstdint>

#include "platform/front_end.h"
#include "platform/windows/wide_path.h"
#include "platform/windows/win32.h"

const char NEW_FILE_LINE_END[] = "\r\n";

namespace {

constexpr auto LARGEST_FILE = static_cast<std::int64_t>(LARGEST_READABLE_FILE);

struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (value != INVALID_HANDLE_VALUE) {
            CloseHandle(value);
        }
    }
};

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// An ordinary file on a disk, not a folder, a device or a pipe.
bool isRegularFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileType(file) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(file, &information) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool writeAll(HANDLE file, const std::string& contents) {
    for (std::size_t done = 0; done < contents.size();) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1 << 20));
        DWORD written = 0;
        if (WriteFile(file, contents.data() + done, chunk, &written, nullptr) == 0 ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

// The folder part of `path` with its separator, or "" for a bare name.
std::wstring folderOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// Temporary files are named "~<name>.<process>-<tick>.tmp" beside the file they replace.
std::wstring temporaryStem(const std::wstring& path) {
    return folderOf(path) + L"~" + path.substr(folderOf(path).size());
}

// Whether `name` is "~<file>.<digits>-<digits>.tmp" for the file named `file`.
bool isTemporaryName(const std::wstring& name, const std::wstring& file) {
    const std::wstring head = L"~" + file + L".";
    const std::wstring tail = L".tmp";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    const std::wstring middle = name.substr(head.size(), name.size() - head.size() - tail.size());
    const std::size_t dash = middle.find(L'-');
    auto digits = [](const std::wstring& text) {
        return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
    };
    return dash != std::wstring::npos && digits(middle.substr(0, dash)) &&
           digits(middle.substr(dash + 1));
}

// A new, empty file beside `path`, of a name nobody else uses.
Handle createTemporaryBeside(const std::wstring& path, std::wstring& temporary) {
    const std::wstring stem = temporaryStem(path);
    Handle file;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount() + attempt) + L".tmp";
        file.value = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file.value != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    return file;
}

// An existing file may be replaced only when it is an ordinary file we may write: a read-only
// one keeps what it holds, whatever the folder would allow.
bool mayReplace(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return isMissing(GetLastError());
    }
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return false;
    }
    Handle file;
    file.value = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    return file.value != INVALID_HANDLE_VALUE && isRegularFile(file.value) &&
           GetFileSizeEx(file.value, &size) != 0 && size.QuadPart <= LARGEST_FILE;
}

} // namespace

std::optional<std::string> readWholeFile(const std::string& path) {
    const std::wstring wide = widePath(path);
    Handle file;
    file.value = CreateFileW(wide.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.value == INVALID_HANDLE_VALUE) {
        return isMissing(GetLastError()) ? std::optional<std::string>("") : std::nullopt;
    }
    LARGE_INTEGER size{};
    if (!isRegularFile(file.value) || GetFileSizeEx(file.value, &size) == 0 ||
        size.QuadPart > LARGEST_FILE) {
        return std::nullopt;
    }
    // Read to the end, one byte past the limit at most: a file growing meanwhile is caught too.
    std::string contents;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (ReadFile(file.value, buffer, sizeof buffer, &got, nullptr) == 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        contents.append(buffer, got);
        if (static_cast<std::int64_t>(contents.size()) > LARGEST_FILE) {
            return std::nullopt;
        }
    }
    return contents;
}

// A new file beside the old one, moved over it: a crash or a full disk at any moment leaves
// either the old file or the new. Windows will not rename onto an existing file, so the move
// is told to replace it, and not to return before the move is on the disk.
bool replaceWholeFile(const std::string& path, const std::string& contents) {
    const std::wstring target = widePath(path);
    if (target.empty() || !mayReplace(target)) {
        return false;
    }
    std::wstring temporary;
    bool written = false;
    {
        Handle file = createTemporaryBeside(target, temporary);
        if (file.value == INVALID_HANDLE_VALUE) {
            return false;
        }
        written = writeAll(file.value, contents) && FlushFileBuffers(file.value) != 0;
    }
    if (!written || MoveFileExW(temporary.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

// A replacement killed before its move leaves its temporary file; the next start removes it.
// Only ordinary files of the exact pattern go: never a folder, nor a link or other reparse
// point, which may lead elsewhere.
void clearStaleTemporaries(const std::string& path) {
    const std::wstring target = widePath(path);
    if (target.empty()) {
        return;
    }
    const std::wstring folder = folderOf(target);
    const std::wstring file = target.substr(folder.size());
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((temporaryStem(target) + L".*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
        if ((found.dwFileAttributes & skipped) == 0 && isTemporaryName(found.cFileName, file)) {
            DeleteFileW((folder + found.cFileName).c_str());
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
}
