// Music: a playlist streamed through a one-second looping buffer refilled by halves.
#pragma once

#include "engine/C_File.h"
#include "engine/C_Str.h"

namespace plat
{
struct SoundBuffer;
}

class CMusic
{
  public:
    static constexpr int MaxTracks = 64;
    static constexpr int BufferBytes = 88200; // one second, stereo 16-bit 22050 Hz
    static constexpr int HalfBytes = 44100;

    CMusic() = default;
    ~CMusic();
    CMusic(const CMusic&) = delete;
    CMusic& operator=(const CMusic&) = delete;

    // The global music object also creates and releases the global sound stream.
    void Init();
    void Clear();
    void AddTrack(const char* fileName);
    void Play(int track, bool repeat);
    void Stop();
    void SetVolume(int volume);
    void UpdateMusic();
    void Release();
    void LoadBufferPart(int half);

    plat::SoundBuffer* buffer = nullptr;
    CFile file;
    int currentHalf = 0;
    int fileSize = 0;
    int readPosition = 0;
    int volume = 0;
    CStr playlist[MaxTracks];
    int trackCount = 0;
    int currentTrack = 0;
    bool playing = false;
    bool repeatTrack = false;

  private:
    void OpenCurrentTrack();
    void NextTrack();
};

extern CMusic TheMusic;

// True for a game path that stays inside the data folder: no "..", no absolute path, no drive.
bool IsContainedGamePath(const char* path);
