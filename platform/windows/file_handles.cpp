/*
 * Cuts paths at their last separator, of either kind, to name temporary files, and sets or clears
 * an open file's deletion mark.
 */
#include "platform/windows/file_handles.h"

std::wstring folderOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring temporaryStem(const std::wstring& path) {
    // For "saves\a.ini" this gives "saves\~a.ini.", to which the caller adds the suffix.
    return folderOf(path) + L"~" + path.substr(folderOf(path).size()) + L".";
}

bool setDeletePending(HANDLE file, bool pending) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = pending ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}
