// GBK to wide characters with the browser's TextDecoder("gbk"), which reads GBK as glibc's
// iconv does and costs the download nothing.
#include <emscripten.h>

#include "platform/services.h"

// The page's side of the front end (site/*.js).
// Writes at most `capacity` characters to `out`, a byte that is no GBK as U+FFFD; returns how
// many.
EM_JS(int, pageWidenGbk, (const char* bytes, int length, wchar_t* out, int capacity), {
    return Module.page.widenGbk(HEAPU8.subarray(bytes, bytes + length), HEAPU32, out >> 2,
                                capacity);
});

std::wstring widenGbk(std::string_view gbk) {
    // GBK never takes fewer than one byte per character.
    std::wstring wide(gbk.size(), L'\0');
    if (!gbk.empty()) {
        wide.resize(static_cast<std::size_t>(pageWidenGbk(
            gbk.data(), static_cast<int>(gbk.size()), wide.data(), static_cast<int>(wide.size()))));
    }
    return wide;
}
