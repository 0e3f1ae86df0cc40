// The settings screen: language, random-maze size and music.
#pragma once

void runSettings();
void drawSettingsScreen(int row);
