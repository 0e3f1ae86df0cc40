// The test program runs the Windows edition's program under wine.
#include "harness.h"

const e2e::Edition e2e::EDITION = {WARRENS_WINDOWS_PROGRAM, true};
