// GBK to wide characters with Windows' code page 936.
#include "platform/services.h"
#include "platform/windows/win32.h"

namespace {

constexpr UINT GBK = 936;

// Converts `bytes` strictly; false when they are not all GBK.
bool convert(const char* bytes, int count, std::wstring& out) {
    const int length = MultiByteToWideChar(GBK, MB_ERR_INVALID_CHARS, bytes, count, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(length));
    MultiByteToWideChar(GBK, MB_ERR_INVALID_CHARS, bytes, count, out.data() + at, length);
    return true;
}

} // namespace

std::wstring widenGbk(std::string_view gbk) {
    std::wstring wide;
    if (gbk.empty() || convert(gbk.data(), static_cast<int>(gbk.size()), wide)) {
        return wide;
    }
    // Not all GBK: character by character, a byte that is none becoming U+FFFD, so the rest
    // still converts.
    wide.clear();
    for (std::size_t at = 0; at < gbk.size();) {
        const auto lead = static_cast<unsigned char>(gbk[at]);
        if (lead < 0x80) {
            wide += static_cast<wchar_t>(lead);
            ++at;
            continue;
        }
        if (at + 1 < gbk.size() && IsDBCSLeadByteEx(GBK, lead) &&
            convert(gbk.data() + at, 2, wide)) {
            at += 2;
            continue;
        }
        if (!convert(gbk.data() + at, 1, wide)) {
            wide += L'\uFFFD';
        }
        ++at;
    }
    return wide;
}
