// Takes the README's pictures from the real binary under a private Xvfb: the main menu in
// English and in Chinese, a campaign level reached through the corridor with real keys, and a
// random maze. Each picture is cropped to what the window shows around its white, and written
// as a small PNG (a palette where the picture has few colours, halved when still too large).
// Usage: warrens_screenshots [DIR]   (DIR defaults to docs/screenshots)
#include "harness.h"

#include <X11/keysym.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

constexpr Color WALL = rgb(112, 187, 255);
constexpr Color MARKER = rgb(226, 31, 31);
constexpr Color MENU_BLUE = rgb(30, 144, 255);

// White kept around what a picture shows, in window pixels.
constexpr int MARGIN = 8;
// A picture larger than this once encoded is halved.
constexpr std::size_t HALVE_ABOVE = 60 * 1024;

struct Cell {
    int row;
    int column;
};

Rect cellArea(Cell cell, int size = 26) {
    return {cell.column * size, cell.row * size, size, size};
}

int countIf(const Picture& picture, const Rect& area, const std::function<bool(Color)>& test) {
    int found = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            found += test(picture.at(x, y)) ? 1 : 0;
        }
    }
    return found;
}

// The figure stands there: a good part of the cell is in colours no board uses.
bool showsFigure(const Picture& picture, Cell cell, int size = 26) {
    const int figure = countIf(picture, cellArea(cell, size), [](Color c) {
        return c != WHITE && c != WALL && c != MARKER && c != UNSEEN;
    });
    return figure > size * size / 8;
}

bool showsMarker(const Picture& picture, Cell cell, int size = 26) {
    const Rect area = cellArea(cell, size);
    const int red = countIf(picture, area, [](Color c) { return c == MARKER; });
    return picture.at(area.x, area.y) == MARKER &&
           picture.at(area.x + size - 1, area.y + size - 1) == MARKER && red > size * size / 2;
}

bool showsMenu(const Picture& picture, int boxLeft) {
    return picture.all({boxLeft + 1, 71, 19, 19}, MENU_BLUE);
}

bool waitForPicture(const Session& session, const std::function<bool(const Picture&)>& test) {
    return waitUntil([&] { return test(session.grab()); });
}

// The window's picture once it has stayed the same for `quiet`; nothing if it never does.
std::optional<Picture> settled(const Session& session, Millis quiet = Millis(300),
                               Millis timeout = Millis(5000)) {
    Picture last = session.grab();
    auto since = Clock::now();
    const auto end = since + timeout;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(Millis(20));
        Picture now = session.grab();
        if (now.pixels != last.pixels) {
            last = std::move(now);
            since = Clock::now();
        } else if (Clock::now() - since >= quiet) {
            return last;
        }
    }
    return std::nullopt;
}

struct Key {
    unsigned long keysym;
    int rowStep;
    int columnStep;
};
const Key D = {XK_d, 0, 1};
const Key A = {XK_a, 0, -1};
const Key S = {XK_s, 1, 0};

// Taps each key once its previous move shows, so no two taps of a key merge into one; `after`
// names the screen the last move leads to instead of the figure's next cell.
bool walk(Session& session, Cell* at, const std::vector<Key>& keys,
          const std::function<bool(const Picture&)>& after) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Cell next = {at->row + keys[i].rowStep, at->column + keys[i].columnStep};
        session.tap(keys[i].keysym);
        const bool last = i + 1 == keys.size();
        if (!waitForPicture(session, [&](const Picture& p) {
                return last ? after(p) : showsFigure(p, next) && !showsFigure(p, *at);
            })) {
            std::fprintf(stderr, "the move to %d,%d did not show\n", next.row, next.column);
            return false;
        }
        *at = next;
    }
    return true;
}

// The part of the picture that is not white, with MARGIN around it, inside the picture.
Picture cropped(const Picture& picture) {
    int left = picture.width;
    int top = picture.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.pixels[static_cast<std::size_t>(y) * picture.width + x] != WHITE) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return picture;
    }
    left = std::max(0, left - MARGIN);
    top = std::max(0, top - MARGIN);
    right = std::min(picture.width - 1, right + MARGIN);
    bottom = std::min(picture.height - 1, bottom + MARGIN);
    Picture out{picture.x + left, picture.y + top, right - left + 1, bottom - top + 1, {}};
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    for (int y = top; y <= bottom; ++y) {
        const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
        out.pixels.insert(out.pixels.end(), row + left, row + right + 1);
    }
    return out;
}

