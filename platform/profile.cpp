// The settings file's reader and writer: the line editing is the same on every system, only
// reading and replacing the file are the front end's. A file is read as Windows' profile
// functions read it (GetPrivateProfileIntW, held against wine's on every rule below): in 8-bit
// text or, after a byte-order mark, in UTF-16 of either byte order; lines end in CR LF, LF or a
// CR alone; a value in one pair of matching quotes is what is inside them. The one rule of the
// game's own: a number is decimal, so "0x1" reads as 0 where the profile functions read 1. A
// change is written in the file's own encoding, line ends and quoting, and touches nothing but
// the value it changes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/front_end.h"
#include "platform/services.h"

namespace {

const std::string_view UTF8_MARK = "\xEF\xBB\xBF";
const std::string_view UTF16_LE_MARK = "\xFF\xFE";
const std::string_view UTF16_BE_MARK = "\xFE\xFF";

// A file's text in its own code units: bytes, or UTF-16 units in the machine's order. Names and
// values the game writes are ASCII, which reads the same in both.
template <typename Unit> using Text = std::basic_string_view<Unit>;

// Blanks around names and values: a vertical tab, a form feed and the old end-of-file mark ^Z
// are blanks to the profile functions too.
template <typename Unit> bool isBlank(Unit c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A;
}

template <typename Unit> bool isLineEnd(Unit c) {
    return c == '\n' || c == '\r';
}

template <typename Unit> Text<Unit> trim(Text<Unit> text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

template <typename Unit> bool sameName(Text<Unit> a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    auto lower = [](auto c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(static_cast<char32_t>(a[i])) !=
            lower(static_cast<char32_t>(static_cast<unsigned char>(b[i])))) {
            return false;
        }
    }
    return true;
}

// A name or value ends at its first NUL, as a C string does; blanks are trimmed before that.
template <typename Unit> Text<Unit> beforeNul(Text<Unit> text) {
    return text.substr(0, std::min(text.find(Unit(0)), text.size()));
}

template <typename Unit> Text<Unit> nameIn(Text<Unit> text) {
    return beforeNul(trim(text));
}

// One line: where its text starts and ends, and where the next line starts (after its line end,
// if it has one).
struct Line {
    size_t start;
    size_t textEnd;
    size_t next;
};

template <typename Unit> Line lineAt(Text<Unit> text, size_t start) {
    size_t end = start;
    while (end < text.size() && !isLineEnd(text[end])) {
        ++end;
    }
    size_t next = end;
    if (next < text.size()) {
        next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    }
    return {start, end, next};
}

// The name inside "[name]", up to the line's last bracket, if the line is a section header.
template <typename Unit> std::optional<Text<Unit>> sectionName(Text<Unit> line) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[') {
        return std::nullopt;
    }
    size_t close = line.rfind(Unit(']'));
    if (close == Text<Unit>::npos) {
        return std::nullopt;
    }
    return nameIn(line.substr(1, close - 1));
}

// Where a section stands: the end of its last line that is not blank (its header, if it has
// none), and where its key, if asked for and present, has its value. A line of a name alone,
// without "=", is that key with no value, as it is to the profile functions, so it hides a
// later line of the key.
struct SectionPlace {
    Line lastFilled;
    std::optional<Line> keyLine;
    size_t valueStart = 0;
    bool bare = false;
};

template <typename Unit>
std::optional<SectionPlace> findSection(Text<Unit> text, std::string_view section,
                                        std::string_view key) {
    size_t at = 0;
    // The section's header, the first of its name.
    for (;; at = lineAt(text, at).next) {
        if (at >= text.size()) {
            return std::nullopt;
        }
        Line line = lineAt(text, at);
        auto name = sectionName(text.substr(line.start, line.textEnd - line.start));
        if (name && sameName(*name, section)) {
            break;
        }
    }
    SectionPlace place{lineAt(text, at), std::nullopt};
    for (at = place.lastFilled.next; at < text.size();) {
        Line line = lineAt(text, at);
        Text<Unit> content = text.substr(line.start, line.textEnd - line.start);
        if (sectionName(content)) {
            break;
        }
        if (!trim(content).empty()) {
            place.lastFilled = line;
        }
        size_t equals = std::min(content.find(Unit('=')), content.size());
        if (!place.keyLine && sameName(nameIn(content.substr(0, equals)), key)) {
            place.keyLine = line;
            place.bare = equals == content.size();
            place.valueStart = line.start + std::min(equals + 1, content.size());
            while (place.valueStart < line.textEnd && isBlank(text[place.valueStart])) {
                ++place.valueStart;
            }
        }
        at = line.next;
    }
    return place;
}

