// The test program runs the Linux edition, the program this build makes (or the one it was told).
#include "harness.h"

const e2e::Edition e2e::EDITION = {WARRENS_LINUX_PROGRAM, false};
