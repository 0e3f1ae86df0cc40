// The random-maze mode: a fresh maze of the chosen size each time.
#pragma once

void runRandomMap();