// Half the size, each pixel the rounded mean of the 2 × 2 it covers (fewer at an odd edge).
Picture halved(const Picture& picture) {
    Picture out{picture.x, picture.y, (picture.width + 1) / 2, (picture.height + 1) / 2, {}};
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sum[3] = {0, 0, 0};
            int count = 0;
            for (int sy = 2 * y; sy < std::min(2 * y + 2, picture.height); ++sy) {
                for (int sx = 2 * x; sx < std::min(2 * x + 2, picture.width); ++sx) {
                    const Color c =
                        picture.pixels[static_cast<std::size_t>(sy) * picture.width + sx];
                    for (int channel = 0; channel < 3; ++channel) {
                        sum[channel] += static_cast<int>(c >> (8 * channel) & 0xFF);
                    }
                    ++count;
                }
            }
            out.pixels.push_back(rgb((sum[0] + count / 2) / count, (sum[1] + count / 2) / count,
                                     (sum[2] + count / 2) / count));
        }
    }
    return out;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift & 0xFF));
    }
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    appendBigEndian(out, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

int paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - up);
    const int pc = std::abs(p - upLeft);
    return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
}

// Each row with the filter whose bytes are smallest as signed values, the usual heuristic;
// `step` is the bytes per pixel. A palette picture keeps filter 0, which suits indexes best.
std::string filtered(const std::vector<std::uint8_t>& rows, int rowBytes, int step, bool adapt) {
    std::string out;
    const int height = static_cast<int>(rows.size()) / rowBytes;
    std::vector<std::uint8_t> candidate(static_cast<std::size_t>(rowBytes));
    std::vector<std::uint8_t> best(static_cast<std::size_t>(rowBytes));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        long bestCost = -1;
        int bestFilter = 0;
        for (int filter = 0; filter < (adapt ? 5 : 1); ++filter) {
            long cost = 0;
            for (int i = 0; i < rowBytes; ++i) {
                const int left = i >= step ? row[i - step] : 0;
                const int up = above ? above[i] : 0;
                const int upLeft = above && i >= step ? above[i - step] : 0;
                const int predicted[5] = {0, left, up, (left + up) / 2, paeth(left, up, upLeft)};
                candidate[i] = static_cast<std::uint8_t>(row[i] - predicted[filter]);
                cost += std::abs(static_cast<int>(static_cast<std::int8_t>(candidate[i])));
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestFilter = filter;
                best.swap(candidate);
            }
        }
        out.push_back(static_cast<char>(bestFilter));
        out.append(best.begin(), best.end());
    }
    return out;
}

// The picture as a PNG file's bytes: indexed when it has at most 256 colours, RGB otherwise;
// empty when zlib fails.
std::string encodePng(const Picture& picture) {
    std::map<Color, int> palette;
    for (Color c : picture.pixels) {
        if (palette.size() > 256) {
            break;
        }
        palette.emplace(c, 0);
    }
    const bool indexed = palette.size() <= 256;
    std::string colours;
    std::vector<std::uint8_t> rows;
    int rowBytes = picture.width * 3;
    if (indexed) {
        int index = 0;
        for (auto& [color, slot] : palette) {
            slot = index++;
            colours.push_back(static_cast<char>(color & 0xFF));
            colours.push_back(static_cast<char>(color >> 8 & 0xFF));
            colours.push_back(static_cast<char>(color >> 16 & 0xFF));
        }
        rowBytes = picture.width;
        for (Color c : picture.pixels) {
            rows.push_back(static_cast<std::uint8_t>(palette[c]));
        }
    } else {
        for (Color c : picture.pixels) {
            rows.push_back(static_cast<std::uint8_t>(c & 0xFF));
            rows.push_back(static_cast<std::uint8_t>(c >> 8 & 0xFF));
            rows.push_back(static_cast<std::uint8_t>(c >> 16 & 0xFF));
        }
    }
    const std::string raw = filtered(rows, rowBytes, indexed ? 1 : 3, !indexed);
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(picture.width));
    appendBigEndian(header, static_cast<std::uint32_t>(picture.height));
    header.push_back(8);                     // bits per sample or index
    header.push_back(indexed ? 3 : 2);       // palette or RGB
    header.append(std::string("\0\0\0", 3)); // deflate, adaptive filters, no interlace
    std::string file = "\x89PNG\r\n\x1a\n";
    appendChunk(file, "IHDR", header);
    if (indexed) {
        appendChunk(file, "PLTE", colours);
    }
    appendChunk(file, "IDAT", packed);
    appendChunk(file, "IEND", "");
    return file;
}

// Crops, halves if the file would be too large, and writes `name` into `dir`.
bool save(const Picture& picture, const std::filesystem::path& dir, const std::string& name) {
    Picture shot = cropped(picture);
    std::string file = encodePng(shot);
    const bool halve = file.size() > HALVE_ABOVE;
    if (halve) {
        shot = halved(shot);
        file = encodePng(shot);
    }
    const auto path = dir / name;
    std::ofstream out(path, std::ios::binary);
    out << file;
    if (file.empty() || !out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s: %d x %d%s, %.1f kB\n", path.c_str(), shot.width, shot.height,
                halve ? " (halved)" : "", static_cast<double>(file.size()) / 1024.0);
    return true;
}

