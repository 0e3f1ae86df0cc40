// The music is the page's: it renders the project's score off the game's thread and plays it
// with Web Audio (site/music.js), so the game neither carries the wave nor waits for it.
#include <emscripten.h>

#include "platform/services.h"

// The page's side of the front end (site/*.js).
EM_JS(void, pageStartMusic, (), { Module.page.music.start(); });
EM_JS(void, pageStopMusic, (), { Module.page.music.stop(); });

void startMusic() {
    pageStartMusic();
}

void stopMusic() {
    pageStopMusic();
}
