// A sound stream: one file played once through a looping buffer refilled by halves.
#pragma once

#include "engine/C_File.h"

namespace plat
{
struct SoundBuffer;
}

class CSoundStream
{
  public:
    CSoundStream() = default;
    ~CSoundStream();
    CSoundStream(const CSoundStream&) = delete;
    CSoundStream& operator=(const CSoundStream&) = delete;

    void Init();
    void Play(const char* fileName);
    void Stop();
    void SetVolume(int volume);
    void UpdateStream();
    void Release();
    void LoadBufferPart(int half);

    plat::SoundBuffer* buffer = nullptr;
    CFile file;
    int currentHalf = 0;
    int fileSize = 0;
    int readPosition = 0;
    int volume = 0;
    bool playing = false; // what the cutscene's WAITSOUND waits on

  private:
    bool halfHasSound[2] = {false, false};
};

extern CSoundStream TheSoundStream;
