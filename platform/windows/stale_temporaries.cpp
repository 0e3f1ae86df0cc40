// Clearing what replacements cut short by a kill left behind, and nothing else.
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/temporary_name.h"
#include "platform/windows/file_handles.h"
#include "platform/windows/wide_path.h"
#include "platform/windows/win32.h"

#include <aclapi.h>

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

// The file's bytes, if it is no larger than any settings file.
std::optional<std::string> bytesOf(HANDLE file) {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) == 0 || size.QuadPart > LARGEST_FILE) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!bytes.empty() &&
        (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) == 0 ||
         got != bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

// Whether the file open as `file`, found as `name` (with `suffix`) in the folder whose final
// path is `folder`, is what a replacement cut short left: an ordinary file of ours with no
// other name, holding the bytes its name was made for (or none), and itself, not a link that
// leads elsewhere. Wine shows a link as a plain file and removing it would remove its target;
// only its final path gives it away.
bool isLeftover(HANDLE file, const std::wstring& name, const std::string& suffix,
                const std::wstring& folder, const Owners& owners) {
    BY_HANDLE_FILE_INFORMATION information{};
    const DWORD odd = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
    if (GetFileType(file) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(file, &information) == 0 ||
        (information.dwFileAttributes & odd) != 0 || information.nNumberOfLinks != 1 ||
        !samePath(finalPath(file), folder + L"\\" + name) || !ownedBy(file, owners)) {
        return false;
    }
    const auto bytes = bytesOf(file);
    return bytes && temporaryHolds(suffix, *bytes);
}

} // namespace

// A replacement killed in the instant between its file's completion and its rename leaves
// that file; the next start removes it, and nothing else.
void clearStaleTemporaries(const std::string& path) {
    const std::wstring target = widePath(path);
    if (target.empty()) {
        return;
    }
    const std::wstring folder = folderOf(target);
    Handle folderHandle;
    folderHandle.value = CreateFileW(folder.empty() ? L"." : folder.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const std::wstring folderPath = finalPath(folderHandle.value);
    if (folderHandle.value == INVALID_HANDLE_VALUE || folderPath.empty()) {
        return;
    }
    const std::wstring stem = temporaryStem(target);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW((stem + L"*.tmp").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    const Owners owners = ownOwners();
    const std::size_t head = stem.size() - folder.size();
    do {
        const std::wstring name = found.cFileName;
        std::string suffix;
        for (std::size_t i = head; i < name.size() && name[i] < 0x80; ++i) {
            suffix += static_cast<char>(name[i]);
        }
        if (name.size() < head || name.compare(0, head, stem, folder.size(), head) != 0 ||
            suffix.size() != name.size() - head || !looksLikeTemporarySuffix(suffix)) {
            continue;
        }
        // A live writer lets no one else delete its file, so this open fails while it writes.
        Handle candidate;
        candidate.value = CreateFileW(
            (folder + name).c_str(), GENERIC_READ | DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ, nullptr, OPEN_EXISTING,
            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (candidate.value != INVALID_HANDLE_VALUE &&
            isLeftover(candidate.value, name, suffix, folderPath, owners)) {
            // Through the handle that was checked, so no other file can take its place.
            setDeletePending(candidate.value, true);
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
}
