// Build-time tool: turns the letter grid of the player figure into a 24-bit uncompressed BMP.
// Usage: make_figure <grid.txt> <out.bmp>
#include <array>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_files.h"

namespace {

using Rgb = std::array<int, 3>;

// The result is false in every case, so a caller can report and give up in one statement, `return
// fail(...)`.
bool fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": " << what << '\n';
    return false;
}

// Palette lines are "letter red green blue [name]"; grid rows are single words of letters.
bool readGrid(const std::string& path, std::map<char, Rgb>& palette,
              std::vector<std::string>& rows) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) {
        return false;
    }
    std::istringstream in(*text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string where = path + ":" + std::to_string(number);
        std::istringstream words(line);
        std::string first;
        // Blank lines and lines whose first word starts with '#' are skipped but still counted, so
        // reported line numbers match the file. A grid row therefore cannot begin with '#'.
        if (!(words >> first) || first[0] == '#') {
            continue;
        }
        // The word count decides the kind of line: one word is a grid row, two or more must be a
        // palette entry.
        std::string second;
        if (!(words >> second)) {
            rows.push_back(first);
            continue;
        }
        // Parsed afresh from the whole line, since `words` has already consumed its first two
        // words. Whatever follows the blue value is left unread.
        std::istringstream entry(line);
        std::string letter;
        Rgb rgb{};
        if (!(entry >> letter >> rgb[0] >> rgb[1] >> rgb[2]) || letter.size() != 1 ||
            !rows.empty()) {
            return fail(where, "expected a palette entry before the grid: letter red green blue");
        }
        for (int value : rgb) {
            if (value < 0 || value > 255) {
                return fail(where, "colour values run from 0 to 255");
            }
        }
        // A letter defined twice keeps its last colour.
        palette[letter[0]] = rgb;
    }
    if (rows.empty()) {
        return fail(path, "holds no grid");
    }
    // encodeBmp relies on these checks: it takes the width from the first row alone and looks
    // letters up with `at`, which throws for a missing one.
    for (const std::string& row : rows) {
        if (row.size() != rows[0].size()) {
            return fail(path, "grid rows differ in length");
        }
        for (char letter : row) {
            if (palette.count(letter) == 0) {
                return fail(path, std::string("letter '") + letter + "' is not in the palette");
            }
        }
    }
    return true;
}

// Low byte first, as BMP stores its numbers: 2835 is 0x0B13 and goes out as 13 0B.
void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// BITMAPFILEHEADER + BITMAPINFOHEADER, BI_RGB, rows bottom-up in BGR padded to 4 bytes.
std::vector<std::uint8_t> encodeBmp(const std::map<char, Rgb>& palette,
                                    const std::vector<std::string>& rows) {
    const std::uint32_t width = static_cast<std::uint32_t>(rows[0].size());
    const std::uint32_t height = static_cast<std::uint32_t>(rows.size());
    // Rounds a row's bytes up to a multiple of 4: a width of 26 needs 78 bytes, and (78 + 3) / 4 *
    // 4 gives 80.
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t headers = 14 + 40;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, headers + stride * height);
    put32(out, 0);
    put32(out, headers);
    put32(out, 40);
    put32(out, width);
    // A positive height declares the rows bottom-up, so it must agree with the reversed loop
    // below.
    put32(out, height);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, stride * height);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        for (char letter : *row) {
            const Rgb& rgb = palette.at(letter);
            out.push_back(static_cast<std::uint8_t>(rgb[2]));
            out.push_back(static_cast<std::uint8_t>(rgb[1]));
            out.push_back(static_cast<std::uint8_t>(rgb[0]));
        }
        // Zero bytes fill the row up to the stride, two of them at a width of 26.
        out.resize(out.size() + (stride - width * 3), 0);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_figure <grid.txt> <out.bmp>\n";
        return 2;
    }
    std::map<char, Rgb> palette;
    std::vector<std::string> rows;
    if (!readGrid(argv[1], palette, rows)) {
        return 1;
    }
    const std::vector<std::uint8_t> bmp = encodeBmp(palette, rows);
    // The length is passed explicitly because the picture contains zero bytes, which would end a
    // plain C string early.
    return writeWholeFile(argv[2], {reinterpret_cast<const char*>(bmp.data()), bmp.size()}) ? 0 : 1;
}
