// The three settings and the file "warrens.ini" in the working directory that keeps them.
#pragma once

extern int languageIndex; // 0 Chinese, 1 English
extern int mapSizeIndex;  // 0..5: random mazes of side mapSizeIndex * 10 + 5
extern int bgmOn;         // 0 off, 1 on

// Reads the three settings and writes each straight back.
void loadSettings();
// Writes one key ("language", "random map" or "bgm") of section "Settings" as one character.
void saveSetting(const char* key, int value);
