// The wine prefix in which a test process runs the Windows edition: made fresh on first use in
// a temporary folder by scripts/wine-prefix.sh (which also gives it the Kai face), its wine
// server ended and the folder removed when the process exits. The server's socket directory
// goes into the same folder (TMPDIR), so nothing of wine is left in /tmp.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace e2e {

// WINEPREFIX, TMPDIR and quiet logging for every wine program of this test process; the first
// call makes the prefix, which takes some seconds.
const std::map<std::string, std::optional<std::string>>& wineEnvironment();

// The same for a second prefix, made on first use, whose system has no face with the Chinese
// texts at all (scripts/wine-prefix.sh create-without-chinese).
const std::map<std::string, std::optional<std::string>>& wineEnvironmentWithoutChinese();

// Sets the screen's density the prefix's programs are told from their next start on (the
// LogPixels that Windows' display settings write); true when it was set.
bool setWineDensity(int dpi);

// Runs `argv` (a Windows program and its arguments) under wine in the prefix, without a
// display, and waits for it; true when it succeeded.
bool runUnderWine(const std::vector<std::string>& argv);

// The prefix's C: drive.
std::filesystem::path wineDriveC();

// Starts the prefix's wine server to stay up until the prefix is removed, as Windows itself is
// up before a program starts; true when it runs.
bool keepWineServerUp();

// The processes of the prefix: the wine server and every program and service wine runs in it.
std::vector<int> wineProcesses();
// The wine server's process, or -1.
int wineServerProcess();

// The window's Motif hints as wine sets them from the window's styles (_MOTIF_WM_HINTS: flags,
// functions, decorations, input mode, status), or nothing when it has none.
std::optional<std::vector<unsigned long>> motifHints(Display* display, unsigned long window);

} // namespace e2e
