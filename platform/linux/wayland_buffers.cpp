/*
 * Presents the window's picture through shared memory that the compositor reads, drawn into as SDL
 * surfaces. waylandBuffersStart takes the display and surface from SDL's window and binds the
 * shared-memory global; each picture is then a waylandBufferToDraw followed by a
 * waylandBufferShow, until waylandBuffersStop. slotToDraw picks the slot and calls back here to
 * make, drop or wait for buffers. The same index in `slots` and `buffers` means the same buffer,
 * and a non-null `shm` means that presenting this way is running.
 */
#include "platform/linux/wayland_buffers.h"

#include "platform/linux/wayland_buffer_slots.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The Wayland side of each slot's buffer.
struct Buffer {
    wl_buffer* buffer = nullptr;
    void* memory = nullptr;
    std::size_t bytes = 0;
    SDL_Surface* surface = nullptr;
};

wl_display* display = nullptr;
wl_surface* surface = nullptr;
wl_shm* shm = nullptr;
Buffer buffers[MOST_BUFFERS];
BufferSlot slots[MOST_BUFFERS];
// The slot handed out by waylandBufferToDraw and not yet shown; at -1 waylandBufferShow does
// nothing.
int drawing = -1;

// The compositor is done with the buffer, so it may be drawn into again. `data` points into
// `slots`, whose entries are overwritten but never move.
void onRelease(void* data, wl_buffer*) {
    static_cast<BufferSlot*>(data)->busy = false;
}

const wl_buffer_listener BUFFER_LISTENER = {onRelease};

void onGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}

void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {onGlobal, onGlobalRemoved};

// Also clears up after a create that failed halfway, hence the null checks. The surface only
// borrows the memory, so it goes before the mapping does.
void destroy(int slot) {
    Buffer* buffer = &buffers[slot];
    SDL_FreeSurface(buffer->surface);
    if (buffer->buffer != nullptr) {
        wl_buffer_destroy(buffer->buffer);
    }
    if (buffer->memory != nullptr) {
        munmap(buffer->memory, buffer->bytes);
    }
    *buffer = Buffer{};
}

bool create(int slot, int width, int height) {
    Buffer* made = &buffers[slot];
    // Four bytes a pixel: 800 × 600 gives a stride of 3200 and 1,920,000 bytes.
    const int stride = width * 4;
    made->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("warrens-picture", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(made->bytes)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        *made = Buffer{};
        return false;
    }
    void* memory = mmap(nullptr, made->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        *made = Buffer{};
        return false;
    }
    made->memory = memory;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(made->bytes));
    made->buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive and the mapping outlasts the descriptor, so both
    // can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    made->surface = SDL_CreateRGBSurfaceWithFormatFrom(memory, width, height, 32, stride,
                                                       SDL_PIXELFORMAT_XRGB8888);
    if (made->buffer == nullptr || made->surface == nullptr) {
        destroy(slot);
        return false;
    }
    wl_buffer_add_listener(made->buffer, &BUFFER_LISTENER, &slots[slot]);
    return true;
}

constexpr int RELEASE_WAIT_MS = 50;

bool awaitRelease() {
    if (wl_display_dispatch_pending(display) < 0) {
        return false;
    }
    // Nonzero while events are still queued: they must be dispatched before a read can be
    // prepared.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    wl_display_flush(display);
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&readable, 1, RELEASE_WAIT_MS) <= 0) {
        // A prepared read must end in a read or a cancel, or other threads reading the display
        // would wait on it.
        wl_display_cancel_read(display);
        return false;
    }
    // True after any event, not just a release: slotToDraw then looks through the slots again.
    return wl_display_read_events(display) == 0 && wl_display_dispatch_pending(display) >= 0;
}

const SlotCalls CALLS = {destroy, create, awaitRelease};

} // namespace

bool waylandBuffersStart(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
        return false;
    }
    display = info.info.wl.display;
    surface = info.info.wl.surface;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, nullptr);
    // Returns once the compositor has announced its globals, so onGlobal has set `shm` by now if
    // shared memory is offered.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    if (shm == nullptr) {
        display = nullptr;
        surface = nullptr;
    }
    return shm != nullptr;
}

bool waylandBuffersRunning() {
    return shm != nullptr;
}

SDL_Surface* waylandBufferToDraw(int width, int height, CanvasRect& missing) {
    drawing = shm != nullptr ? slotToDraw(slots, width, height, CALLS) : -1;
    if (drawing < 0) {
        return nullptr;
    }
    missing = slots[drawing].missing;
    return buffers[drawing].surface;
}

void waylandBufferShow(const SDL_Rect& shown, const CanvasRect& drawn) {
    if (drawing < 0) {
        return;
    }
    slotShown(slots, drawing, drawn);
    wl_surface_attach(surface, buffers[drawing].buffer, 0, 0);
    wl_surface_damage(surface, shown.x, shown.y, shown.w, shown.h);
    wl_surface_commit(surface);
    wl_display_flush(display);
    drawing = -1;
}

void waylandBuffersStop() {
    if (surface != nullptr) {
        // The window is about to go: it shows nothing of ours any more.
        wl_surface_attach(surface, nullptr, 0, 0);
        wl_surface_commit(surface);
    }
    for (int slot = 0; slot < MOST_BUFFERS; ++slot) {
        destroy(slot);
        slots[slot] = BufferSlot{};
    }
    if (shm != nullptr) {
        wl_shm_destroy(shm);
    }
    shm = nullptr;
    surface = nullptr;
    display = nullptr;
    drawing = -1;
}
