// What the tests of the Win32 music player see of it.
#pragma once

#include "platform/carried_music.h"
#include "platform/windows/win32.h"

#include <mmsystem.h>

// True while the player's thread runs.
bool musicThreadRunning();

// The wave output calls the player makes, the multimedia library's unless a test stands in.
struct WaveOutput {
    MMRESULT(WINAPI* open)(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
    MMRESULT(WINAPI* prepare)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* write)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* unprepare)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* reset)(HWAVEOUT);
    MMRESULT(WINAPI* close)(HWAVEOUT);
};
extern WaveOutput waveOutput;
