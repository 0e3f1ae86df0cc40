/*
 * Works out the program's name from the link to its running file, falling back on the C library's
 * short name, and heads the final error line with it.
 */
#include "platform/linux/program.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

std::string programName() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the returned length bounds the string.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return programNameOf(length > 0 ? std::string(path, static_cast<std::size_t>(length))
                                    : std::string(program_invocation_short_name));
}

std::string programNameOf(std::string name) {
    const std::string deleted = " (deleted)";
    if (name.size() > deleted.size() && name.ends_with(deleted)) {
        name.resize(name.size() - deleted.size());
    }
    // Without a slash, npos + 1 wraps to 0 and nothing is erased.
    name.erase(0, name.rfind('/') + 1);
    std::size_t dot = name.rfind('.');
    // A leading dot stays: ".tool" is kept whole, "a.b.c" becomes "a.b".
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

void endProgram(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", programName().c_str(), why.c_str());
    std::exit(1);
}

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}
