#include "platform/font.h"
#include "platform/face_cache.h"
#include "platform/font_testing.h"
#include "platform/front_end.h"

#include "platform/utf8.h"

#include <SDL_ttf.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/helper_thread.h"
#include "platform/linux/font_fit.h"
#include "platform/linux/font_preparation.h"

struct FontFace {
    const struct FontSource* source = nullptr;
    int cellHeight = 0;
    int lineHeight = 0;
    TTF_Font* font = nullptr;
};

namespace {

// Faces the game names that fontconfig does not know: it would silently answer with a Latin
// face that has no Chinese at all.
struct FaceAlias {
    std::wstring_view face;
    const char* family;
};
constexpr FaceAlias FACE_ALIASES[] = {
    {L"楷体", "AR PL UKai CN"},
    {L"KaiTi", "AR PL UKai CN"},
};

constexpr const char* FALLBACK_LANGUAGE = "zh-cn";
// Asked for without insisting: a plain face for text rather than whatever comes first.
constexpr const char* LAST_RESORT_FAMILY = "sans-serif";

} // namespace

// A face name resolved to a file, once; its fonts at the cell heights in use hang off it.
// The file is mapped whole and its fonts read from memory: the renderer reads a font in many
// small pieces, each a seek and a read when it comes from a file. The mapping lives as long
// as the fonts do.
struct FontSource {
    std::wstring face;
    std::string file;
    int index = 0;
    std::string family;
    const void* data = nullptr;
    std::size_t size = 0;
};

namespace {

bool ttfReady = false;
bool ttfFailed = false;
std::deque<FontSource> sources;
std::deque<FontFace> fonts;
// Looks a face up while the rest of the program starts; fontForCell waits for it first.
std::thread preparation;
std::string utf8Text;
std::vector<std::uint8_t> maskBits;
TextMask lastMask;

const char* familyFor(std::wstring_view face, std::string& spelled) {
    for (const FaceAlias& alias : FACE_ALIASES) {
        if (alias.face == face) {
            return alias.family;
        }
    }
    spelled.clear();
    for (wchar_t c : face) {
        appendUtf8(spelled, static_cast<char32_t>(c));
    }
    return spelled.c_str();
}

// Maps the whole font file read-only; false when it cannot be read.
bool mapFile(const char* path, FontSource& source) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    void* data = MAP_FAILED;
    if (fstat(fd, &status) == 0 && status.st_size > 0) {
        data =
            mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    }
    close(fd);
    if (data == MAP_FAILED) {
        return false;
    }
    source.data = data;
    source.size = static_cast<std::size_t>(status.st_size);
    return true;
}

void unmapFile(FontSource& source) {
    if (source.data != nullptr) {
        munmap(const_cast<void*>(source.data), source.size);
    }
    source.data = nullptr;
    source.size = 0;
}

TTF_Font* openFont(const FontSource& source, int points) {
    SDL_RWops* memory = SDL_RWFromConstMem(source.data, static_cast<int>(source.size));
    return memory != nullptr ? TTF_OpenFontIndexRW(memory, 1, points, source.index) : nullptr;
}

bool hasFamily(FcPattern* match, const char* family) {
    FcChar8* value = nullptr;
    for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &value) == FcResultMatch; ++n) {
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0) {
            return true;
        }
    }
    return false;
}

bool coversLanguage(FcPattern* match, const char* language) {
    FcLangSet* languages = nullptr;
    return FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
           FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual;
}

// Asks fontconfig for its best face for the family and/or language given (either may be null),
// and keeps it only if TTF opens it and, when asked, it really is of that family and covers
// that language: fontconfig answers every question with some face.
bool matchFace(const char* family, bool familyMust, const char* language, FontSource& source) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return false;
    }
    // Added as values, never parsed as a pattern, so a face name cannot smuggle in properties.
    if (family != nullptr) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    }
    if (language != nullptr) {
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return false;
    }
    bool found = false;
    FcChar8* file = nullptr;
    FcChar8* firstFamily = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        (!familyMust || hasFamily(match, family)) &&
        (language == nullptr || coversLanguage(match, language))) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetString(match, FC_FAMILY, 0, &firstFamily);
        source.index = index;
        TTF_Font* probe = nullptr;
        // SDL reads memory through an int size: a larger file is no font for us.
        if (mapFile(reinterpret_cast<const char*>(file), source) && source.size <= INT_MAX) {
            probe = openFont(source, 12);
        }
        if (probe != nullptr) {
            TTF_CloseFont(probe);
            source.file = reinterpret_cast<const char*>(file);
            source.family = familyMust               ? family
                            : firstFamily != nullptr ? reinterpret_cast<const char*>(firstFamily)
                                                     : "";
            found = true;
        } else {
            unmapFile(source);
        }
    }
    FcPatternDestroy(match);
    return found;
}

bool fontconfigShared = false;

