// What the main menu and the settings screen share: the page they start from and the
// selection box they move over their rows 1 to 3.
#pragma once

// Clears the window, writes the title line, and leaves the style of the row texts in force.
void beginMenuScreen();

// The box beside row `row`, `left` its left edge, in the fill colour in force.
void drawMenuBox(int row, int left);
// One pass's W/Up and S/Down handling: each erases the box, moves the row by one within 1..3
// and draws the box again. An arrow is queried only when its letter was not tapped.
void moveMenuBox(int* row, int left);
