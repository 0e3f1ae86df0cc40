/*
 * Connects briefly to the compositor, binds the seats it announces and answers with one sentence
 * on what stands in the way, or with an empty string. The registry callback fills a Seats on
 * waylandProblem's stack and hands the same pointer to each seat's listener, so these proxies are
 * destroyed before that function returns. The log switch is shared by the whole process: a probe
 * that tries to connect leaves printing on, even if it was muted before.
 */
#include "platform/linux/wayland_probe.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool logMuted = false;

void onWaylandLog(const char* format, va_list arguments) {
    if (!logMuted) {
        std::vfprintf(stderr, format, arguments);
    }
}

struct Seats {
    std::vector<wl_seat*> seats;
    bool keyboard = false;
};

void onCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
        // Set but not cleared: one seat with a keyboard is enough, whatever a later seat reports.
        static_cast<Seats*>(data)->keyboard = true;
    }
}

void onSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener SEAT_LISTENER = {onCapabilities, onSeatName};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) != 0) {
        return;
    }
    auto* seats = static_cast<Seats*>(data);
    // Version 1 already sends the capabilities, so even the oldest compositor can be asked.
    auto* seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (seat != nullptr) {
        wl_seat_add_listener(seat, &SEAT_LISTENER, seats);
        seats->seats.push_back(seat);
    }
}

void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {onGlobal, onGlobalRemoved};

std::string displayName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0' ? name : "wayland-0";
}

} // namespace

void muteWaylandLog(bool mute) {
    logMuted = mute;
    wl_log_set_handler_client(onWaylandLog);
}

std::string waylandProblem() {
    const std::string name = displayName();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An absolute path needs no runtime directory. displayName never returns an empty string, so
    // front() is valid.
    if (name.front() != '/' && (runtime == nullptr || *runtime == '\0')) {
        return "cannot find the Wayland display " + name + " (XDG_RUNTIME_DIR is not set)";
    }
    // libwayland would explain a failure on stderr in words of its own; ours is the one line.
    muteWaylandLog(true);
    // Cleared so that an older error is not blamed on the connection; the result is copied before
    // muteWaylandLog could change it.
    errno = 0;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        const int error = errno;
        muteWaylandLog(false);
        return "cannot reach the Wayland display " + name + " (" +
               (error != 0 ? std::strerror(error) : "no compositor") + ")";
    }
    Seats seats;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, &seats);
    // The first round brings the globals, the second the seats' capabilities.
    const bool answered = wl_display_roundtrip(display) >= 0 && wl_display_roundtrip(display) >= 0;
    // Proxies must be destroyed before the connection they belong to.
    for (wl_seat* seat : seats.seats) {
        wl_seat_destroy(seat);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    muteWaylandLog(false);
    if (!answered) {
        return "lost the Wayland display " + name + " while asking for its keyboard";
    }
    if (!seats.keyboard) {
        return "the Wayland display " + name + " has no keyboard, and the game is played with one";
    }
    return {};
}
