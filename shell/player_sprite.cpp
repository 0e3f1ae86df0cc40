/*
 * Holds the one image that main() loads before the menu runs.
 */
#include "shell/player_sprite.h"

IMAGE playerSprite;
