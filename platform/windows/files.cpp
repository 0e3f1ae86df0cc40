// Reading and atomically replacing a file with Win32 calls. The rules are the Linux front end's
// where Windows allows them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/front_end.h"
#include "platform/temporary_name.h"
#include "platform/windows/file_handles.h"
#include "platform/windows/wide_path.h"
#include "platform/windows/win32.h"

const char NEW_FILE_LINE_END[] = "\r\n";

namespace {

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

std::uint64_t nonce() {
    static std::uint64_t count = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::uint64_t value = static_cast<std::uint64_t>(now.QuadPart) ^
                          std::uint64_t{GetCurrentProcessId()} << 40 ^ ++count << 20 ^
                          GetTickCount64();
    // splitmix64's finish, so that neighbouring values share no digits.
    value = (value ^ value >> 30) * 0xBF58476D1CE4E5B9u;
    value = (value ^ value >> 27) * 0x94D049BB133111EBu;
    return value ^ value >> 31;
}

// Renames the file open as `file` to the full path `to`, through its handle, so that no other
// program can take it away meanwhile.
bool renameOpen(HANDLE file, const std::wstring& to, bool replace) {
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::copy(to.begin(), to.end(), rename->FileName);
    return SetFileInformationByHandle(file, FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

std::wstring fullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length = size == 0 ? 0 : GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(length < size ? length : 0);
    return full;
}

// DONE; IN_PLACE_ONLY, where the file may still be written in place (the folder is closed to new
// files, or the file system cannot rename so); FAILED.
enum class Replaced { DONE, FAILED, IN_PLACE_ONLY };

Replaced outcomeOf(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_NOT_SUPPORTED ||
                   error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER
               ? Replaced::IN_PLACE_ONLY
               : Replaced::FAILED;
}

// Whether a new file may take the name: nothing is there, not even what wine cannot show, a
// symbolic link to nothing, which Windows' own rename would replace. Asking to create the
// file is the one question wine answers truly; the file so made is gone when it is closed.
bool nameIsFree(const std::wstring& target) {
    Handle probe;
    probe.value = CreateFileW(
        target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    return probe.value != INVALID_HANDLE_VALUE;
}

// A new file beside the old one, renamed over it: a crash or a full disk at any moment leaves
// either the old file or the new. It is made under its temporary name, held open without
// letting anyone else delete it (the mark of a live writer, which another instance's clean-up
// leaves alone), and marked for deletion until it is complete and on disk, so that the system
// removes it should the program die before; a leftover of the instant before the rename, or of
// a crash of the system that should have deleted it, is cleared at the next start.
Replaced replaceBeside(const std::wstring& target, const std::string& contents, bool existing) {
    const std::wstring full = fullPath(target);
    if (full.empty()) {
        return Replaced::FAILED;
    }
    const std::string suffix = temporarySuffix(nonce(), contents);
    const std::wstring temporary =
        temporaryStem(target) + std::wstring(suffix.begin(), suffix.end());
    Handle file;
    file.value = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.value == INVALID_HANDLE_VALUE) {
        return outcomeOf(GetLastError());
    }
    setDeletePending(file.value, true);
    if (!writeAll(file.value, contents) || FlushFileBuffers(file.value) == 0 ||
        !setDeletePending(file.value, false)) {
        setDeletePending(file.value, true);
        return Replaced::FAILED;
    }
    if (!existing && !nameIsFree(target)) {
        setDeletePending(file.value, true);
        return Replaced::FAILED;
    }
    if (!renameOpen(file.value, full, existing)) {
        const DWORD error = GetLastError();
        setDeletePending(file.value, true);
        return outcomeOf(error);
    }
    return Replaced::DONE;
}

// Where no new file can be made or named beside it (a folder closed to the player, the file
// itself not), the file is overwritten in place, as the profile functions write it: room is
// asked for first, so a full disk stops the write before a byte has changed, and the file is
// cut to its new length only after the new bytes are in, so it is never empty or short.
bool writeInPlace(const std::wstring& target, const std::string& contents) {
    Handle file;
    file.value = CreateFileW(target.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.value == INVALID_HANDLE_VALUE || !isRegularFile(file.value)) {
        return false;
    }
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(contents.size());
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.value, &size) == 0 ||
        (static_cast<std::size_t>(size.QuadPart) < contents.size() &&
         SetFileInformationByHandle(file.value, FileAllocationInfo, &room, sizeof room) == 0 &&
         GetLastError() == ERROR_DISK_FULL)) {
        return false;
    }
    return writeAll(file.value, contents) && SetEndOfFile(file.value) != 0 &&
           FlushFileBuffers(file.value) != 0;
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

bool replaceWholeFile(const std::string& path, const std::string& contents) {
    const std::wstring target = widePath(path);
    if (target.empty() || !mayReplace(target)) {
        return false;
    }
    const bool existing = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    const Replaced replaced = replaceBeside(target, contents, existing);
    return replaced == Replaced::DONE ||
           (replaced == Replaced::IN_PLACE_ONLY && existing && writeInPlace(target, contents));
}
