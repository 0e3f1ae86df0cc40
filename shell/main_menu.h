// The main menu.
#pragma once

#include "platform/kit.h"

constexpr Color COLOR_MENU = 0xFF901E; // RGB(30, 144, 255)

void drawMainMenu(int row);
void runMainMenu();
