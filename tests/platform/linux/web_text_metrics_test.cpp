// The browser edition lays its texts out from the measures text_metrics.inc records at build
// time (platform/web/text_layout.cpp); the line widths that gives must be the Linux renderer's
// own, or the two editions' texts would take different room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/font_testing.h"
#include "platform/web/text_layout.h"
#include "play/level.h"
#include "shell/settings.h"
#include "shell/texts.h"
#include "tests/platform/canvas_check.h"
#include "text_metrics.inc"

namespace {

// Every line the game draws: the text table, the level captions, the banners and the markers'
// letters.
std::vector<std::wstring> gameLines() {
    std::vector<std::wstring> lines;
    for (int entry = 0; entry < 2 * TEXTS_PER_LANGUAGE; ++entry) {
        lines.push_back(toWide(TextTable[entry]));
    }
    for (int language : {0, 1}) {
        languageIndex = language;
        for (int level = 1; level <= 8; ++level) {
            lines.push_back(toWide(levelCaption(level)));
        }
    }
    languageIndex = 0;
    for (const wchar_t* line : {L"You win!", L"COMPLITE!", L"A", L"E"}) {
        lines.emplace_back(line);
    }
    return lines;
}

TEST(WebTextMetrics, EveryLineTakesTheRoomTheLinuxRendererGivesIt) {
    const std::vector<std::wstring> lines = gameLines();
    std::vector<int> origins;
    for (const CellMetrics& metrics : CELL_METRICS) {
        const FontFace* font = fontForCell(metrics.cellHeight, KAI);
        ASSERT_NE(font, nullptr) << metrics.cellHeight;
        EXPECT_EQ(fontLineHeight(font), metrics.lineHeight) << metrics.cellHeight;
        for (const std::wstring& line : lines) {
            if (line.empty()) {
                continue;
            }
            const int width = layOutLine(METRIC_CHARACTERS, metrics, line, origins);
            EXPECT_EQ(width, fontRender(font, metrics.cellHeight, line).width)
                << "cell " << metrics.cellHeight << ", line of " << line.size() << " characters";
            EXPECT_EQ(origins.size(), line.size());
        }
    }
}

TEST(WebTextMetrics, ACharacterWithoutMeasureLeavesTheLayoutToTheBrowser) {
    std::vector<int> origins;
    EXPECT_EQ(layOutLine(METRIC_CHARACTERS, CELL_METRICS[0], L"a\u0416", origins), -1);
}

} // namespace
