// The kit's text through GDI: faces by name as Windows resolves them, rendered unsmoothed
// into a memory bitmap and handed to the canvas as a mask.
#include "platform/font.h"
#include "platform/face_cache.h"
#include "platform/font_testing.h"
#include "platform/front_end.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/helper_thread.h"
#include "platform/utf8.h"
#include "platform/windows/font_layout.h"
#include "platform/windows/text_bitmap.h"
#include "platform/windows/win32.h"
#include "resources/resource.h"

struct FontFace {
    std::wstring face;
    int cellHeight = 0;
    int lineHeight = 0;
    std::string family;
    HFONT font = nullptr;
    LinuxSizing sizing;
};

namespace {

// The Kai face cut down to the game's characters, carried in the program file for a system
// that has no face with the Chinese texts (resources/warrens.rc), and its family's name.
constexpr wchar_t CARRIED_TYPE[] = L"TRUETYPE";
constexpr wchar_t CARRIED_NAME[] = L"KAI";
constexpr std::wstring_view CARRIED_FAMILY = L"AR PL UKai CN";
// Characters of the Chinese texts, from every part of the menus: a face with all of them is
// taken for one that has the texts.
constexpr std::wstring_view CHINESE_SAMPLE = L"走迷宫基础八关随机地图设置语言背景音乐，！×";

// Wider than any text of the game: a longer line is cut off at the right.
constexpr int WIDEST_LINE = 8192;

std::deque<FontFace> fonts;
// Looks the default face up while the rest of the program starts; every other call waits for
// it first, so that GDI's objects here are used by one thread at a time.
std::thread preparation;
// The carried face once added for this process; null until then, or when it cannot be.
HANDLE carried = nullptr;
bool carriedTried = false;
std::vector<std::uint8_t> maskBits;
TextMask lastMask;

std::string utf8Of(const wchar_t* text) {
    std::string out;
    for (; *text != L'\0'; ++text) {
        appendUtf8(out, static_cast<char32_t>(*text));
    }
    return out;
}

void closeFonts() {
    finishHelper(preparation);
    closeTextDrawing();
    if (carried != nullptr) {
        RemoveFontMemResourceEx(carried);
        carried = nullptr;
    }
    carriedTried = false;
    for (FontFace& face : fonts) {
        if (face.font != nullptr) {
            DeleteObject(face.font);
        }
    }
    fonts.clear();
}

void selectFont(const FontFace* font) {
    selectTextFont(font->font);
}

// A font of `face` whose cell is asked to be `height` pixels, selected into the drawing
// context; its real cell height in `lineHeight`.
HFONT createFont(std::wstring_view face, BYTE characterSet, int height, int& lineHeight) {
    LOGFONTW wanted{};
    // A positive height asks GDI for the cell height (ascent and descent, internal leading
    // included): the cell height the kit's callers mean.
    wanted.lfHeight = height;
    wanted.lfWeight = FW_NORMAL;
    wanted.lfCharSet = characterSet;
    wanted.lfOutPrecision = OUT_TT_PRECIS;
    wanted.lfQuality = NONANTIALIASED_QUALITY;
    wanted.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    face.substr(0, LF_FACESIZE - 1).copy(wanted.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&wanted);
    if (font == nullptr) {
        return nullptr;
    }
    selectTextFont(font);
    TEXTMETRICW metrics{};
    lineHeight = GetTextMetricsW(textDrawing(), &metrics) != 0 ? metrics.tmHeight : height;
    return font;
}

// Whether the font selected is `face` itself (or what the system keeps under that name).
bool isFace(std::wstring_view face) {
    wchar_t chosen[LF_FACESIZE] = L"";
    const int length = GetTextFaceW(textDrawing(), LF_FACESIZE, chosen);
    return length > 0 && CompareStringOrdinal(chosen, -1, face.data(),
                                              static_cast<int>(face.size()), TRUE) == CSTR_EQUAL;
}

// The font of `face` for `characterSet` whose cell is the tallest not above `cellHeight`, selected
// into the drawing context: GDI rounds some heights up by a pixel.
HFONT fontOfCell(std::wstring_view face, BYTE characterSet, int cellHeight, int& line) {
    int asked = cellHeight;
    HFONT font = createFont(face, characterSet, asked, line);
    while (font != nullptr && line > cellHeight && asked > 1) {
        deselectTextFont();
        DeleteObject(font);
        font = createFont(face, characterSet, --asked, line);
    }
    return font;
}

// Whether the font selected has a glyph of its own for every character of `text`.
bool hasGlyphs(std::wstring_view text) {
    std::vector<WORD> glyphs(text.size());
    if (GetGlyphIndicesW(textDrawing(), text.data(), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
        return false;
    }
    return std::find(glyphs.begin(), glyphs.end(), WORD(0xFFFF)) == glyphs.end();
}

// Adds the carried face to this process's fonts, once; whether it is there.
bool addCarriedFace() {
    if (!carriedTried) {
        carriedTried = true;
        const std::span<const std::byte> file = findResource(CARRIED_TYPE, CARRIED_NAME);
        DWORD added = 0;
        if (!file.empty()) {
            carried = AddFontMemResourceEx(const_cast<std::byte*>(file.data()),
                                           static_cast<DWORD>(file.size()), nullptr, &added);
        }
        if (carried != nullptr && added == 0) {
            RemoveFontMemResourceEx(carried);
            carried = nullptr;
        }
    }
    return carried != nullptr;
}

// The font of `face` whose cell is the tallest not above `cellHeight`, selected, with its line
// height in `line`; where the system has no face with the Chinese texts, the carried Kai face.
// Null when there is none.
HFONT openFont(std::wstring_view face, int cellHeight, int& line) {
    // Any character set first: GDI then keeps to the face named, or its substitute, where it
    // has one. Where it has not, its choice for any character set may hold no Chinese at all:
    // asked again for the Chinese character set, it picks a face that has the texts, if the
    // system has one.
    HFONT font = nullptr;
    for (BYTE characterSet : {BYTE(DEFAULT_CHARSET), BYTE(GB2312_CHARSET)}) {
        font = fontOfCell(face, characterSet, cellHeight, line);
        if (font == nullptr || isFace(face)) {
            break;
        }
        if (characterSet != GB2312_CHARSET) {
            deselectTextFont();
            DeleteObject(font);
        }
    }
    if ((font == nullptr || !hasGlyphs(CHINESE_SAMPLE)) && addCarriedFace()) {
        int carriedLine = 0;
        HFONT kai = fontOfCell(CARRIED_FAMILY, DEFAULT_CHARSET, cellHeight, carriedLine);
        if (kai != nullptr && isFace(CARRIED_FAMILY)) {
            if (font != nullptr) {
                DeleteObject(font);
            }
            font = kai;
            line = carriedLine;
        } else if (kai != nullptr) {
            deselectTextFont();
            DeleteObject(kai);
        }
    }
    return font;
}

// The face for `face` at `cellHeight`, sized as the Linux edition sizes it.
const FontFace* openFace(int cellHeight, std::wstring_view face) {
    return cachedFace(
        fonts, cellHeight, [face](const FontFace& known) { return known.face == face; },
        [face, cellHeight](FontFace& made) {
            made.face = face;
            int line = 0;
            HFONT font = startTextDrawing() ? openFont(face, cellHeight, line) : nullptr;
            if (font == nullptr) {
                return false;
            }
            font = sizeAsOnLinux(textDrawing(), font, cellHeight, made.sizing);
            made.lineHeight = made.sizing.lineHeight > 0 ? made.sizing.lineHeight : line;
            made.font = font;
            selectFont(&made);
            wchar_t chosen[LF_FACESIZE] = L"";
            GetTextFaceW(textDrawing(), LF_FACESIZE, chosen);
            made.family = utf8Of(chosen);
            return true;
        });
}

} // namespace

void fontPrepareInBackground(std::wstring_view face, void (*alsoThen)()) {
    finishHelper(preparation);
    static const bool closing = std::atexit(closeFonts) == 0;
    (void)closing;
    startHelper(preparation, [face = std::wstring(face), alsoThen] {
        openFace(16, face);
        if (alsoThen != nullptr) {
            alsoThen();
        }
    });
}

const FontFace* fontForCell(int cellHeight, std::wstring_view face) {
    finishHelper(preparation);
    if (cellHeight <= 0) {
        return nullptr;
    }
    return openFace(cellHeight, face);
}

const TextMask& fontRender(const FontFace* font, int cellHeight, std::wstring_view text) {
    finishHelper(preparation);
    lastMask = TextMask{};
    if (font == nullptr || textDrawing() == nullptr) {
        lastMask.width = widthWithoutFace(cellHeight, text);
        return lastMask;
    }
    if (text.empty()) {
        return lastMask;
    }
    selectFont(font);
    const int count = static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFF));
    std::vector<INT> steps;
    const int advance = placeLine(textDrawing(), font->sizing, text.data(), count, steps);
    if (advance <= 0) {
        return lastMask;
    }
    // Glyphs may reach past their advance on either side (the Kai face's do): drawn unclipped
    // with room around the advance, the box is the advance and the ink together, as on Linux.
    // Ink at an edge of that room may have been cut, so then the room grows.
    const int height = std::max<int>(font->lineHeight, 1);
    const int baseline = font->sizing.ascent - font->sizing.drawnAscent;
    int leftRoom = height;
    int rightRoom = height + count;
    int drawnWidth = 0;
    int first = 0;
    int last = 0;
    for (;;) {
        drawnWidth = std::min<int>(leftRoom + advance + rightRoom, WIDEST_LINE);
        if (!textBitmapFor(drawnWidth, height)) {
            lastMask.width = std::min<int>(advance, WIDEST_LINE);
            return lastMask;
        }
        drawTextUnclipped(text.data(), count, steps, leftRoom, baseline, drawnWidth, height);
        first = leftRoom;
        last = std::min<int>(leftRoom + advance, drawnWidth) - 1;
        widenToInk(drawnWidth, height, first, last);
        const bool cutLeft = first == 0 && leftRoom < WIDEST_LINE / 4;
        const bool cutRight = last == drawnWidth - 1 && drawnWidth < WIDEST_LINE;
        if (!cutLeft && !cutRight) {
            break;
        }
        leftRoom *= cutLeft ? 2 : 1;
        rightRoom *= cutRight ? 2 : 1;
    }
    // What lies left of the pen's start moves the text right by as much, as the box starts at
    // the position asked for.
    const int width = last - first + 1;
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (maskBits.size() < size) {
        maskBits.resize(size);
    }
    copyInk(first, width, height, maskBits.data());
    lastMask = TextMask{width, height, width, maskBits.data()};
    return lastMask;
}

std::string fontFamily(const FontFace* font) {
    return font != nullptr ? font->family : std::string{};
}

int fontLineHeight(const FontFace* font) {
    return font != nullptr ? font->lineHeight : 0;
}

bool fontHasGlyph(const FontFace* font, char32_t character) {
    finishHelper(preparation);
    if (font == nullptr || textDrawing() == nullptr || character > 0xFFFF) {
        return false;
    }
    selectFont(font);
    const wchar_t c = static_cast<wchar_t>(character);
    WORD glyph = 0xFFFF;
    return GetGlyphIndicesW(textDrawing(), &c, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) !=
               GDI_ERROR &&
           glyph != 0xFFFF;
}
