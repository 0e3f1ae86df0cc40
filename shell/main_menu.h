// The main menu.
#pragma once

void drawMainMenu(int row);
void runMainMenu();
