// Widening GBK with code page 936.
#include <gtest/gtest.h>

#include <string>

#include "platform/services.h"

namespace {

struct WidenCase {
    const char* gbk;
    std::wstring wide;
};

const WidenCase CASES[] = {
    {"5\xA1\xC1"
     "5",
     {L'5', L'\u00D7', L'5'}},
    {"\xBB\xF9\xB4\xA1\xB0\xCB\xB9\xD8", L"基础八关"},
    {"\xCB\xE6\xBB\xFA\xB5\xD8\xCD\xBC", L"随机地图"},
    {"\xA3\xAC\xA3\xA1", L"，！"},
    {"the 8 easy levels", L"the 8 easy levels"},
    {"", L""},
    // No GBK: a lone lead byte at the end, and one before a byte that cannot follow it, each
    // become U+FFFD; the rest converts.
    {"\xB5\xDA"
     "1\xB9",
     L"第1\uFFFD"},
    {"a\x81\x7F"
     "b\xB9\xD8",
     L"a\uFFFD\x7F"
     L"b关"},
};

TEST(WidenGbk, GivesTheCharactersTheBytesStandFor) {
    for (const WidenCase& c : CASES) {
        SCOPED_TRACE(c.gbk);
        EXPECT_EQ(widenGbk(c.gbk), c.wide);
    }
}

} // namespace
