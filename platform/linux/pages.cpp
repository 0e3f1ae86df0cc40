/*
 * Asks the kernel to make a range's pages present and writable ahead of use, or does nothing where
 * the headers lack that request.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/pages.h"

void preparePages(void* start, std::size_t length) {
#ifdef MADV_POPULATE_WRITE
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start: with 4096-byte pages 0x12345 becomes 0x12000, and the
    // length grows by 0x345.
    const std::uintptr_t first = address & ~(page - 1);
    madvise(reinterpret_cast<void*>(first), length + (address - first), MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)length;
#endif
}
