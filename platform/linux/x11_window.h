// What the game asks of X11 directly, beside SDL: the one line when the window or the display
// goes away from outside, no close command, and the desktop's scale from its X resources.
#pragma once

struct SDL_Window;

// Once for the process, just before SDL's X11 driver starts.
void handleXErrors();
// When `window` is an X11 window: watches it for destruction from outside, paints it black
// until the first picture, and removes the close command when `flags` asks. False elsewhere.
bool watchX11Window(SDL_Window* window, int flags);
// Before the watched window is destroyed: its own destruction is no news.
void stopWatchingX11Window();
// The dots per inch that the watched window's screen gives as Xft.dpi (what desktops set for
// their scale), 0 when none or when no X11 window is watched.
float watchedScreenResourceDpi();
