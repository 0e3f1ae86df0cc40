// The resources carried inside the program file.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The bytes of resource `name` of `type` ("IMAGE"/"MARIO", "MUSIC"/"102"), or an empty span
// when the program carries no such resource.
std::span<const std::byte> findResource(std::wstring_view type, std::wstring_view name);
