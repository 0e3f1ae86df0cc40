// The carried resources as plain read-only data laid down by resources/carried.S: the Linux
// edition's way. The Windows edition carries them in its resource section (warrens.rc) and finds
// them with FindResourceW (platform/windows/resources.cpp).
#include "resources/resource.h"

#include <cstdint>

// Laid down by resources/carried.S.
extern "C" {
extern const std::byte warrensFigureStart[];
extern const std::uint64_t warrensFigureSize;
extern const std::byte warrensMusicStart[];
extern const std::uint64_t warrensMusicSize;
}

namespace {

struct CarriedResource {
    std::wstring_view type;
    std::wstring_view name;
    const std::byte* start;
    const std::uint64_t* size;
};

const CarriedResource CARRIED[] = {
    {L"IMAGE", L"MARIO", warrensFigureStart, &warrensFigureSize},
    {L"MUSIC", L"102", warrensMusicStart, &warrensMusicSize},
};

} // namespace

std::span<const std::byte> findResource(std::wstring_view type, std::wstring_view name) {
    for (const CarriedResource& resource : CARRIED) {
        if (resource.type == type && resource.name == name) {
            return {resource.start, static_cast<std::size_t>(*resource.size)};
        }
    }
    return {};
}
