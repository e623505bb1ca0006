// Music: the playlist streamed through one looping buffer, chaining tracks without gaps.
#include "effects/C_Music.h"

#include "effects/C_SoundStream.h"
#include "effects/C_StreamBuffer.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_Audio.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

// Only this instance also initialises and releases TheSoundStream.
CMusic TheMusic;

using streambuffer::AudioOn;
using streambuffer::Check;

bool IsContainedGamePath(const char* path)
{
    // Rejects null, empty, rooted and drive-letter paths.
    if (path == nullptr || path[0] == '\0' || path[0] == '/' || path[0] == '\\')
        return false;
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return false;
    const char* p = path;
    while (*p != '\0')
    {
        const char* end = p;
        while (*end != '\0' && *end != '/' && *end != '\\')
            ++end;
        // Only a segment that is exactly ".." fails, so "music/../a" is rejected while "music/..a"
        // passes.
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *end != '\0' ? end + 1 : end;
    }
    return true;
}

CMusic::~CMusic()
{
    streambuffer::ReleaseBuffer(buffer);
}

void CMusic::Init()
{
    if (!AudioOn())
        return;
    if (buffer == nullptr)
        Check("CMusic::Init/1",
              plat::CreateSoundBuffer(2, 22050, 16, BufferBytes, plat::AUDIO_CTRL_VOLUME, &buffer));
    if (this == &TheMusic)
        TheSoundStream.Init();
}

void CMusic::Clear()
{
    trackCount = 0;
    currentTrack = 0;
}

void CMusic::AddTrack(const char* fileName)
{
    // Tracks past MaxTracks, paths that escape the game folder and files that fail to open are
    // dropped without a message.
    if (!AudioOn() || trackCount >= MaxTracks || !IsContainedGamePath(fileName))
        return;
    CFile probe;
    if (!probe.Open(fileName))
        return;
    probe.Close();
    playlist[trackCount] = fileName;
    ++trackCount;
}

void CMusic::OpenCurrentTrack()
{
    file.Close();
    fileSize = 0;
    readPosition = 0;
    // An out-of-range index leaves the file closed with size 0, so LoadBufferPart finds nothing to
    // read.
    if (currentTrack < 0 || currentTrack >= trackCount)
        return;
    fileSize = streambuffer::OpenStreamFile(file, playlist[currentTrack]);
}

void CMusic::NextTrack()
{
    // Repeat rewinds the open file instead of advancing; otherwise the index wraps to 0 after the
    // last track.
    if (repeatTrack && file.IsOpen())
    {
        file.Seek(0);
        readPosition = 0;
        return;
    }
    ++currentTrack;
    if (currentTrack >= trackCount || currentTrack < 0)
        currentTrack = 0;
    OpenCurrentTrack();
}

void CMusic::Play(int track, bool repeat)
{
    if (!AudioOn() || buffer == nullptr || trackCount == 0)
        return;
    if (playing)
        Stop();
    currentTrack = (track >= 0 && track < trackCount) ? track : 0;
    OpenCurrentTrack();
    currentHalf = 0;
    repeatTrack = repeat;
    // Both halves are filled before play starts at position 0, so the whole looping buffer holds
    // music. currentHalf 0 marks the half that plays first.
    LoadBufferPart(0);
    LoadBufferPart(1);
    volume = Config.MusicVolume;
    Check("CMusic::Play()/1", plat::SetSoundBufferPosition(buffer, 0));
    Check("CMusic::Play()/1", plat::PlaySoundBuffer(buffer, true));
    SetVolume(volume);
    playing = true;
}

void CMusic::Stop()
{
    streambuffer::Stop(buffer, file, playing);
}

void CMusic::SetVolume(int percent)
{
    streambuffer::SetVolume(buffer, "CMusic::SetVolume()/1", percent, volume);
}

void CMusic::LoadBufferPart(int half)
{
    if (buffer == nullptr || half < 0 || half > 1)
        return;
    void* region[2] = {nullptr, nullptr};
    uint32_t length[2] = {0, 0};
    Check("CMusic::LoadBufferPart()/1", plat::LockSoundBuffer(buffer, static_cast<uint32_t>(half * HalfBytes),
                                                              HalfBytes, &region[0], &length[0], &region[1],
                                                              &length[1]));
    // The locked range can come back in two pieces, and each is filled separately.
    for (int k = 0; k < 2; ++k)
    {
        auto* p = static_cast<uint8_t*>(region[k]);
        int len = static_cast<int>(length[k]);
        if (p == nullptr || len <= 0)
            continue;
        // Chain tracks until the region is full; a whole pass over the list without a byte is silence.
        int filled = 0;
        // idle counts track changes in a row that yielded no bytes. With 2 unreadable tracks, idle
        // reaches 1 and then 2 with a NextTrack after each; at 3 the rest is zeroed.
        int idle = 0;
        while (filled < len)
        {
            int remain = file.IsOpen() ? std::max(fileSize - readPosition, 0) : 0;
            int n = std::min(len - filled, remain);
            int got = 0;
            if (n > 0)
            {
                got = std::max(file.Read(p + filled, n), 0);
                filled += got;
                readPosition += got;
            }
            if (filled >= len)
                break;
            if (got > 0)
                idle = 0;
            else if (++idle > trackCount)
            {
                std::memset(p + filled, 0, static_cast<size_t>(len - filled));
                break;
            }
            NextTrack();
        }
    }
    Check("CMusic::LoadBufferPart()/2", plat::UnlockSoundBuffer(buffer, region[0], length[0], region[1], length[1]));
}

void CMusic::UpdateMusic()
{
    if (!AudioOn() || buffer == nullptr || !playing)
        return;
    int h = streambuffer::FollowVolumeAndCursor(buffer, volume, HalfBytes);
    // When the returned half differs, the half just finished (currentHalf) is refilled while the
    // other one plays.
    if (h != currentHalf)
    {
        LoadBufferPart(currentHalf);
        currentHalf = h;
    }
}

void CMusic::Release()
{
    // The buffer is released only if one exists; the file is closed and playing cleared with it.
    if (buffer != nullptr)
    {
        streambuffer::ReleaseBuffer(buffer);
        playing = false;
        file.Close();
    }
    if (this == &TheMusic)
        TheSoundStream.Release();
}
