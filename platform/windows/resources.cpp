// The carried resources in the program file's resource section (resources/warrens.rc).
#include "resources/resource.h"

#include <string>

#include "platform/windows/win32.h"

namespace {

// "102" names the integer resource 102, as the resource script numbers it; other names are
// names.
LPCWSTR resourceName(const std::wstring& name) {
    if (!name.empty() && name.size() <= 5 &&
        name.find_first_not_of(L"0123456789") == std::wstring::npos) {
        const unsigned long number = std::stoul(name);
        if (number > 0 && number <= 0xFFFF) {
            return MAKEINTRESOURCEW(number);
        }
    }
    return name.c_str();
}

} // namespace

std::span<const std::byte> findResource(std::wstring_view type, std::wstring_view name) {
    const std::wstring typeText(type);
    const std::wstring nameText(name);
    if (typeText.empty() || nameText.empty()) {
        return {};
    }
    HRSRC found = FindResourceW(nullptr, resourceName(nameText), resourceName(typeText));
    if (found == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(nullptr, found);
    const DWORD size = SizeofResource(nullptr, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0) {
        return {};
    }
    // A resource stays mapped with the program file for the life of the process.
    return {static_cast<const std::byte*>(bytes), size};
}
