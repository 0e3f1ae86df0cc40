/*
 * Estimates a point size from the cell height, then steps down or up until the line height just
 * fits.
 */
#include "platform/linux/font_fit.h"

#include <algorithm>

int fitPointSize(TTF_Font* font, int cellHeight) {
    auto heightAt = [font](int points) {
        return TTF_SetFontSize(font, points) == 0 ? TTF_FontHeight(font) : 1 << 20;
    };
    int limit = 4 * cellHeight + 8;
    int points = std::max(1, cellHeight * 11 / 13);
    while (points > 1 && heightAt(points) > cellHeight) {
        --points;
    }
    // Trying points + 1 can leave the font set one size above the result.
    while (points < limit && heightAt(points + 1) <= cellHeight) {
        ++points;
    }
    return points;
}