// At exit, before the tables go: everything open is given back, so that a leak checker sees
// only real leaks; fontconfig too, unless another library still holds it.
void closeFonts() {
    finishHelper(preparation);
    for (FontFace& face : fonts) {
        if (face.font != nullptr) {
            TTF_CloseFont(face.font);
        }
    }
    fonts.clear();
    for (FontSource& source : sources) {
        unmapFile(source);
    }
    sources.clear();
    TTF_Quit();
    if (!fontconfigShared) {
        FcFini();
    }
}

bool startTtf() {
    if (!ttfReady && !ttfFailed) {
        ttfReady = TTF_Init() == 0;
        ttfFailed = !ttfReady;
        if (ttfReady) {
            std::atexit(closeFonts);
        }
        if (ttfFailed) {
            std::fprintf(stderr, "warrens: cannot start the font renderer (%s); texts stay blank\n",
                         TTF_GetError());
        }
    }
    return ttfReady;
}

const FontSource* sourceFor(std::wstring_view face) {
    for (const FontSource& source : sources) {
        if (source.face == face) {
            return source.file.empty() ? nullptr : &source;
        }
    }
    FontSource& source = sources.emplace_back();
    source.face = face;
    if (!startTtf()) {
        return nullptr;
    }
    std::string spelled;
    const char* family = familyFor(face, spelled);
    if (matchFace(family, true, nullptr, source)) {
        return &source;
    }
    if (matchFace(nullptr, false, FALLBACK_LANGUAGE, source) ||
        matchFace(LAST_RESORT_FAMILY, false, nullptr, source)) {
        std::fprintf(stderr, "warrens: font family \"%s\" not found; texts use \"%s\" instead\n",
                     family, source.family.c_str());
        return &source;
    }
    std::fprintf(stderr, "warrens: no font can be opened; the game runs without any text\n");
    return nullptr;
}

} // namespace

void fontPrepareInBackground(std::wstring_view face, void (*alsoThen)()) {
    finishHelper(preparation);
    // On this thread, so that the clean-up at exit is in place before the helper runs.
    startTtf();
    startHelper(preparation, [face = std::wstring(face), alsoThen] {
        sourceFor(face);
        if (alsoThen != nullptr) {
            alsoThen();
        }
    });
}

void fontFinishPreparation() {
    finishHelper(preparation);
}

void fontShareFontconfig() {
    fontconfigShared = true;
}

const FontFace* fontForCell(int cellHeight, std::wstring_view face) {
    finishHelper(preparation);
    if (cellHeight <= 0) {
        return nullptr;
    }
    const FontSource* source = sourceFor(face);
    if (source == nullptr) {
        return nullptr;
    }
    // One open font per height: resizing a font throws its glyph cache away.
    return cachedFace(
        fonts, cellHeight, [source](const FontFace& known) { return known.source == source; },
        [source, cellHeight](FontFace& made) {
            made.source = source;
            made.font = openFont(*source, std::max(1, cellHeight));
            if (made.font == nullptr) {
                return false;
            }
            if (cellHeight >= UNHINTED_FROM) {
                TTF_SetFontHinting(made.font, TTF_HINTING_NONE);
            }
            TTF_SetFontSize(made.font, fitPointSize(made.font, cellHeight));
            made.lineHeight = TTF_FontHeight(made.font);
            return true;
        });
}

const TextMask& fontRender(const FontFace* font, int cellHeight, std::wstring_view text) {
    lastMask = TextMask{};
    if (font == nullptr) {
        lastMask.width = widthWithoutFace(cellHeight, text);
        return lastMask;
    }
    utf8Text.clear();
    for (wchar_t c : text) {
        appendUtf8(utf8Text, static_cast<char32_t>(c));
    }
    if (utf8Text.empty()) {
        return lastMask;
    }
    SDL_Surface* surface = TTF_RenderUTF8_Solid(font->font, utf8Text.c_str(), {255, 255, 255, 255});
    if (surface == nullptr || surface->format->BytesPerPixel != 1) {
        SDL_FreeSurface(surface);
        int width = 0;
        if (TTF_SizeUTF8(font->font, utf8Text.c_str(), &width, nullptr) == 0) {
            lastMask.width = width;
        }
        return lastMask;
    }
    // Solid rendering is palettised: index 0 is the ground, anything else a glyph pixel.
    auto size = static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h);
    if (maskBits.size() < size) {
        maskBits.resize(size);
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) +
                          static_cast<std::size_t>(y) * surface->pitch;
        std::memcpy(maskBits.data() + static_cast<std::size_t>(y) * surface->w, row,
                    static_cast<std::size_t>(surface->w));
    }
    SDL_UnlockSurface(surface);
    lastMask = TextMask{surface->w, surface->h, surface->w, maskBits.data()};
    SDL_FreeSurface(surface);
    return lastMask;
}

std::string fontFamily(const FontFace* font) {
    return font != nullptr ? font->source->family : std::string{};
}

int fontLineHeight(const FontFace* font) {
    return font != nullptr ? font->lineHeight : 0;
}

bool fontHasGlyph(const FontFace* font, char32_t character) {
    return font != nullptr && TTF_GlyphIsProvided32(font->font, character) != 0;
}
