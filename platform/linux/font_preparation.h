// The font's lookup on its helper thread (see fontPrepareInBackground in font.h).
#pragma once

// Waits until the helper is done, so that the environment, which it reads, may change.
void fontFinishPreparation();