// The quote a value is enclosed in, or none.
template <typename Unit> std::optional<Unit> quoteOf(Text<Unit> value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        return value.front();
    }
    return std::nullopt;
}

// The profile functions read at most this many units of a value into their buffer.
constexpr size_t VALUE_UNITS_READ = 29;

// What a value says, as the profile functions copy it out: blanks around it taken away, up to
// its first NUL, one pair of matching quotes taken away and no more than they read of it (a
// quoted value that fills their buffer loses its last unit along with the quote).
template <typename Unit> Text<Unit> meaningOf(Text<Unit> value) {
    value = beforeNul(trim(value));
    if (!quoteOf(value)) {
        return value.substr(0, std::min(value.size(), VALUE_UNITS_READ));
    }
    Text<Unit> inner = value.substr(1);
    bool lastCut = inner.size() <= VALUE_UNITS_READ + 1;
    inner = inner.substr(0, std::min(inner.size(), VALUE_UNITS_READ));
    return lastCut && !inner.empty() ? inner.substr(0, inner.size() - 1) : inner;
}

// The decimal integer the value begins with, if it begins with one; what follows it is ignored.
// Controls and blanks before it are skipped and a number past 32 bits wraps around, as the
// profile functions have it.
template <typename Unit> std::optional<int> numberIn(Text<Unit> value) {
    value = meaningOf(value);
    auto code = [](Unit c) { return static_cast<std::make_unsigned_t<Unit>>(c); };
    while (!value.empty() && code(value.front()) <= ' ') {
        value.remove_prefix(1);
    }
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty() || value.front() < '0' || value.front() > '9') {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (Unit c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return static_cast<int>(negative ? 0u - number : number);
}

template <typename Unit> std::basic_string<Unit> unitsOf(std::string_view ascii) {
    std::basic_string<Unit> units;
    for (char c : ascii) {
        units += static_cast<Unit>(static_cast<unsigned char>(c));
    }
    return units;
}

// The file's own line end, so that added lines look like the others.
template <typename Unit> std::basic_string<Unit> lineEndOf(Text<Unit> text) {
    Line first = lineAt(text, 0);
    if (first.next > first.textEnd) {
        return std::basic_string<Unit>(text.substr(first.textEnd, first.next - first.textEnd));
    }
    return unitsOf<Unit>(NEW_FILE_LINE_END);
}

template <typename Unit>
int readInt(Text<Unit> text, std::string_view section, std::string_view key, int fallback) {
    auto place = findSection(text, section, key);
    if (!place || !place->keyLine) {
        return fallback;
    }
    Text<Unit> value = text.substr(place->valueStart, place->keyLine->textEnd - place->valueStart);
    if (meaningOf(value).empty()) {
        return fallback;
    }
    return numberIn(value).value_or(0);
}

// The text with the key set to the value; the same text when that changes nothing anyone
// reads.
template <typename Unit>
std::basic_string<Unit> withKey(Text<Unit> text, std::string_view section, std::string_view key,
                                std::string_view value) {
    std::basic_string<Unit> result(text);
    std::basic_string<Unit> end = lineEndOf(text);
    std::basic_string<Unit> entry = unitsOf<Unit>(key) + Unit('=') + unitsOf<Unit>(value) + end;
    auto place = findSection(text, section, key);
    if (!place) {
        std::basic_string<Unit> added = unitsOf<Unit>("[") + unitsOf<Unit>(section) + Unit(']');
        if (!text.empty() && !isLineEnd(text.back())) {
            added.insert(0, end);
        }
        return result + added + end + entry;
    }
    if (!place->keyLine) {
        // After the section's last line that is not blank, as the key's neighbours stand.
        Line after = place->lastFilled;
        if (after.next == after.textEnd) {
            entry.insert(0, end);
        }
        return result.insert(after.next, entry);
    }
    size_t valueEnd = place->keyLine->textEnd;
    Text<Unit> old = text.substr(place->valueStart, valueEnd - place->valueStart);
    // A number already there stays byte for byte, with whatever follows it, when it is the
    // number written: a start must not rewrite a file in which nothing changed.
    auto oldNumber = numberIn(old);
    if (oldNumber && oldNumber == numberIn(Text<char>(value))) {
        return result;
    }
    std::basic_string<Unit> replacement = unitsOf<Unit>(value);
    if (auto quote = quoteOf(trim(old))) {
        replacement = *quote + replacement + *quote;
    }
    if (place->bare) {
        replacement.insert(0, 1, Unit('='));
    }
    return result.replace(place->valueStart, valueEnd - place->valueStart, replacement);
}

// A file's bytes as text of its encoding, and back.
struct Decoded {
    std::string mark; // the byte-order mark, if any
    bool wide = false;
    bool bigEndian = false;
    std::string narrow;
    std::u16string units;
    std::string oddByte; // a last byte that makes no whole UTF-16 unit
};

Decoded decode(std::string_view bytes) {
    Decoded file;
    if (bytes.starts_with(UTF16_LE_MARK) || bytes.starts_with(UTF16_BE_MARK)) {
        file.wide = true;
        file.bigEndian = bytes.starts_with(UTF16_BE_MARK);
        file.mark = bytes.substr(0, 2);
        bytes.remove_prefix(2);
        file.units.reserve(bytes.size() / 2);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            auto first = static_cast<unsigned char>(bytes[i]);
            auto second = static_cast<unsigned char>(bytes[i + 1]);
            file.units +=
                static_cast<char16_t>(file.bigEndian ? first << 8 | second : second << 8 | first);
        }
        file.oddByte = bytes.size() % 2 == 1 ? bytes.substr(bytes.size() - 1) : "";
        return file;
    }
    if (bytes.starts_with(UTF8_MARK)) {
        file.mark = UTF8_MARK;
        bytes.remove_prefix(UTF8_MARK.size());
    }
    file.narrow = bytes;
    return file;
}

