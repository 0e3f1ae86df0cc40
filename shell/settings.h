// The three settings and the file "warrens.ini" in the working directory that keeps them.
#pragma once

// The file's name, its one section and the key of the language, which the page also reads
// before the game starts, for its own texts.
constexpr char SETTINGS_FILE_NAME[] = "warrens.ini";
constexpr char SETTINGS_SECTION[] = "Settings";
constexpr char LANGUAGE_KEY[] = "language";
constexpr int LANGUAGE_ENGLISH = 1;
// The keys of the other two settings, which only the game reads.
constexpr char MAP_SIZE_KEY[] = "random map";
constexpr char MUSIC_KEY[] = "bgm";

extern int languageIndex; // 0 Chinese, 1 English
extern int mapSizeIndex;  // 0..5: random mazes of side mapSizeIndex * 10 + 5
extern int bgmOn;         // 0 off, 1 on

// Reads the three settings and writes each straight back.
void loadSettings();
// Writes one of the three keys of section "Settings" as one character.
void saveSetting(const char* key, int value);
