// GBK to wide characters with glibc's iconv.
#include <iconv.h>

#include "platform/services.h"

std::wstring widenGbk(std::string_view gbk) {
    // One converter for the whole run: opening one costs far more than a short conversion.
    static iconv_t converter = iconv_open("WCHAR_T", "GBK");
    std::wstring wide;
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        wide.assign(gbk.begin(), gbk.end());
        return wide;
    }
    std::string narrow(gbk);
    // GBK never takes fewer than one byte per character, so the output cannot outgrow this.
    wide.resize(narrow.size());
    char* in = narrow.data();
    size_t inLeft = narrow.size();
    char* out = reinterpret_cast<char*>(wide.data());
    size_t outLeft = wide.size() * sizeof(wchar_t);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0 &&
           iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
        // A byte that is no GBK shows as a replacement character; the rest still converts.
        *reinterpret_cast<wchar_t*>(out) = L'\uFFFD';
        out += sizeof(wchar_t);
        outLeft -= sizeof(wchar_t);
        ++in;
        --inLeft;
    }
    wide.resize(wide.size() - outLeft / sizeof(wchar_t));
    return wide;
}
