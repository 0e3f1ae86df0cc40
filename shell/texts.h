// Every text the game shows, in Chinese (GBK bytes) and English (ASCII).
#pragma once

#include <string>

enum TextId : int {
    TEXT_LEVEL_PREFIX = 0,
    TEXT_LEVEL_SUFFIX = 1,
    TEXT_HINT_LEVEL_5 = 2,
    TEXT_HINT_LEVEL_6 = 3,
    TEXT_HINT_LEVEL_7 = 4,
    TEXT_HINT_LEVEL_8 = 5,
    TEXT_LEVEL_1_CAPTION = 6,
    TEXT_CAMPAIGN_CAPTION = 7,
    TEXT_RANDOM_MAP_CAPTION = 8,
    TEXT_TITLE = 9,
    TEXT_MENU_CAMPAIGN = 10,
    TEXT_MENU_RANDOM_MAP = 11,
    TEXT_MENU_COMING_SOON = 12,
    TEXT_MENU_SETTINGS = 13,
    TEXT_LANGUAGE = 14,
    TEXT_LANGUAGE_VALUE = 15, // + languageIndex
    TEXT_MAP_SIZE = 17,
    TEXT_MAP_SIZE_VALUE = 18, // + mapSizeIndex
    TEXT_BGM = 24,
    TEXT_BGM_VALUE = 25, // + bgmOn
};

constexpr int TEXTS_PER_LANGUAGE = 27;
constexpr int TEXT_TABLE_SIZE = 100;

// Entry languageIndex * 27 + TextId; entries 54..99 are empty.
extern const std::string TextTable[TEXT_TABLE_SIZE];

// The entry for `id` in the current language.
const std::string& textOf(int id);
// Widens a table text (GBK or ASCII) for drawing or writing.
std::wstring toWide(std::string narrow);
