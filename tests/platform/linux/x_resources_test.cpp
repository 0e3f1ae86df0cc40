// Reading the desktop's dots per inch from the X resources as xrdb leaves them.
#include <gtest/gtest.h>

#include "platform/linux/x_resources.h"

namespace {

TEST(XResources, XftDpiIsReadFromItsOwnLineAndNothingElse) {
    const struct {
        const char* resources;
        float dpi;
    } cases[] = {
        {"", 0},
        {"Xft.dpi:\t192\n", 192},
        {"Xcursor.size:\t48\nXft.dpi:\t144.5\nXft.hinting:\t1\n", 144.5f},
        {"Xft.dpi:192", 192},                   // no blank, no line end
        {"  Xft.dpi :\t 120 \n", 120},          // blanks around
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192}, // the last one counts
        {"Xft.dpiScale:\t192\n", 0},
        {"*Xft.dpi:\t192\n", 0},
        {"Xft.dpi:\tlarge\n", 0},
        {"Xft.dpi:\t192dpi\n", 0},
        {"Xft.dpi:\t-192\n", 0},
        {"Xft.dpi:\n", 0},
        {"Xft.dpi:\t0.5\n", 0.5f}, // below 1 still counts
        {"Xft.dpi:\tinf\n", 0},
        {"Xft.dpi:\t192\nXft.dpi:\tlarge\n", 0}, // the last one counts, even unreadable
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xftDpiOf(c.resources), c.dpi) << c.resources;
    }
}

} // namespace
