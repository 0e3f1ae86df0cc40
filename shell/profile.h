// A reader and writer of initialisation files ("[section]" lines and "key=value" lines) that
// reads them the way players' files have always been read, and changes only the one line it
// writes.
#pragma once

#include <string>
#include <string_view>

// The key's value as a leading decimal integer, or `fallback` when the file, the section, the
// key or a number is missing. Section and key names match without regard to case.
int readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int fallback);

// Sets the key's value, adding the section or the key when missing; every other byte of the
// file stays as it was. The file is replaced atomically, so it is never left half written.
// Returns false, with the file untouched, when it cannot be written.
bool writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);
