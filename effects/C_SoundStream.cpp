// The cutscene sound stream: one file, then silence, ending by itself.
#include "effects/C_SoundStream.h"

#include "effects/C_Music.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_Audio.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

CSoundStream TheSoundStream;

namespace
{
bool AudioOn()
{
    return Config.AudioEnabled != 0;
}

void Check(const char* tag, long result)
{
    if (result != plat::AUDIO_OK)
        ReportFatalDSoundError(tag, result);
}
} // namespace

CSoundStream::~CSoundStream()
{
    if (buffer != nullptr)
    {
        plat::StopSoundBuffer(buffer);
        plat::ReleaseSoundBuffer(buffer);
        buffer = nullptr;
    }
}

void CSoundStream::Init()
{
    if (!AudioOn() || buffer != nullptr)
        return;
    Check("CSoundStream::Init/1",
          plat::CreateSoundBuffer(2, 22050, 16, CMusic::BufferBytes, plat::AUDIO_CTRL_VOLUME, &buffer));
}

void CSoundStream::Play(const char* fileName)
{
    if (!AudioOn() || buffer == nullptr)
        return;
    if (playing)
        Stop();
    file.Close();
    fileSize = 0;
    readPosition = 0;
    if (IsContainedGamePath(fileName) && file.Open(fileName))
    {
        int size = file.GetSize();
        fileSize = size > 0 ? (size & ~3) : 0; // whole stereo frames
    }
    currentHalf = 0;
    LoadBufferPart(0);
    LoadBufferPart(1);
    volume = Config.SoundVolume;
    SetVolume(volume);
    Check("CSoundStream::Play()/1", plat::SetSoundBufferPosition(buffer, 0));
    Check("CSoundStream::Play()/1", plat::PlaySoundBuffer(buffer, true));
    playing = true;
}

void CSoundStream::Stop()
{
    if (!AudioOn() || !playing)
        return;
    playing = false;
    if (buffer != nullptr)
        plat::StopSoundBuffer(buffer);
    file.Close();
}

void CSoundStream::SetVolume(int percent)
{
    if (!AudioOn() || buffer == nullptr)
        return;
    Check("CSoundStream::SetVolume()/1",
          plat::SetSoundBufferVolume(buffer, GlobalFunc::VolumeToDirectSound(percent)));
    volume = percent;
}

void CSoundStream::LoadBufferPart(int half)
{
    if (buffer == nullptr || half < 0 || half > 1)
        return;
    void* region[2] = {nullptr, nullptr};
    uint32_t length[2] = {0, 0};
    Check("CSoundStream::LoadBufferPart()/1",
          plat::LockSoundBuffer(buffer, static_cast<uint32_t>(half * CMusic::HalfBytes), CMusic::HalfBytes,
                                &region[0], &length[0], &region[1], &length[1]));
    int total = 0;
    for (int k = 0; k < 2; ++k)
    {
        auto* p = static_cast<uint8_t*>(region[k]);
        int len = static_cast<int>(length[k]);
        if (p == nullptr || len <= 0)
            continue;
        int remain = file.IsOpen() ? std::max(fileSize - readPosition, 0) : 0;
        int n = std::min(len, remain);
        int got = n > 0 ? std::max(file.Read(p, n), 0) : 0;
        readPosition += got;
        if (got < n)
            readPosition = fileSize; // the file ended early
        total += got;
        std::memset(p + got, 0, static_cast<size_t>(len - got));
    }
    halfHasSound[half] = total > 0;
    Check("CSoundStream::LoadBufferPart()/2",
          plat::UnlockSoundBuffer(buffer, region[0], length[0], region[1], length[1]));
}

void CSoundStream::UpdateStream()
{
    if (!AudioOn() || buffer == nullptr || !playing)
        return;
    if (Config.MusicVolume != volume)
    {
        Check("CMusic::UpdateMusic()/UpdateVolume",
              plat::SetSoundBufferVolume(buffer, GlobalFunc::VolumeToDirectSound(Config.MusicVolume)));
        volume = Config.MusicVolume;
    }
    uint32_t cursor = 0;
    Check("CMusic::UpdateMusic()", plat::GetSoundBufferPosition(buffer, &cursor, nullptr));
    int h = static_cast<int>(cursor / CMusic::HalfBytes);
    if (h > 1)
        h = 1;
    if (h == currentHalf)
        return;
    // The stream ends when the cursor enters a half that holds nothing of the file.
    if (!halfHasSound[h])
    {
        Stop();
        return;
    }
    LoadBufferPart(currentHalf);
    currentHalf = h;
}

void CSoundStream::Release()
{
    if (buffer == nullptr)
        return;
    plat::StopSoundBuffer(buffer);
    plat::ReleaseSoundBuffer(buffer);
    buffer = nullptr;
    playing = false;
    file.Close();
}
