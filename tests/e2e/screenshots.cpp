// Takes the README's pictures from the real binary under a private Xvfb: the main menu in
// English and in Chinese, a campaign level reached through the corridor with real keys, and a
// random maze. Each picture is cropped to what the window shows around its white, and written
// as a small PNG (a palette where the picture has few colours, halved when still too large).
// Usage: warrens_screenshots [DIR]   (DIR defaults to docs/screenshots)
#include "board_view.h"
#include "harness.h"
#include "png.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

// White kept around what a picture shows, in window pixels.
constexpr int MARGIN = 8;
// A picture larger than this once encoded is halved.
constexpr std::size_t HALVE_ABOVE = 60 * 1024;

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

// The window opened on the menu, its box beside the first row.
bool openedOnMenu(const Session& session, int language) {
    return session.window != NO_WINDOW && waitForPicture(session, [&](const Picture& p) {
               return showsMenu(p, boxLeft(language));
           });
}

std::optional<Picture> menu(int language) {
    Session session(withSettings(language, 0));
    if (!openedOnMenu(session, language)) {
        return std::nullopt;
    }
    return settled(session);
}

constexpr int SHOWN_LEVEL = 7;
const Cell LEVEL_STARTS[SHOWN_LEVEL] = {{1, 2}, {1, 5}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};

// Level 7 in English, reached through the corridor: levels 1 to 6 are left with F11 on the way.
std::optional<Picture> level() {
    Session session(withSettings(1, 0));
    if (!openedOnMenu(session, 1)) {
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
        if (const std::string failed = walk(session, &at, leg, levelShown); !failed.empty()) {
            std::fprintf(stderr, "%s\n", failed.c_str());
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

// A random maze of size index 2.
std::optional<Picture> randomMaze() {
    Session session(withSettings(1, 2));
    if (!openedOnMenu(session, 1)) {
        return std::nullopt;
    }
    session.tap(XK_s);
    if (!waitForBox(session, 1000, 2)) {
        return std::nullopt;
    }
    session.tap(XK_h);
    const MazeSize maze = mazeSize(2);
    const int last = maze.side + 1;
    const int cell = maze.cellPixels;
    const Rect bottom = {0, last * cell, (last + 1) * cell, cell};
    const Rect right = {last * cell, cell, cell, last * cell};
    if (!waitForPicture(session, [&](const Picture& p) {
            return p.all(bottom, WALL) && p.all(right, WALL) && showsFigure(p, {1, 1}) &&
                   showsMarker(p, {last - 1, last - 1});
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
