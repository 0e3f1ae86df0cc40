// The platform's paths are UTF-8; Windows' file calls take UTF-16.
#pragma once

#include <string>
#include <string_view>

std::wstring widePath(std::string_view utf8);
