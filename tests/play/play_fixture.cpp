/*
 * Puts the game's shared globals into a known state and turns the scripted platform's call log and
 * canvas into values a test can compare. resetPlay comes first in a test: markerCalls and
 * cellIsAll work from the cellSize it sets, and the log readers take the log as it stands when
 * they are called. They match on the exact text of the logged calls.
 */
#include "tests/play/play_fixture.h"

#include <algorithm>

#include "shell/player_sprite.h"
#include "shell/settings.h"
#include "tests/support/scripted_platform.h"

void resetPlay(int size) {
    resetScriptedPlatform();
    languageIndex = 1;
    cellSize = size;
    playerSprite = IMAGE{size, size, std::vector<Color>(size * size, SPRITE_COLOR)};
}

std::vector<std::string> kitLogFrom(std::size_t first) {
    const std::vector<std::string>& log = kitLog();
    // Clamped so that a start past the end gives an empty list instead of an iterator beyond the
    // log.
    first = std::min(first, log.size());
    return {log.begin() + static_cast<long>(first), log.end()};
}

std::size_t findCall(const std::string& call, std::size_t from) {
    const std::vector<std::string>& log = kitLog();
    for (std::size_t i = from; i < log.size(); ++i) {
        if (log[i] == call) {
            return i;
        }
    }
    return log.size();
}

int countCalls(const std::string& prefix) {
    return static_cast<int>(std::count_if(kitLog().begin(), kitLog().end(),
                                          [&](auto& call) { return call.starts_with(prefix); }));
}

std::vector<std::string> topLineTexts() {
    const std::string prefix = "drawText(0,0,";
    std::vector<std::string> texts;
    for (const std::string& call : kitLog()) {
        if (call.starts_with(prefix)) {
            // The extra 1 drops the closing parenthesis: "drawText(0,0,abc)" has 17 characters and
            // the prefix 13, which leaves the 3 of the text.
            texts.push_back(call.substr(prefix.size(), call.size() - prefix.size() - 1));
        }
    }
    return texts;
}

std::vector<std::string> markerCalls(GridPos cell, const std::string& letter) {
    int left = cell.column * cellSize;
    int top = cell.row * cellSize;
    std::string size = std::to_string(cellSize);
    // Rectangles name their last pixel, hence the - 1: row 1, column 2 at 26 pixels runs from
    // 52,26 to 77,51.
    return {
        "setFillColor(1F1FE2)",
        "setLineColor(1F1FE2)",
        "fillRect(" + std::to_string(left) + "," + std::to_string(top) + "," +
            std::to_string(left + cellSize - 1) + "," + std::to_string(top + cellSize - 1) + ")",
        "setTextBackColor(1F1FE2)",
        "setTextStyle(" + size + ",0,楷体)",
        "setTextColor(FFFFFF)",
        "drawText(" + std::to_string(left + 5) + "," + std::to_string(top) + "," + letter + ")",
    };
}

bool cellIsAll(GridPos cell, Color color) {
    for (int y = cell.row * cellSize; y < (cell.row + 1) * cellSize; ++y) {
        for (int x = cell.column * cellSize; x < (cell.column + 1) * cellSize; ++x) {
            if (canvasPixel(x, y) != color) {
                return false;
            }
        }
    }
    return true;
}
