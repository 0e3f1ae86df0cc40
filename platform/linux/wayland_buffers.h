// The window's picture on Wayland in buffers of shared memory, attached to SDL's own surface of
// the window: SDL 2.26 has no unaccelerated window surface there, and its accelerated one costs
// several milliseconds per picture, a hundred megabytes and a slow start on a software OpenGL.
#pragma once

#include "platform/canvas.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

// Starts presenting through shared memory; false when the window is no Wayland window or the
// compositor offers no shared memory.
bool waylandBuffersStart(SDL_Window* window);
bool waylandBuffersRunning();
// A buffer of `width` × `height` to draw the next picture into, as a surface over its memory,
// and what of the canvas it does not show yet (all of it for a new buffer, whose memory is
// black). Null when none can be had.
SDL_Surface* waylandBufferToDraw(int width, int height, CanvasRect& missing);
// Shows the buffer last handed out, `shown` of it changed, `drawn` of the canvas now in it.
void waylandBufferShow(const SDL_Rect& shown, const CanvasRect& drawn);
void waylandBuffersStop();
