// The X resource database as the screen's RESOURCE_MANAGER property holds it: lines of
// "name:\tvalue", as xrdb writes them.
#pragma once

#include <string_view>

// The value of Xft.dpi in `resources`, 0 when it is missing or no positive number.
float xftDpiOf(std::string_view resources);
