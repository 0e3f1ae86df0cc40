// The game window on Win32, behind the window primitives of front_end.h.
#pragma once

#include "platform/front_end.h"
#include "platform/window.h"
#include "platform/windows/win32.h"

// The window while it is open, else null.
HWND gameWindow();
