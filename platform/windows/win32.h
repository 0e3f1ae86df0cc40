// Windows' own headers, with what the front end needs and nothing that clashes with the
// standard library (min/max macros) or the game's names.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
