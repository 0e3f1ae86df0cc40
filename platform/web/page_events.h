// What the page's queue of events (site/events.js) answers besides a game key code; the page
// has the same values from the build (tools/page_constants.cpp).
#pragma once

// Nothing is queued.
constexpr int EVENT_NONE = 0;
// The room for the picture changed: the viewport's size or density.
constexpr int EVENT_RESIZE = -1;
