// Build-time tool: the Kai face's metrics as the Linux edition's renderer (SDL2_ttf, see
// platform/linux/font.cpp) has them at the game's cell heights: the point size chosen for each
// cell, its ascent and line height, and the whole-pixel advance of every character the game
// draws. The browser edition lays its text out by them, so that its lines take exactly the
// room they take on the desktop; the browser's own measures round differently.
// Usage: text_metrics <face file> <texts.cpp> <out.inc> <cell height>...
#include <SDL_ttf.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// As platform/linux/font.cpp: text this high is drawn unhinted there.
constexpr int UNHINTED_FROM = 30;

// As platform/linux/font.cpp's fitPointSize: the largest point size whose line height does
// not pass the cell.
int fitPointSize(TTF_Font* font, int cellHeight) {
    auto heightAt = [font](int points) {
        return TTF_SetFontSize(font, points) == 0 ? TTF_FontHeight(font) : 1 << 20;
    };
    int limit = 4 * cellHeight + 8;
    int points = std::max(1, cellHeight * 11 / 13);
    while (points > 1 && heightAt(points) > cellHeight) {
        --points;
    }
    while (points < limit && heightAt(points + 1) <= cellHeight) {
        ++points;
    }
    return points;
}

// Printable ASCII and every other character of the file (the texts' literals).
std::set<char32_t> charactersOf(const std::string& source) {
    std::set<char32_t> characters;
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        characters.insert(c);
    }
    for (std::size_t at = 0; at < source.size();) {
        const auto lead = static_cast<unsigned char>(source[at]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length && at + i < source.size(); ++i) {
            c = c << 6 | (static_cast<unsigned char>(source[at + i]) & 0x3F);
        }
        if (length > 1) {
            characters.insert(c);
        }
        at += length;
    }
    return characters;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: text_metrics <face file> <texts.cpp> <out.inc> <cell height>...\n";
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::set<char32_t> characters = charactersOf(source);
    if (TTF_Init() != 0) {
        std::cerr << "text_metrics: " << TTF_GetError() << '\n';
        return 1;
    }
    std::string out = "// Made by resources/text_metrics.cpp from the Kai face; do not edit.\n";
    out += "constexpr char32_t METRIC_CHARACTERS[] = {";
    for (char32_t c : characters) {
        out += std::to_string(c) + ",";
    }
    out += "};\nstruct CellMetrics {\n    int cellHeight;\n    int points;\n    int ascent;\n"
           "    int lineHeight;\n    unsigned char advances[std::size(METRIC_CHARACTERS)];\n};\n";
    out += "constexpr CellMetrics CELL_METRICS[] = {\n";
    for (int i = 4; i < argc; ++i) {
        const int cell = std::stoi(argv[i]);
        TTF_Font* font = TTF_OpenFont(argv[1], cell);
        if (font == nullptr) {
            std::cerr << argv[1] << ": " << TTF_GetError() << '\n';
            return 1;
        }
        if (cell >= UNHINTED_FROM) {
            TTF_SetFontHinting(font, TTF_HINTING_NONE);
        }
        const int points = fitPointSize(font, cell);
        TTF_SetFontSize(font, points);
        out += "    {" + std::to_string(cell) + ", " + std::to_string(points) + ", " +
               std::to_string(TTF_FontAscent(font)) + ", " + std::to_string(TTF_FontHeight(font)) +
               ", {";
        for (char32_t c : characters) {
            int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
            if (TTF_GlyphMetrics32(font, c, &minX, &maxX, &minY, &maxY, &advance) != 0 ||
                advance < 0 || advance > 255) {
                std::cerr << argv[1] << ": no advance for U+" << std::hex
                          << static_cast<unsigned>(c) << '\n';
                return 1;
            }
            out += std::to_string(advance) + ",";
        }
        out += "}},\n";
        TTF_CloseFont(font);
    }
    out += "};\n";
    TTF_Quit();
    std::ofstream file(argv[3], std::ios::binary);
    file << out;
    if (!file) {
        std::cerr << argv[3] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
