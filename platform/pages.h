// Memory made ready at one go: what the desktop front ends do for the picture and the window's
// surface, so that the first screen does not pay a fault a page. The browser gives the program
// its memory as it is, and has no such call.
#pragma once

#include <cstddef>

// Makes the pages of [start, start + length) present and writable at one go, instead of one
// fault at a time as the first writes reach them; the contents stay as they are. Where the
// system cannot, nothing happens.
void preparePages(void* start, std::size_t length);
