// The music with the multimedia library's PlaySoundW, from the carried wave in memory.
#include "platform/services.h"
#include "platform/wave.h"
#include "platform/windows/win32.h"
#include "resources/resource.h"

#include <mmsystem.h>

void startMusic() {
    // The resource stays mapped for the life of the program, as a looping sound needs.
    const std::span<const std::byte> wave = findResource(L"WAVE", L"102");
    if (waveSamples(wave).empty()) {
        return;
    }
    // Without a sound device the call fails, and the game plays on in silence.
    PlaySoundW(reinterpret_cast<LPCWSTR>(wave.data()), nullptr,
               SND_MEMORY | SND_ASYNC | SND_LOOP | SND_NODEFAULT);
}

void stopMusic() {
    PlaySoundW(nullptr, nullptr, 0);
}
