# Read by ctest as it reads its tests (see tests/CMakeLists.txt): ctest takes these on, and every
# test it starts inherits them, with all that test starts in turn (the game, wine, X servers).
#
# No machine's bus: libdbus finds an address where nothing answers, so it neither connects nor
# forks dbus-launch to start a session bus. That fork, made by SDL's video start-up while other
# threads run, can leave the child hung on the sanitizers' allocator lock, and dbus-launch itself
# can stall; either way the test waits for ever.
set(ENV{DBUS_SESSION_BUS_ADDRESS} "unix:path=/dev/null")
set(ENV{DBUS_SYSTEM_BUS_ADDRESS} "unix:path=/dev/null")
