// Helpers shared by the streams that play files through a looping buffer refilled by halves
// (the music and the cutscene sound stream).
#pragma once

#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_Audio.h"

#include <cstdint>

namespace streambuffer
{
inline bool AudioOn()
{
    return Config.AudioEnabled != 0;
}

inline void Check(const char* tag, long result)
{
    if (result != plat::AUDIO_OK)
        ReportFatalDSoundError(tag, result);
}

// Stops and releases the buffer, if there is one.
inline void ReleaseBuffer(plat::SoundBuffer*& buffer)
{
    if (buffer == nullptr)
        return;
    plat::StopSoundBuffer(buffer);
    plat::ReleaseSoundBuffer(buffer);
    buffer = nullptr;
}

// Opens a file to stream; returns the bytes to play, in whole stereo frames (0 when it did not open).
inline int OpenStreamFile(CFile& file, const char* fileName)
{
    if (!file.Open(fileName))
        return 0;
    int size = file.GetSize();
    return size > 0 ? (size & ~3) : 0;
}

inline void Stop(plat::SoundBuffer* buffer, CFile& file, bool& playing)
{
    if (!AudioOn() || !playing)
        return;
    playing = false;
    if (buffer != nullptr)
        plat::StopSoundBuffer(buffer);
    file.Close();
}

inline void SetVolume(plat::SoundBuffer* buffer, const char* tag, int percent, int& volume)
{
    if (!AudioOn() || buffer == nullptr)
        return;
    Check(tag, plat::SetSoundBufferVolume(buffer, GlobalFunc::VolumeToDirectSound(percent)));
    volume = percent;
}

// Follows the music volume setting, then returns the half (0 or 1) the play cursor is in.
inline int FollowVolumeAndCursor(plat::SoundBuffer* buffer, int& volume, int halfBytes)
{
    if (Config.MusicVolume != volume)
    {
        Check("CMusic::UpdateMusic()/UpdateVolume",
              plat::SetSoundBufferVolume(buffer, GlobalFunc::VolumeToDirectSound(Config.MusicVolume)));
        volume = Config.MusicVolume;
    }
    uint32_t cursor = 0;
    Check("CMusic::UpdateMusic()", plat::GetSoundBufferPosition(buffer, &cursor, nullptr));
    int h = static_cast<int>(cursor / static_cast<uint32_t>(halfBytes));
    return h > 1 ? 1 : h;
}
} // namespace streambuffer
