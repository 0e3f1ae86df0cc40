// What each system's front end (platform/linux/, platform/windows/, platform/web/) provides to
// the shared half of the platform: the functions below, and these of the game's own headers,
// with the rules those headers give them:
// - services.h: startMusic and stopMusic (the desktop front ends through carried_music.h's
//   startMusicWith), and widenGbk;
// - resources/resource.h: findResource, the resources the program carries (each front end's
//   lookup; resources/ builds the bytes in);
// - font_testing.h: what a font really is, which only the tests ask.
// Nothing else is a port's to define. The game never sees this header: it knows only kit.h and
// services.h.
//
// The shared half serves a front end in turn: shown_picture.h holds the size the window shows
// the canvas at (a front end says it, then takes the shown rows from there), scaling.h fits
// the picture to a screen, keyboard.h takes the keys (markKey), canvas.h gives what was drawn
// and where, carried_music.h plays the piece the program carries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/font.h"

// The window's primitives, driven by the policy of window.h from the game thread alone.

// Opens the system's window or ends the program, saying why, with exit status 1, fitted to the
// screen as window.h says. Never called while the window is open.
void openSystemWindow(int width, int height, int flags);
// Closes the open window.
void closeSystemWindow();
// Handles every queued event without waiting.
void takeQueuedEvents();
// Sleeps until the next event, or for `ms` milliseconds at most when `ms` is not negative, and
// handles the event that came.
void waitForEvent(int ms);
// Shows what changed in the canvas (`drawn`: something was drawn since the last call) and what
// the window system lost meanwhile, only that.
void presentChanges(bool drawn);

// Files. The line end of a settings file that has none yet: the system's own, as its editors
// expect; a file that has one keeps it.
extern const char NEW_FILE_LINE_END[];
// A file larger than this is taken for one that cannot be read: no settings file comes
// near it, and reading one that large would hold up the start.
constexpr std::size_t LARGEST_READABLE_FILE = 1 << 20;
// The file's bytes; empty for a file that does not exist; nothing when something bears the name
// but is no regular file of at most LARGEST_READABLE_FILE bytes that can be read, which must then
// not be overwritten either. Never blocks.
std::optional<std::string> readWholeFile(const std::string& path);
// Replaces the file's contents so that a crash or a full disk at any moment leaves either the
// old contents or the new, and no temporary file that outlives the next clearStaleTemporaries
// (but one cut short part way by a kill the system did not clean up after); where no new file
// can take its place, overwrites it in place. False, with the file untouched, when it cannot be
// written: it is no regular file, or the program may not write to it.
bool replaceWholeFile(const std::string& path, const std::string& contents);
// Removes the temporary files that replacements of `path` cut short by a kill have left, known
// as such by the bytes their names were made for (temporary_name.h), and nothing else. The
// game asks once a start (clearProfileLeftovers); a system whose replacement is one step that
// cannot be cut short, as the browser's storage is, has nothing to remove.
void clearStaleTemporaries(const std::string& path);

// Text, for the canvas's drawText: fonts looked up by face and cell height, lines rendered
// into masks (font.h). Tests see what a font really is through font_testing.h.
// Looks `face` up on a helper thread, then runs `alsoThen` there (when given), so that both
// overlap the rest of the start-up; fontForCell waits for the helper to finish.
void fontPrepareInBackground(std::wstring_view face, void (*alsoThen)());

// The font for `face` whose line height is the largest not above `cellHeight`, or null when no
// face at all can be opened.
const FontFace* fontForCell(int cellHeight, std::wstring_view face);

// Renders `text` unsmoothed. Without a font the mask has no rows but still a width, so the box
// behind the text is filled all the same.
const TextMask& fontRender(const FontFace* font, int cellHeight, std::wstring_view text);
