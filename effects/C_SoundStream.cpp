// The cutscene sound stream: one file, then silence, ending by itself.
#include "effects/C_SoundStream.h"

#include "effects/C_Music.h"
#include "effects/C_StreamBuffer.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_Audio.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

CSoundStream TheSoundStream;

using streambuffer::AudioOn;
using streambuffer::Check;

CSoundStream::~CSoundStream()
{
    // The shared helper stops the buffer before releasing it and sets the pointer to null.
    streambuffer::ReleaseBuffer(buffer);
}

void CSoundStream::Init()
{
    // The buffer-null test makes repeated Init calls create only one buffer; it is stereo, 22050
    // Hz and 16-bit, with volume control only.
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
    // A name that fails IsContainedGamePath leaves fileSize at 0, so both halves load as silence,
    // halfHasSound stays false, and the first half change in UpdateStream stops the stream.
    if (IsContainedGamePath(fileName))
        fileSize = streambuffer::OpenStreamFile(file, fileName);
    currentHalf = 0;
    // Both halves are filled before playback starts so the cursor never reaches unfilled data; the
    // buffer then loops until UpdateStream stops it.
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
    streambuffer::Stop(buffer, file, playing);
}

void CSoundStream::SetVolume(int percent)
{
    streambuffer::SetVolume(buffer, "CSoundStream::SetVolume()/1", percent, volume);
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
        // remain is clamped at 0, so once readPosition reaches fileSize, or no file is open, n and
        // got are 0 and the region only gets zeroed.
        int remain = file.IsOpen() ? std::max(fileSize - readPosition, 0) : 0;
        int n = std::min(len, remain);
        int got = n > 0 ? std::max(file.Read(p, n), 0) : 0;
        readPosition += got;
        if (got < n)
            readPosition = fileSize; // the file ended early
        total += got;
        // Zeroing the rest of each region turns the part after the end of the file into silence,
        // so the looping buffer does not replay old data.
        std::memset(p + got, 0, static_cast<size_t>(len - got));
    }
    // A half counts as holding sound if any file byte went into either region.
    halfHasSound[half] = total > 0;
    Check("CSoundStream::LoadBufferPart()/2",
          plat::UnlockSoundBuffer(buffer, region[0], length[0], region[1], length[1]));
}

void CSoundStream::UpdateStream()
{
    if (!AudioOn() || buffer == nullptr || !playing)
        return;
    int h = streambuffer::FollowVolumeAndCursor(buffer, volume, CMusic::HalfBytes);
    // While the cursor stays in currentHalf, the other half already holds the next data.
    if (h == currentHalf)
        return;
    // The stream ends when the cursor enters a half that holds nothing of the file.
    if (!halfHasSound[h])
    {
        Stop();
        return;
    }
    // The half the cursor just left is refilled while h plays. For example, when the cursor moves
    // from half 0 to 1, half 0 gets the next file bytes, ready for when the cursor wraps back to
    // 0.
    LoadBufferPart(currentHalf);
    currentHalf = h;
}

void CSoundStream::Release()
{
    if (buffer == nullptr)
        return;
    streambuffer::ReleaseBuffer(buffer);
    // Release clears playing and closes the file itself, because streambuffer::Stop would return
    // early if audio is off.
    playing = false;
    file.Close();
}
