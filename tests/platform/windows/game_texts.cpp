#include "tests/platform/windows/game_texts.h"

#include "play/level.h"
#include "play/maps.h"
#include "shell/settings.h"
#include "shell/texts.h"

namespace {

// The menus' title line and their rows (shell/menu_screen.cpp), and the board's cells: a
// board's caption, banner and letters are drawn at its cell size (play/board.cpp).
constexpr int TITLE_HEIGHT = 30;
constexpr int MENU_HEIGHT = 60;
constexpr int CELL = 26;
constexpr int SMALL_CELL = 13;

void add(std::vector<DrawnText>& texts, const std::string& narrow, int height) {
    texts.push_back({toWide(narrow), height});
}

} // namespace

std::vector<DrawnText> gameTextsAsDrawn() {
    std::vector<DrawnText> texts;
    const int languageBefore = languageIndex;
    for (int language : {0, 1}) {
        languageIndex = language;
        add(texts, textOf(TEXT_TITLE), TITLE_HEIGHT);
        // The main menu's four lines and every label and value of the settings screen.
        for (int id = TEXT_MENU_CAMPAIGN; id < TEXTS_PER_LANGUAGE; ++id) {
            add(texts, textOf(id), MENU_HEIGHT);
        }
        // Levels 1 to 7 and the corridor on normal cells, level 8 on small ones; the random
        // maze on either, by its size.
        for (int level = 1; level < LEVEL_COUNT; ++level) {
            add(texts, levelCaption(level), CELL);
        }
        add(texts, levelCaption(LEVEL_COUNT), SMALL_CELL);
        add(texts, textOf(TEXT_CAMPAIGN_CAPTION), CELL);
        add(texts, textOf(TEXT_RANDOM_MAP_CAPTION), CELL);
        add(texts, textOf(TEXT_RANDOM_MAP_CAPTION), SMALL_CELL);
    }
    languageIndex = languageBefore;
    // Banners and marker letters, the same in both languages.
    for (const wchar_t* text : {L"You win!", L"COMPLITE!", L"A", L"C", L"E"}) {
        texts.push_back({text, CELL});
    }
    for (const wchar_t* text : {L"You win!", L"E"}) {
        texts.push_back({text, SMALL_CELL});
    }
    return texts;
}
