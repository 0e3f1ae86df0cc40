// The settings file's reader and writer: the line editing is the same on every system, only
// reading and replacing the file are the front end's.
#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/services.h"

namespace {

// One line of the file: its text and the line end that followed it ("", "\n" or "\r\n").
struct ProfileLine {
    std::string text;
    std::string end;
};

// Where a key stands: the index of its line, and where its value begins in that line.
struct KeyPlace {
    size_t line;
    size_t valueStart;
};

const std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::vector<ProfileLine> splitLines(std::string_view contents) {
    std::vector<ProfileLine> lines;
    while (!contents.empty()) {
        size_t newline = contents.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({std::string(contents), ""});
            break;
        }
        bool crlf = newline > 0 && contents[newline - 1] == '\r';
        size_t textEnd = crlf ? newline - 1 : newline;
        lines.push_back({std::string(contents.substr(0, textEnd)), crlf ? "\r\n" : "\n"});
        contents.remove_prefix(newline + 1);
    }
    return lines;
}

// The name inside "[name]", if the line is a section header.
std::optional<std::string_view> sectionName(std::string_view text) {
    text = trim(text);
    if (text.size() < 2 || text.front() != '[') {
        return std::nullopt;
    }
    size_t close = text.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(text.substr(1, close - 1));
}

bool isComment(std::string_view text) {
    text = trim(text);
    return !text.empty() && (text.front() == ';' || text.front() == '#');
}

// The line index of the section's header, and of the line after its last line.
struct SectionPlace {
    size_t header;
    size_t end;
};

std::optional<SectionPlace> findSection(const std::vector<ProfileLine>& lines,
                                        std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i].text);
        if (!name || !sameName(*name, section)) {
            continue;
        }
        size_t end = i + 1;
        while (end < lines.size() && !sectionName(lines[end].text)) {
            ++end;
        }
        return SectionPlace{i, end};
    }
    return std::nullopt;
}

std::optional<KeyPlace> findKey(const std::vector<ProfileLine>& lines, SectionPlace section,
                                std::string_view key) {
    for (size_t i = section.header + 1; i < section.end; ++i) {
        const std::string& text = lines[i].text;
        size_t equals = text.find('=');
        if (equals == std::string::npos || isComment(text)) {
            continue;
        }
        if (sameName(trim(std::string_view(text).substr(0, equals)), key)) {
            size_t valueStart = equals + 1;
            while (valueStart < text.size() && isBlank(text[valueStart])) {
                ++valueStart;
            }
            return KeyPlace{i, valueStart};
        }
    }
    return std::nullopt;
}

std::vector<ProfileLine> parseLines(std::string_view contents, bool* hadMark) {
    *hadMark = contents.starts_with(BYTE_ORDER_MARK);
    if (*hadMark) {
        contents.remove_prefix(BYTE_ORDER_MARK.size());
    }
    return splitLines(contents);
}

int leadingInteger(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(negative ? -value : value);
}

// The file's own line end, so that added lines look like the others.
std::string lineEndOf(const std::vector<ProfileLine>& lines) {
    for (const ProfileLine& line : lines) {
        if (!line.end.empty()) {
            return line.end;
        }
    }
    return NEW_FILE_LINE_END;
}

void setKey(std::vector<ProfileLine>* lines, std::string_view section, std::string_view key,
            std::string_view value) {
    std::string end = lineEndOf(*lines);
    std::string entry{key};
    entry += '=';
    entry += value;

    auto sectionPlace = findSection(*lines, section);
    if (!sectionPlace) {
        if (!lines->empty() && lines->back().end.empty()) {
            lines->back().end = end;
        }
        std::string header = "[";
        header += section;
        header += ']';
        lines->push_back({header, end});
        lines->push_back({entry, end});
    } else if (auto keyPlace = findKey(*lines, *sectionPlace, key)) {
        std::string& text = (*lines)[keyPlace->line].text;
        text.resize(keyPlace->valueStart);
        text += value;
    } else {
        // After the section's last non-blank line, as the key's neighbours stand.
        size_t at = sectionPlace->end;
        while (at > sectionPlace->header + 1 && trim((*lines)[at - 1].text).empty()) {
            --at;
        }
        if ((*lines)[at - 1].end.empty()) {
            (*lines)[at - 1].end = end;
        }
        lines->insert(lines->begin() + static_cast<long>(at), {entry, end});
    }
}

} // namespace

int readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int fallback) {
    // The settings are read at start-up only: the time to clear what a killed run left behind.
    clearStaleTemporaries(path);
    bool hadMark;
    std::vector<ProfileLine> lines = parseLines(readWholeFile(path).value_or(""), &hadMark);
    auto sectionPlace = findSection(lines, section);
    if (!sectionPlace) {
        return fallback;
    }
    auto keyPlace = findKey(lines, *sectionPlace, key);
    if (!keyPlace) {
        return fallback;
    }
    std::string_view value =
        std::string_view(lines[keyPlace->line].text).substr(keyPlace->valueStart);
    if (trim(value).empty()) {
        return fallback;
    }
    return leadingInteger(value);
}

bool writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    std::optional<std::string> before = readWholeFile(path);
    if (!before) {
        return false;
    }
    bool hadMark;
    std::vector<ProfileLine> lines = parseLines(*before, &hadMark);
    setKey(&lines, section, key, value);

    std::string after = hadMark ? std::string(BYTE_ORDER_MARK) : "";
    for (const ProfileLine& line : lines) {
        after += line.text;
        after += line.end;
    }
    // Rewriting an unchanged file would cost a disk flush at every start for nothing.
    if (*before == after) {
        return true;
    }
    return replaceWholeFile(path, after);
}
