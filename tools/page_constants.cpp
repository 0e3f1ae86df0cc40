// Build-time tool: the values the browser edition's page shares with the game, taken from the
// game's own headers so that they are written nowhere else. Writes them as a JavaScript module
// for the page's modules, and puts them into the page itself for its inline start, which runs
// before any module: each @NAME@ of the template becomes the value, a string without its quotes.
//   page_constants <constants.js> <index.html template> <index.html>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/front_end.h"
#include "platform/services.h"
#include "platform/web/page_events.h"
#include "play/random_maze.h"
#include "shell/settings.h"
#include "tools/tool_files.h"

namespace {

struct Shared {
    const char* name;
    std::string value;
    bool text;
};

Shared number(const char* name, long long value) {
    return {name, std::to_string(value), false};
}

Shared text(const char* name, const char* value) {
    return {name, value, true};
}

const std::vector<Shared> SHARED = {
    number("KEY_ESC", KEY_ESC),
    number("KEY_LEFT", KEY_LEFT),
    number("KEY_UP", KEY_UP),
    number("KEY_RIGHT", KEY_RIGHT),
    number("KEY_DOWN", KEY_DOWN),
    number("KEY_A", KEY_A),
    number("KEY_D", KEY_D),
    number("KEY_H", KEY_H),
    number("KEY_R", KEY_R),
    number("KEY_S", KEY_S),
    number("KEY_W", KEY_W),
    number("KEY_F11", KEY_F11),
    number("EVENT_NONE", EVENT_NONE),
    number("EVENT_RESIZE", EVENT_RESIZE),
    number("CANVAS_WIDTH", CANVAS_WIDTH),
    number("CANVAS_HEIGHT", CANVAS_HEIGHT),
    number("SMALL_CELL", SMALL_CELL),
    text("SETTINGS_FILE_NAME", SETTINGS_FILE_NAME),
    text("SETTINGS_SECTION", SETTINGS_SECTION),
    text("LANGUAGE_KEY", LANGUAGE_KEY),
    number("LANGUAGE_ENGLISH", LANGUAGE_ENGLISH),
    number("LARGEST_READABLE_FILE", static_cast<long long>(LARGEST_READABLE_FILE)),
};

// The names and texts are the game's own: plain words, nothing a string or the page's markup
// would have to escape.
bool plain(const std::string& value) {
    return value.find_first_of("\"'\\<>&@\n") == std::string::npos;
}

std::string module() {
    std::string out =
        "// The values the page shares with the game, made at build time from the game's "
        "headers\n// (tools/page_constants.cpp).\n";
    for (const Shared& shared : SHARED) {
        const std::string value = shared.text ? '"' + shared.value + '"' : shared.value;
        out += "export const " + std::string(shared.name) + " = " + value + ";\n";
    }
    return out;
}

// Every @NAME@ replaced; false, with the name in `unknown`, for one the game does not share.
bool putValuesInto(std::string& page, std::string& unknown) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t open = page.find('@'); open != std::string::npos; open = page.find('@', at)) {
        const std::size_t close = page.find('@', open + 1);
        if (close == std::string::npos) {
            unknown = page.substr(open, 40);
            return false;
        }
        const std::string name = page.substr(open + 1, close - open - 1);
        const auto found = std::find_if(SHARED.begin(), SHARED.end(),
                                        [&](const Shared& shared) { return name == shared.name; });
        if (found == SHARED.end()) {
            unknown = name;
            return false;
        }
        out += page.substr(at, open - at) + found->value;
        at = close + 1;
    }
    page = out + page.substr(at);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: page_constants <constants.js> <index.html template> <index.html>\n";
        return 2;
    }
    for (const Shared& shared : SHARED) {
        if (!plain(shared.value)) {
            std::cerr << "page_constants: " << shared.name << " holds a character the page would "
                      << "have to escape\n";
            return 1;
        }
    }
    const std::optional<std::string> page = readWholeFile(argv[2]);
    if (!page) {
        return 1;
    }
    std::string filled = *page;
    std::string unknown;
    if (!putValuesInto(filled, unknown)) {
        std::cerr << "page_constants: " << argv[2] << " names what the game does not share: @"
                  << unknown << "\n";
        return 1;
    }
    if (!writeWholeFile(argv[1], module()) || !writeWholeFile(argv[3], filled)) {
        return 1;
    }
    return 0;
}