std::string encode(const Decoded& file, const std::u16string& units) {
    std::string bytes = file.mark;
    bytes.reserve(file.mark.size() + 2 * units.size() + 1);
    for (char16_t unit : units) {
        char high = static_cast<char>(unit >> 8);
        char low = static_cast<char>(unit & 0xFF);
        bytes += file.bigEndian ? high : low;
        bytes += file.bigEndian ? low : high;
    }
    return bytes + file.oddByte;
}

} // namespace

void clearProfileLeftovers(const std::string& path) {
    clearStaleTemporaries(path);
}

int readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int fallback) {
    Decoded file = decode(readWholeFile(path).value_or(""));
    return file.wide ? readInt(std::u16string_view(file.units), section, key, fallback)
                     : readInt(std::string_view(file.narrow), section, key, fallback);
}

bool writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    std::optional<std::string> before = readWholeFile(path);
    if (!before) {
        return false;
    }
    Decoded file = decode(*before);
    std::string after =
        file.wide ? encode(file, withKey(std::u16string_view(file.units), section, key, value))
                  : file.mark + withKey(std::string_view(file.narrow), section, key, value);
    // Rewriting an unchanged file would cost a disk flush at every start for nothing.
    if (*before == after) {
        return true;
    }
    // A file the reader would refuse is never written: the change fails like any other write
    // that cannot be made, and the file keeps serving every start.
    if (after.size() > LARGEST_READABLE_FILE) {
        return false;
    }
    return replaceWholeFile(path, after);
}
