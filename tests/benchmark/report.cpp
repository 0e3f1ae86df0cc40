/*
 * Turns measured figures into printed text: a legend, a table with a row per figure and a column
 * per program, and a closing summary. Each table row is a function that picks one value out of
 * Figures; printRow calls it for each column and formats the result through number. NAN stands for
 * "no figure" throughout, from an empty list of latencies or an unmeasured column down to the "-"
 * on the page. A row with a goal indexes the first EDITIONS columns directly, so the table needs
 * at least that many, editions first.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

// Taken by value because sorting reorders the list. With an even count the two middle values are
// averaged: 1, 2, 3, 10 gives middle = 2 and (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double worst(const std::vector<double>& values) {
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

std::string number(double value, int decimals) {
    if (std::isnan(value)) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void printLegend(const std::vector<Column>& columns) {
    std::printf("Columns, and what each counts:\n");
    for (const Column& column : columns) {
        std::printf("  %-10s %s%s\n", column.name, column.counts,
                    column.figures ? "" : " (not measured in this run)");
    }
    std::printf("\n");
}

namespace {

void printRow(const char* label, const std::vector<Column>& columns,
              const std::function<double(const Figures&, bool wineSide)>& figure, int decimals,
              double goal) {
    std::vector<double> values;
    std::printf("%-34s", label);
    for (const Column& column : columns) {
        // A column without figures still adds a NAN, which keeps values[i] in step with columns[i]
        // for the verdicts below.
        values.push_back(column.figures ? figure(*column.figures, column.wineSide) : NAN);
        std::printf(" %10s", number(values.back(), decimals).c_str());
    }
    if (std::isnan(goal)) {
        std::printf("\n");
        return;
    }
    // A goal below 1 needs its decimal: 0.2 would print as "0" without it, while 17 prints whole.
    std::printf("   <= %-6s", number(goal, goal < 1 ? 1 : 0).c_str());
    for (std::size_t edition = 0; edition < EDITIONS; ++edition) {
        // NAN <= goal is false, so without this test an edition that was not measured would be
        // reported as MISSED. The verdict uses the unrounded value: 17.004 against 17 prints as
        // 17.00 and is still MISSED.
        if (!std::isnan(values[edition])) {
            std::printf(" %s %s", columns[edition].name,
                        values[edition] <= goal ? "met" : "MISSED");
        }
    }
    std::printf("\n");
}

// The program's own figure; wine's columns have none.
std::function<double(const Figures&, bool)> own(double (*figure)(const Figures&)) {
    return [figure](const Figures& f, bool wineSide) { return wineSide ? NAN : figure(f); };
}

} // namespace

void printTable(const std::vector<Column>& columns) {
    std::printf("%-34s", "");
    for (const Column& column : columns) {
        std::printf(" %10s", column.name);
    }
    std::printf("   goal\n");
    printRow("key-to-screen median (ms)", columns,
             own([](const Figures& f) { return median(f.latencies); }), 2, 4);
    printRow("key-to-screen worst (ms)", columns,
             own([](const Figures& f) { return worst(f.latencies); }), 2, 17);
    printRow("Wayland game's share, median (ms)", columns,
             own([](const Figures& f) { return median(f.clientLatencies); }), 2, 4);
    printRow("Wayland game's share, worst (ms)", columns,
             own([](const Figures& f) { return worst(f.clientLatencies); }), 2, 17);
    printRow(
        "idle CPU on the menu (%)", columns,
        [](const Figures& f, bool wineSide) { return wineSide ? f.wineIdleMenu : f.idleMenu; }, 3,
        0.2);
    printRow(
        "idle CPU on a level (%)", columns,
        [](const Figures& f, bool wineSide) { return wineSide ? f.wineIdleLevel : f.idleLevel; }, 3,
        0.2);
    printRow("first frame after start (ms)", columns,
             own([](const Figures& f) { return f.firstFrameMs; }), 1, 80);
    printRow(
        "peak resident memory (MB)", columns,
        [](const Figures& f, bool wineSide) { return wineSide ? f.winePeakRssMb : f.peakRssMb; }, 1,
        30);
    // The sum is NAN as soon as either part is, so a program without wine processes shows "-"
    // here. The NAN goal leaves the row without verdicts.
    printRow("peak memory with its prefix (MB)", columns,
             own([](const Figures& f) { return f.peakRssMb + f.winePeakRssMb; }), 1, NAN);
}

// Missed taps are told here because the table's latency rows cannot show them: a tap that changed
// nothing adds no latency.
void printSummary(const char* name, const Figures& f) {
    std::printf("%s: %zu taps changed the picture, %d did not; %d frames while idle on the "
                "menu, %d on the level; window mapped after %s ms.\n",
                name, f.latencies.size(), f.missedTaps, f.idleMenuFrames, f.idleLevelFrames,
                number(f.mappedMs, 1).c_str());
    if (!f.note.empty()) {
        std::printf("%s: %s\n", name, f.note.c_str());
    }
    // A wine peak that is a number serves as the sign that the program ran under wine; otherwise
    // the list by process is left out.
    if (!std::isnan(f.winePeakRssMb)) {
        std::printf("%s: idle CPU by process, menu and level added up:", name);
        for (const auto& [process, share] : f.idleByProcess) {
            std::printf(" %s %s %%;", process.c_str(), number(share, 3).c_str());
        }
        std::printf("\n");
    }
}

} // namespace bench
