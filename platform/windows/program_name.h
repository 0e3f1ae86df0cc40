// The program file's name, as the window's title and messages show it.
#pragma once

#include <string>

// The program file's name without folder and extension, e.g. "warrens".
std::wstring programName();
