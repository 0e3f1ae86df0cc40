#include <cstdint>

#include "platform/pages.h"
#include "platform/windows/win32.h"

// Windows gives every committed page its own zeroed frame at its first touch, read or write:
// one read per page makes it present and writable, without changing what it holds.
void preparePages(void* start, std::size_t length) {
    if (length == 0) {
        return;
    }
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::uintptr_t page = system.dwPageSize != 0 ? system.dwPageSize : 4096;
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t last = first + length - 1;
    for (std::uintptr_t at = first & ~(page - 1); at <= last; at += page) {
        const std::uintptr_t probe = at < first ? first : at;
        (void)*reinterpret_cast<const volatile std::uint8_t*>(probe);
    }
}
