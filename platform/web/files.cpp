// The settings file in the page's local storage, one item per file, its bytes as a string of
// char codes 0 to 255. Every write is one whole setItem, so two tabs at worst lose each
// other's latest change, never mix two files; the line editor reads the item afresh before
// each write. Storage that is full, blocked or absent can be neither read nor written.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/front_end.h"

// The page's side of the front end (site/*.js).
// -1 when the item cannot be read, else its length in bytes, which pageStorageCopy then copies.
EM_JS(int, pageStorageRead, (const char* key),
      { return Module.page.storage.read(UTF8ToString(key)); });
EM_JS(void, pageStorageCopy, (char* out), { Module.page.storage.copyLastRead(HEAPU8, out); });
EM_JS(bool, pageStorageWrite, (const char* key, const char* bytes, int length), {
    return Module.page.storage.write(UTF8ToString(key), HEAPU8.subarray(bytes, bytes + length));
});

namespace {

// "./warrens.ini" and "warrens.ini" are the same file: the page has one folder.
std::string keyOf(const std::string& path) {
    std::string key = path;
    while (key.starts_with("./")) {
        key.erase(0, key.find_first_not_of('/', 1));
    }
    return key;
}

} // namespace

const char NEW_FILE_LINE_END[] = "\n";

std::optional<std::string> readWholeFile(const std::string& path) {
    const int length = pageStorageRead(keyOf(path).c_str());
    if (length < 0 || static_cast<std::size_t>(length) > LARGEST_READABLE_FILE) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (length > 0) {
        pageStorageCopy(bytes.data());
    }
    return bytes;
}

bool replaceWholeFile(const std::string& path, const std::string& contents) {
    return pageStorageWrite(keyOf(path).c_str(), contents.data(),
                            static_cast<int>(contents.size()));
}

// A whole setItem is never cut short: nothing is left behind.
void clearStaleTemporaries(const std::string&) {}
