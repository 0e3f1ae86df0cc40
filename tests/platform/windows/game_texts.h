// Every text the game draws, in both languages, at every height it draws it at.
#pragma once

#include <string>
#include <vector>

struct DrawnText {
    std::wstring text;
    int height;
};

std::vector<DrawnText> gameTextsAsDrawn();
