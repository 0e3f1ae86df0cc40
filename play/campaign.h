// The campaign: the level-select corridor and the eight levels along it.
#pragma once

#include "play/board.h"

void runCampaign();
void drawCampaignMap(int lastRow, int lastColumn, GridPos player, GridPos exit);
