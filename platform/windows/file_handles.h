// What reading, replacing and clearing up after files share on Win32.
#pragma once

#include <cstdint>
#include <string>

#include "platform/front_end.h"
#include "platform/windows/win32.h"

constexpr auto LARGEST_FILE = static_cast<std::int64_t>(LARGEST_READABLE_FILE);

// A handle closed when it goes.
struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    Handle() = default;
    Handle(Handle&& other) noexcept : value(other.value) { other.value = INVALID_HANDLE_VALUE; }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (value != INVALID_HANDLE_VALUE) {
            CloseHandle(value);
        }
    }
};

// The folder part of `path` with its separator, or "" for a bare name.
std::wstring folderOf(const std::wstring& path);
// A temporary file is named "~<name>.<suffix>" beside the file it replaces (temporary_name.h):
// a leftover proves itself by its bytes, never by a volume serial or file index, which some
// file systems give as zero or afresh at each mount.
std::wstring temporaryStem(const std::wstring& path);
// Marks the file open as `file` for deletion at its last close, or takes the mark back.
bool setDeletePending(HANDLE file, bool pending);
