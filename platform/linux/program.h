// The program itself, as its messages name it, and how it ends when it cannot go on.
#pragma once

#include <string>

// The program file's name without directory and extension.
std::string programName();
// The same for the program file at `path`: its last extension goes, unless the name is nothing
// else, and so does the " (deleted)" that the system adds to a file removed since the start.
std::string programNameOf(std::string path);
// Ends the program with one line on stderr, "<program>: <why>", and exit status 1.
[[noreturn]] void endProgram(const std::string& why);
// The environment variable's value; null when it is unset or empty.
const char* environment(const char* name);
