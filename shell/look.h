// The look that the menus and the boards share: the white ground, the menus' blue and the one
// face of every text the game writes.
#pragma once

#include "platform/kit.h"

constexpr Color COLOR_BACKGROUND = 0xFFFFFF;
constexpr Color COLOR_MENU = 0xFF901E; // RGB(30, 144, 255)

constexpr wchar_t KAI_FACE[] = L"楷体";
