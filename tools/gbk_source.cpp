// Build-time tool: rewrites a UTF-8 source file as plain ASCII, every character beyond ASCII
// standing as its GBK bytes in octal escapes. Meant for narrow string literals: compiled, they
// hold the GBK bytes with every compiler, none of which then needs to know GBK itself.
// Usage: gbk_source <in.cpp> <out.cpp>
#include <iconv.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "tools/tool_files.h"

namespace {

// The length of the UTF-8 sequence that `lead` starts; 0 for a byte that starts none.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 0;
}

// The GBK bytes of one UTF-8 character; false when it has none.
bool toGbk(iconv_t converter, std::string character, std::string& gbk) {
    char out[8];
    char* in = character.data();
    std::size_t inLeft = character.size();
    char* outPointer = out;
    std::size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
        return false;
    }
    gbk.assign(out, outPointer);
    return true;
}

// Three octal digits always: a following digit cannot join the escape, as it could a hex one.
std::string escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char byte : bytes) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\%03o", byte);
        out += escape;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gbk_source <in.cpp> <out.cpp>\n";
        return 2;
    }
    const std::optional<std::string> read = readWholeFile(argv[1]);
    if (!read) {
        return 1;
    }
    const std::string& source = *read;
    iconv_t converter = iconv_open("GBK", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        std::cerr << "gbk_source: this system cannot convert UTF-8 to GBK\n";
        return 1;
    }
    std::string result;
    int line = 1;
    for (std::size_t at = 0; at < source.size();) {
        const auto lead = static_cast<unsigned char>(source[at]);
        const int length = sequenceLength(lead);
        if (length == 1) {
            line += lead == '\n' ? 1 : 0;
            result += source[at++];
            continue;
        }
        std::string gbk;
        if (length == 0 || at + length > source.size() ||
            !toGbk(converter, source.substr(at, length), gbk)) {
            std::cerr << argv[1] << ":" << line << ": a character that GBK cannot hold\n";
            return 1;
        }
        result += escaped(gbk);
        at += length;
    }
    iconv_close(converter);
    return writeWholeFile(argv[2], result) ? 0 : 1;
}
