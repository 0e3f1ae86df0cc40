// The wine prefix in which a test process runs the Windows edition: made fresh on first use in
// a temporary folder by scripts/wine-prefix.sh (which also gives it the Kai face), its wine
// server ended and the folder removed when the process exits. The server's socket directory
// goes into the same folder (TMPDIR), so nothing of wine is left in /tmp.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace e2e {

// WINEPREFIX, TMPDIR and quiet logging for every wine program of this test process; the first
// call makes the prefix, which takes some seconds.
const std::map<std::string, std::optional<std::string>>& wineEnvironment();

// The prefix's C: drive.
std::filesystem::path wineDriveC();

} // namespace e2e
