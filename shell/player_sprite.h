// The one image of the player figure, drawn by every play screen.
#pragma once

#include "platform/kit.h"

extern IMAGE playerSprite;
