// Build-time tool: the Kai face as the Linux edition's renderer (SDL2_ttf on FreeType, see
// platform/linux/font.cpp) measures it at the game's cell heights: the point size chosen for
// each cell, its ascent and line height, and for every character the game draws its advance
// (in 1/64 pixel) and where its ink starts and how wide it is. The browser edition lays its
// lines out by them (platform/web/text_layout.cpp), so that they take exactly the room they
// take on the desktop; the browser's own measures round differently. Before writing anything
// the tool lays every text of texts.cpp out that way and holds it against SDL2_ttf's own
// width, so a renderer that lays lines out otherwise stops the build.
// Usage: text_metrics <face file> <texts.cpp> <out.inc> <cell height>...
#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/font_fit.h"
#include "platform/utf8.h"
#include "platform/web/text_layout.h"
#include "tools/tool_files.h"

namespace {

// The string literals of the file, as UTF-8.
std::vector<std::string> literalsOf(const std::string& source) {
    std::vector<std::string> literals;
    for (std::size_t open = source.find('"'); open != std::string::npos;) {
        const std::size_t close = source.find('"', open + 1);
        if (close == std::string::npos) {
            break;
        }
        literals.push_back(source.substr(open + 1, close - open - 1));
        open = source.find('"', close + 1);
    }
    return literals;
}

// A character's measure as the renderer has it: the advance its line layout uses and the ink
// of its monochrome bitmap.
bool measure(TTF_Font* font, FT_Face face, FT_Int32 loadFlags, char32_t c, GlyphMeasure& out) {
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    FT_Fixed advance = 0;
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    int wholeAdvance = 0;
    if (glyph == 0 || FT_Get_Advance(face, glyph, loadFlags, &advance) != 0 ||
        TTF_GlyphMetrics32(font, c, &minX, &maxX, &minY, &maxY, &wholeAdvance) != 0) {
        return false;
    }
    // 16.16 to 26.6, rounded, as the shaper hands the advances on.
    out.advance = static_cast<std::int16_t>((advance + (1 << 9)) >> 10);
    out.left = static_cast<std::int8_t>(minX);
    out.width = static_cast<std::uint8_t>(maxX - minX);
    return true;
}

// The characters measured: printable ASCII, and every one the texts hold.
std::set<char32_t> charactersOf(const std::vector<std::string>& texts) {
    std::set<char32_t> characters;
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        characters.insert(c);
    }
    for (const std::string& text : texts) {
        for (char32_t c : decodeUtf8(text)) {
            characters.insert(c);
        }
    }
    return characters;
}

// Measures every character at `cell` into `out` (its glyph table) and `cells` (its row of the
// cell table), then lays each text out as the page will: how many come out at another width
// than the renderer gives them, or -1 when the face cannot be measured at that cell.
int measureCell(const char* facePath, FT_Face face, int cell, const std::set<char32_t>& characters,
                const std::vector<std::string>& texts, std::string& out, std::string& cells) {
    TTF_Font* font = TTF_OpenFont(facePath, cell);
    if (font == nullptr) {
        std::cerr << facePath << ": " << TTF_GetError() << '\n';
        return -1;
    }
    const bool hinted = cell < UNHINTED_FROM;
    if (!hinted) {
        TTF_SetFontHinting(font, TTF_HINTING_NONE);
    }
    std::vector<GlyphMeasure> glyphs(characters.size());
    CellMetrics metrics{};
    metrics.cellHeight = cell;
    metrics.glyphs = glyphs.data();
    metrics.points = fitPointSize(font, cell);
    TTF_SetFontSize(font, metrics.points);
    metrics.ascent = TTF_FontAscent(font);
    metrics.lineHeight = TTF_FontHeight(font);
    FT_Set_Char_Size(face, 0, metrics.points * 64, 0, 0);
    const FT_Int32 loadFlags =
        FT_LOAD_DEFAULT | (hinted ? FT_LOAD_TARGET_NORMAL : FT_LOAD_NO_HINTING);
    const std::string name = "GLYPHS_" + std::to_string(cell);
    cells += "    {" + std::to_string(cell) + ", " + std::to_string(metrics.points) + ", " +
             std::to_string(metrics.ascent) + ", " + std::to_string(metrics.lineHeight) + ", " +
             name + "},\n";
    out += "constexpr GlyphMeasure " + name + "[] = {";
    std::size_t index = 0;
    for (char32_t c : characters) {
        GlyphMeasure& glyph = glyphs[index++];
        if (!measure(font, face, loadFlags, c, glyph)) {
            std::cerr << facePath << ": no glyph for U+" << std::hex << static_cast<unsigned>(c)
                      << '\n';
            TTF_CloseFont(font);
            return -1;
        }
        out += "{" + std::to_string(glyph.advance) + "," + std::to_string(glyph.left) + "," +
               std::to_string(glyph.width) + "},";
    }
    out += "};\n";
    const std::vector<char32_t> measured(characters.begin(), characters.end());
    int mismatches = 0;
    for (const std::string& text : texts) {
        std::u32string characters32 = decodeUtf8(text);
        std::wstring wide(characters32.begin(), characters32.end());
        std::vector<int> xs;
        int sdlWidth = 0;
        if (wide.empty() || TTF_SizeUTF8(font, text.c_str(), &sdlWidth, nullptr) != 0) {
            continue;
        }
        const int width = layOutLine(measured, metrics, wide, xs);
        if (width != sdlWidth) {
            std::cerr << "cell " << cell << ": \"" << text << "\" is " << sdlWidth
                      << " pixels wide, laid out " << width << '\n';
            ++mismatches;
        }
    }
    TTF_CloseFont(font);
    return mismatches;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: text_metrics <face file> <texts.cpp> <out.inc> <cell height>...\n";
        return 2;
    }
    const std::optional<std::string> source = readWholeFile(argv[2]);
    if (!source) {
        return 1;
    }
    const std::vector<std::string> texts = literalsOf(*source);
    const std::set<char32_t> characters = charactersOf(texts);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (TTF_Init() != 0 || FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::cerr << "text_metrics: cannot open " << argv[1] << '\n';
        return 1;
    }
    std::string out = "// Made by tools/text_metrics.cpp from the Kai face; do not edit.\n";
    out += "constexpr char32_t METRIC_CHARACTERS[] = {";
    for (char32_t c : characters) {
        out += std::to_string(c) + ",";
    }
    out += "};\n";
    std::string cells = "constexpr CellMetrics CELL_METRICS[] = {\n";
    int mismatches = 0;
    for (int i = 4; i < argc; ++i) {
        const int found =
            measureCell(argv[1], face, std::stoi(argv[i]), characters, texts, out, cells);
        if (found < 0) {
            return 1;
        }
        mismatches += found;
    }
    out += cells + "};\n";
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    TTF_Quit();
    if (mismatches > 0) {
        std::cerr << "text_metrics: the line layout is not the renderer's\n";
        return 1;
    }
    return writeWholeFile(argv[3], out) ? 0 : 1;
}
