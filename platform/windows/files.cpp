// Reading and atomically replacing a file with Win32 calls.
#include <cstdint>
#include <vector>

#include "platform/front_end.h"
#include "platform/windows/wide_path.h"
#include "platform/windows/win32.h"

#include <aclapi.h>

const char NEW_FILE_LINE_END[] = "\r\n";

namespace {

constexpr auto LARGEST_FILE = static_cast<std::int64_t>(LARGEST_READABLE_FILE);

struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    Handle() = default;
    Handle(Handle&& other) noexcept : value(other.value) { other.value = INVALID_HANDLE_VALUE; }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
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

// A temporary file is named "~<name>.<volume>-<file>.tmp" beside the file it replaces, after
// the serial number of its volume and its own file index. The name alone proves nothing, as
// anyone may name a file so; the clean-up removes only a file whose name is that of its own
// identity (see isLeftover), and never one of the player's that merely looks alike.
std::wstring temporaryStem(const std::wstring& path) {
    return folderOf(path) + L"~" + path.substr(folderOf(path).size());
}

std::wstring temporaryName(const std::wstring& path, const BY_HANDLE_FILE_INFORMATION& file) {
    const std::uint64_t index = (std::uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow;
    return temporaryStem(path) + L"." + std::to_wstring(file.dwVolumeSerialNumber) + L"-" +
           std::to_wstring(index) + L".tmp";
}

bool setDeletePending(HANDLE file, bool pending) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = pending ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Opens the file for writing, marked for deletion.
Handle openDoomed(const std::wstring& name, DWORD sharing) {
    Handle file;
    file.value = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, sharing, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.value != INVALID_HANDLE_VALUE && !setDeletePending(file.value, true)) {
        CloseHandle(file.value);
        file.value = INVALID_HANDLE_VALUE;
    }
    return file;
}

// A new file under a provisional name beside `path`, and its identity.
Handle createProvisional(const std::wstring& path, DWORD flags, std::wstring& provisional,
                         BY_HANDLE_FILE_INFORMATION& information) {
    Handle file;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        provisional = temporaryStem(path) + L".new-" + std::to_wstring(GetCurrentProcessId()) +
                      L"-" + std::to_wstring(GetTickCount() + attempt);
        file.value = CreateFileW(provisional.c_str(), GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
        if (file.value != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (file.value != INVALID_HANDLE_VALUE &&
        GetFileInformationByHandle(file.value, &information) == 0) {
        return Handle{};
    }
    return file;
}

// A new, empty file beside `path`, already bearing its temporary name and marked for deletion,
// so that the system removes it should the program die before it is complete. Its identity is
// known only once it exists, so it is made under a provisional name first, one the system
// deletes when the handle closes, and given its temporary name as a second link: a kill at any
// moment leaves nothing or a file the clean-up knows. Where the file system has no links, a
// file is renamed instead, while no handle holds it so that no sharing rule stands in the way,
// and a kill in that instant leaves an empty file that nothing tells from the player's, and
// that stays.
Handle createTemporaryBeside(const std::wstring& path, std::wstring& temporary) {
    std::wstring provisional;
    BY_HANDLE_FILE_INFORMATION information{};
    {
        Handle transient =
            createProvisional(path, FILE_FLAG_DELETE_ON_CLOSE, provisional, information);
        if (transient.value == INVALID_HANDLE_VALUE) {
            return Handle{};
        }
        temporary = temporaryName(path, information);
        if (CreateHardLinkW(temporary.c_str(), provisional.c_str(), nullptr) != 0) {
            Handle file = openDoomed(temporary, FILE_SHARE_WRITE | FILE_SHARE_DELETE);
            if (file.value == INVALID_HANDLE_VALUE) {
                DeleteFileW(temporary.c_str());
            }
            return file;
        }
    }
    Handle plain = createProvisional(path, 0, provisional, information);
    if (plain.value == INVALID_HANDLE_VALUE) {
        return Handle{};
    }
    CloseHandle(plain.value);
    plain.value = INVALID_HANDLE_VALUE;
    temporary = temporaryName(path, information);
    if (MoveFileExW(provisional.c_str(), temporary.c_str(), 0) == 0) {
        DeleteFileW(provisional.c_str());
        return Handle{};
    }
    Handle file = openDoomed(temporary, 0);
    if (file.value == INVALID_HANDLE_VALUE) {
        DeleteFileW(temporary.c_str());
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
        // Kept from deletion only once complete and on disk, the instant before the move.
        written = writeAll(file.value, contents) && FlushFileBuffers(file.value) != 0 &&
                  setDeletePending(file.value, false);
        if (!written) {
            return false;
        }
    }
    if (!written || MoveFileExW(temporary.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

namespace {

// Who the program's own files belong to: its user, and the owner its token gives new files (an
// elevated program's files belong to the Administrators group instead).
struct Owners {
    std::vector<BYTE> user;
    std::vector<BYTE> owner;
};

std::vector<BYTE> tokenPart(HANDLE token, TOKEN_INFORMATION_CLASS part) {
    DWORD size = 0;
    GetTokenInformation(token, part, nullptr, 0, &size);
    std::vector<BYTE> bytes(size);
    if (size == 0 || GetTokenInformation(token, part, bytes.data(), size, &size) == 0) {
        bytes.clear();
    }
    return bytes;
}

Owners ownOwners() {
    Owners owners;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) != 0) {
        owners.user = tokenPart(token, TokenUser);
        owners.owner = tokenPart(token, TokenOwner);
        CloseHandle(token);
    }
    return owners;
}

bool ownedBy(HANDLE file, const Owners& owners) {
    PSID fileOwner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &fileOwner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool ours =
        fileOwner != nullptr &&
        ((!owners.user.empty() &&
          EqualSid(fileOwner, reinterpret_cast<const TOKEN_USER*>(owners.user.data())->User.Sid)) ||
         (!owners.owner.empty() &&
          EqualSid(fileOwner, reinterpret_cast<const TOKEN_OWNER*>(owners.owner.data())->Owner)));
    LocalFree(descriptor);
    return ours;
}

std::wstring finalPath(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
        if (size == 0) {
            return L"";
        }
        if (size < path.size()) {
            path.resize(size);
            return path;
        }
        path.resize(size + 1);
    }
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether the file open as `file`, found as `name` in the folder whose final path is `folder`,
// is what a replacement cut short left: an ordinary file of ours with no other name, the name
// that of its own identity, and itself, not a link that leads elsewhere. Wine shows a link as
// a plain file and removing it would remove its target; only its final path gives it away.
bool isLeftover(HANDLE file, const std::wstring& name, const std::wstring& of,
                const std::wstring& folder, const Owners& owners) {
    BY_HANDLE_FILE_INFORMATION information{};
    const DWORD odd = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
    return GetFileType(file) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(file, &information) != 0 &&
           (information.dwFileAttributes & odd) == 0 && information.nNumberOfLinks == 1 &&
           name == temporaryName(of, information) &&
           samePath(finalPath(file), folder + L"\\" + name) && ownedBy(file, owners);
}

} // namespace

// A replacement killed in the instant between its file's completion and its move leaves that
// file; the next start removes it, and nothing else.
void clearStaleTemporaries(const std::string& path) {
    const std::wstring target = widePath(path);
    if (target.empty()) {
        return;
    }
    const std::wstring folder = folderOf(target);
    const std::wstring file = target.substr(folder.size());
    Handle folderHandle;
    folderHandle.value = CreateFileW(folder.empty() ? L"." : folder.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION folderInformation{};
    const std::wstring folderPath = finalPath(folderHandle.value);
    if (folderHandle.value == INVALID_HANDLE_VALUE || folderPath.empty() ||
        GetFileInformationByHandle(folderHandle.value, &folderInformation) == 0) {
        return;
    }
    // Only names of this volume are looked at: a folder full of look-alikes costs the search,
    // not an open for each.
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW(
        (temporaryStem(target) + L"." + std::to_wstring(folderInformation.dwVolumeSerialNumber) +
         L"-*.tmp")
            .c_str(),
        FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    const Owners owners = ownOwners();
    do {
        const std::wstring name = found.cFileName;
        Handle candidate;
        candidate.value = CreateFileW(
            (folder + name).c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0, nullptr,
            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (candidate.value != INVALID_HANDLE_VALUE &&
            isLeftover(candidate.value, name, file, folderPath, owners)) {
            // Through the handle that was checked, so no other file can take its place.
            setDeletePending(candidate.value, true);
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
}