GameOptions withSettings(int language, int mapSize) {
    GameOptions options;
    options.ini = "[Settings]\nlanguage=" + std::to_string(language) +
                  "\nrandom map=" + std::to_string(mapSize) + "\nbgm=0\n";
    return options;
}

// The menu's box column for the language: 500 for Chinese, 1000 for English.
int boxLeft(int language) {
    return language == 0 ? 500 : 1000;
}

std::optional<Picture> menu(int language) {
    Session session(withSettings(language, 0));
    if (session.window == NO_WINDOW || !waitForPicture(session, [&](const Picture& p) {
            return showsMenu(p, boxLeft(language));
        })) {
        return std::nullopt;
    }
    return settled(session);
}

constexpr int SHOWN_LEVEL = 7;
const Cell LEVEL_STARTS[SHOWN_LEVEL] = {{1, 2}, {1, 5}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};

// Level 7 in English, reached through the corridor: levels 1 to 6 are left with F11 on the way.
std::optional<Picture> level() {
    Session session(withSettings(1, 0));
    if (session.window == NO_WINDOW ||
        !waitForPicture(session, [](const Picture& p) { return showsMenu(p, 1000); })) {
        return std::nullopt;
    }
    session.tap(XK_h);
    if (!waitForPicture(session, [](const Picture& p) { return showsFigure(p, {1, 1}); })) {
        return std::nullopt;
    }
    // Rows 1, 3, ..., 15 of the corridor run between columns 1 and 7, joined alternately at
    // column 7 and at column 1; level k's marker is (2k - 1, 4).
    const std::vector<Key> fromOddMarker = {D, D, D, S, S, A, A, A};
    const std::vector<Key> fromEvenMarker = {A, A, A, S, S, D, D, D};
    Cell at = {1, 1};
    std::vector<Key> leg = {D, D, D};
    for (int level = 1; level <= SHOWN_LEVEL; ++level) {
        const Cell marker = {2 * level - 1, 4};
        // A level's board: the figure on its start and no corridor exit at (15, 0); level 7
        // also has its teleport square drawn.
        auto levelShown = [&](const Picture& p) {
            return showsFigure(p, LEVEL_STARTS[level - 1]) && !showsMarker(p, {15, 0}) &&
                   (level != SHOWN_LEVEL || showsMarker(p, {24, 15}));
        };
        if (!walk(session, &at, leg, levelShown)) {
            return std::nullopt;
        }
        if (level == SHOWN_LEVEL) {
            break;
        }
        session.tap(XK_F11);
        if (!waitForPicture(session, [&](const Picture& p) {
                return showsFigure(p, marker) && showsMarker(p, {15, 0});
            })) {
            std::fprintf(stderr, "F11 did not bring the corridor back after level %d\n", level);
            return std::nullopt;
        }
        leg = level % 2 == 1 ? fromOddMarker : fromEvenMarker;
    }
    return settled(session);
}

// A random maze of size index 2: 27 × 27 cells of 26 pixels.
std::optional<Picture> randomMaze() {
    Session session(withSettings(1, 2));
    if (session.window == NO_WINDOW ||
        !waitForPicture(session, [](const Picture& p) { return showsMenu(p, 1000); })) {
        return std::nullopt;
    }
    session.tap(XK_s);
    if (!waitForPicture(session, [](const Picture& p) {
            return p.all({1001, 171, 19, 19}, MENU_BLUE);
        })) {
        return std::nullopt;
    }
    session.tap(XK_h);
    constexpr int LAST = 26;
    constexpr int CELL = 26;
    const Rect bottom = {0, LAST * CELL, (LAST + 1) * CELL, CELL};
    const Rect right = {LAST * CELL, CELL, CELL, LAST * CELL};
    if (!waitForPicture(session, [&](const Picture& p) {
            return p.all(bottom, WALL) && p.all(right, WALL) && showsFigure(p, {1, 1}) &&
                   showsMarker(p, {LAST - 1, LAST - 1});
        })) {
        return std::nullopt;
    }
    return settled(session);
}

struct Shot {
    const char* file;
    std::function<std::optional<Picture>()> take;
};

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : "docs/screenshots";
    const Shot shots[] = {
        {"menu.png", [] { return menu(1); }},
        {"menu-chinese.png", [] { return menu(0); }},
        {"level.png", level},
        {"random-maze.png", randomMaze},
    };
    int failed = 0;
    try {
        std::filesystem::create_directories(dir);
        for (const Shot& shot : shots) {
            const auto picture = shot.take();
            if (!picture) {
                std::fprintf(stderr, "%s: the screen did not show as expected\n", shot.file);
            }
            if (!picture || !save(*picture, dir, shot.file)) {
                ++failed;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
