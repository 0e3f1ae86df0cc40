// How the Linux edition's renderer (FreeType under SDL2_ttf) sizes a face for a cell and places
// a line's characters, from the face's own tables, so that GDI draws a line in the same room.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/windows/win32.h"

// The face's design measures: its em square and its line's ascender and descender (hhea).
struct FaceMeasures {
    int unitsPerEm = 0;
    int ascender = 0;
    int descender = 0;
    int advanceCount = 0;
};

// The measures of the font selected into `dc`; false where its tables cannot be read.
bool readFaceMeasures(HDC dc, FaceMeasures& measures);
// Its advances in design units, by glyph (hmtx); empty where they cannot be read.
std::vector<std::uint16_t> readAdvances(HDC dc, const FaceMeasures& measures);

// The largest em whose line fits `cellHeight`, the line's height and its ascent at `em`, as
// FreeType rounds them.
int emForCell(const FaceMeasures& measures, int cellHeight);
int lineHeightAt(const FaceMeasures& measures, int em);
int ascentAt(const FaceMeasures& measures, int em);

// From design units to 1/64 pixel at `em`, in 1/65536 (FreeType's scale).
long long scaleAt(const FaceMeasures& measures, int em);
long long scaledUnits(long long units, long long scale);

// Each character's step to the next (as ExtTextOutW takes them) for a line whose characters
// advance `advances` in 1/64 pixel: each at the whole pixel its running position falls in.
// Returns the advance of the whole line in pixels.
int placeAdvances(const std::vector<long long>& advances, std::vector<INT>& steps);

// A font sized as the Linux edition sizes its face for a cell: its line's height and where the
// baseline lies below the line's top, where GDI draws the baseline, FreeType's scale, and the
// face's advances in design units by glyph where the line is laid out unhinted (else empty).
// All zero where the face's tables cannot be read, GDI's own sizing then standing.
struct LinuxSizing {
    int lineHeight = 0;
    int ascent = 0;
    int drawnAscent = 0;
    long long scale = 0;
    std::vector<std::uint16_t> advances;
};

// `font`, selected into `dc`, made again at the em the Linux edition picks for `cellHeight`: GDI
// goes by the face's Windows measures and rounds its em otherwise, a pixel larger at some
// heights. Returns the font now selected (and deletes `font` where it made a new one).
HFONT sizeAsOnLinux(HDC dc, HFONT font, int cellHeight, LinuxSizing& sizing);

// Each character's step to the next in the font selected, as the Linux edition places them:
// advancing in 1/64 pixel by the face's own advances where the line is unhinted, by the
// hinted whole-pixel ones (GDI's, as FreeType's are the hinter's) where it is hinted. Returns
// the advance of the whole line in pixels.
int placeLine(HDC dc, const LinuxSizing& sizing, const wchar_t* text, int count,
              std::vector<INT>& steps);
