// The choice of SDL's video driver from the environment, the one line that ends a start without
// any, and the program's name in it: each rule with cases on both sides of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/program.h"
#include "platform/linux/video_driver.h"

namespace {

// Only the last dot counts, so "my.warrens.bin" keeps "my.warrens", and the mark counts only with
// its leading space, so "warrens(deleted)" stays whole.
TEST(ProgramName, DropsTheDirectoryTheLastExtensionAndTheMarkOfARemovedFile) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/usr/games/warrens", "warrens"},
        {"/opt/w/warrens.bin", "warrens"},
        {"/opt/w/my.warrens.bin", "my.warrens"},
        {"/opt/w/.warrens", ".warrens"}, // nothing but an extension: kept
        {"/opt/w/.warrens.bin", ".warrens"},
        {"warrens", "warrens"},
        {"/opt/w/warrens (deleted)", "warrens"},
        {"/opt/w/warrens.bin (deleted)", "warrens"},
        {"/opt/w/warrens(deleted)", "warrens(deleted)"},
        {" (deleted)", " (deleted)"}, // nothing left without it: kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(programNameOf(c.path), c.name) << c.path;
    }
}

using Environment = std::map<std::string, std::optional<std::string>>;

// Starts by unsetting the three variables, so a case sees only what it lists: the ":5" of "DISPLAY
// alone" is gone when "WAYLAND_DISPLAY alone" runs.
void setEnvironment(const Environment& changes) {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        unsetenv(name);
    }
    for (const auto& [name, value] : changes) {
        // No value leaves the variable unset, while an empty string is set as empty; the cases and
        // the restoring both depend on that difference.
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        }
    }
}

// Puts the three variables back when the scope ends, so it must be declared before the first
// setEnvironment call of a test.
struct EnvironmentKept {
    std::map<std::string, std::optional<std::string>> before;
    EnvironmentKept() {
        for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            // Copied into a string because the pointer from getenv may not outlive a later setenv
            // or unsetenv.
            before[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    ~EnvironmentKept() { setEnvironment(before); }
};

TEST(VideoDrivers, ThoseNamedElseThoseADisplayIsThereForX11First) {
    EnvironmentKept kept;
    const struct {
        const char* what;
        Environment environment;
        std::vector<std::string> drivers;
    } cases[] = {
        {"DISPLAY alone", {{"DISPLAY", ":5"}}, {"x11"}},
        {"WAYLAND_DISPLAY alone", {{"WAYLAND_DISPLAY", "wayland-5"}}, {"wayland"}},
        {"both", {{"DISPLAY", ":5"}, {"WAYLAND_DISPLAY", "wayland-5"}}, {"x11", "wayland"}},
        {"an empty WAYLAND_DISPLAY counts as none",
         {{"DISPLAY", ":5"}, {"WAYLAND_DISPLAY", ""}},
         {"x11"}},
        {"an empty SDL_VIDEODRIVER counts as none",
         {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ":5"}},
         {"x11"}},
        {"SDL_VIDEODRIVER over the displays",
         {{"SDL_VIDEODRIVER", "wayland"}, {"DISPLAY", ":5"}},
         {"wayland"}},
        {"a list, spaces and unknown names dropped, in any case",
         {{"SDL_VIDEODRIVER", " bogus, X11 ,,dummy"}},
         {"X11", "dummy"}},
    };
    for (const auto& c : cases) {
        setEnvironment(c.environment);
        // The order is compared too: with both displays set, x11 must come before wayland. Names
        // keep the case they were given in, hence "X11".
        EXPECT_EQ(videoDrivers(), c.drivers) << c.what;
    }
}

TEST(VideoDriversDeathTest, NoneToTryEndsWithOneLineSayingWhy) {
    // This style runs the test program afresh for each death test, repeating the test body up to
    // the statement that should exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EnvironmentKept kept;
    const struct {
        const char* what;
        Environment environment;
        // A regular expression, so literal parentheses are escaped. A closing $ demands that
        // nothing follows the line; the last case has none, as its list of drivers may go on after
        // x11.
        const char* says;
    } cases[] = {
        {"no display", {}, "no display \\(neither DISPLAY nor WAYLAND_DISPLAY is set\\)\n$"},
        {"empty displays",
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
         "no display \\(neither DISPLAY nor WAYLAND_DISPLAY is set\\)\n$"},
        {"only unknown names",
         {{"SDL_VIDEODRIVER", "bogus, ,"}, {"DISPLAY", ":5"}},
         "SDL_VIDEODRIVER=bogus, , names no video driver there is \\(there are: [^\n]*x11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setEnvironment(c.environment);
        // The leading ^ lets nothing be printed before the message, and [^\n]* accepts whatever
        // program name precedes the colon on that same line.
        EXPECT_EXIT(videoDrivers(), testing::ExitedWithCode(1),
                    std::string("^[^\n]*: cannot open the game window: ") + c.says);
    }
}

} // namespace
