// The benchmark's figures of one program, and the table that shows them side by side.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Figures {
    std::vector<double> latencies; // ms, one per tap that changed the picture
    int missedTaps = 0;            // taps after which the picture did not change in time
    double firstFrameMs = NAN;
    double mappedMs = NAN; // the window mapped, perhaps still blank
    // The program's own process; under wine, `wine*` are those of wine beside it.
    double idleMenu = NAN; // % of one core
    double idleLevel = NAN;
    double wineIdleMenu = NAN;
    double wineIdleLevel = NAN;
    int idleMenuFrames = 0; // damage events seen while idle
    int idleLevelFrames = 0;
    double peakRssMb = NAN;
    double winePeakRssMb = NAN; // the peaks of wine's processes, summed
    // On Wayland: from the key's arrival at the game to the commit of its new frame, read off
    // libwayland's own log of the game's messages.
    std::vector<double> clientLatencies;
    std::map<std::string, double> idleByProcess; // % of one core, menu and level together
    std::string note;
};

double median(std::vector<double> values);
double worst(const std::vector<double>& values);
// The value to `decimals` places, or "-" where there is none.
std::string number(double value, int decimals);

// A column of the table: what it counts, and the figures it shows.
struct Column {
    const char* name;
    const char* counts;
    const Figures* figures = nullptr; // nullptr: not measured in this run
    bool wineSide = false;            // wine's processes beside the program, not the program's
};
// The game's editions come first: the goals are theirs, so only they are judged against them.
constexpr std::size_t EDITIONS = 3;

void printLegend(const std::vector<Column>& columns);
void printTable(const std::vector<Column>& columns);
// The taps, frames and notes of one program, and under wine each process's idle share.
void printSummary(const char* name, const Figures& f);

} // namespace bench
