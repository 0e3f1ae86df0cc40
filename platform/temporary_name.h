// The name of a temporary file beside the settings file, the same on every system: the file's
// name with a head and a tail of the front end's ("." + name + "." on Linux, "~" + name + "."
// on Windows), around a random nonce and a check of that nonce with the bytes the file is
// made to hold, both in hexadecimal. A leftover thereby proves itself by its bytes alone, on a
// file system whose inode numbers or volume serials are not stable or are zero; a file the
// player named alike, or one cut short part way (that is not empty), does not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "<nonce>-<check>.tmp".
std::string temporarySuffix(std::uint64_t nonce, std::string_view contents);
// Whether `suffix` has the shape of one, before anything is asked of the disk.
bool looksLikeTemporarySuffix(std::string_view suffix);
// Whether a file named with `suffix` holds what it was named for, or nothing (what a kill
// leaves between its creation and its first byte).
bool temporaryHolds(std::string_view suffix, std::string_view contents);
