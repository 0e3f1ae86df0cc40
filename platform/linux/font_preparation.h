// What the window needs of the font renderer beyond font.h: its lookup on the helper thread
// (see fontPrepareInBackground) and fontconfig's end.
#pragma once

// Waits until the helper is done, so that the environment, which it reads, may change.
void fontFinishPreparation();

// Another library of the process uses fontconfig too (the window frame's decorations on
// Wayland) and never lets go of it: fontconfig is not finalised at exit then, which would abort.
void fontShareFontconfig();
