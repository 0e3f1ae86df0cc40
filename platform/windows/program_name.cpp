/*
 * Takes the running program's full path from Windows and trims it to the bare name.
 */
#include "platform/windows/program_name.h"

#include <vector>

#include "platform/windows/win32.h"

std::wstring programName() {
    // Long paths do not fit MAX_PATH: grow until the whole name fits.
    std::vector<wchar_t> path(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer's size means the path was cut off.
        if (length < path.size() || path.size() >= 32768) {
            break;
        }
        path.resize(path.size() * 2);
    }
    std::wstring name(path.data(), length);
    // Without a separator, npos + 1 wraps to 0 and nothing is erased.
    name.erase(0, name.find_last_of(L"\\/") + 1);
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) {
        name.resize(dot);
    }
    return name.empty() ? L"warrens" : name;
}
