#include "platform/carried_music.h"

#include "platform/services.h"
#include "resources/resource.h"

void startMusic() {
    // Read at the first start, and never destroyed: the player's threads may still be reading
    // it while the program ends.
    static const Piece* carried = [] {
        auto* piece = new Piece;
        return readPiece(findResource(L"MUSIC", L"102"), *piece) ? piece : nullptr;
    }();
    if (carried != nullptr) {
        startMusicWith(*carried);
    }
}
