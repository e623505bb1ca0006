// The sound layer: our mixer on the audio device, with DirectSound meanings.
//
// Buffers hold 16-bit PCM (1 or 2 channels). Volume is in hundredths of a decibel (-10000 .. 0,
// gain = 10^(v/2000), -10000 is silence); pan is -10000 .. 10000 (a positive pan lowers the left
// channel by pan/100 dB, a negative pan the right one; 0 is full level on both). Play continues
// from the play cursor and Stop keeps it; a one-shot buffer that reaches its end stops with its
// cursor back at 0; a looping buffer plays on from its start. Every call is safe against the
// mixing thread. Without a device the layer is silent but the cursors of playing buffers still
// advance with the tick count, so streams end and waits return.
#pragma once

#include <cstdint>

namespace plat
{
// Result codes (DirectSound values; 0 is success, failures are negative).
constexpr long AUDIO_OK = 0;
constexpr long AUDIO_ERR_GENERIC = static_cast<long>(static_cast<int32_t>(0x80004005u));
constexpr long AUDIO_ERR_INVALIDPARAM = static_cast<long>(static_cast<int32_t>(0x80070057u));
constexpr long AUDIO_ERR_OUTOFMEMORY = static_cast<long>(static_cast<int32_t>(0x8007000Eu));
constexpr long AUDIO_ERR_INVALIDCALL = static_cast<long>(static_cast<int32_t>(0x88780032u));
constexpr long AUDIO_ERR_CONTROLUNAVAIL = static_cast<long>(static_cast<int32_t>(0x8878001Eu));
constexpr long AUDIO_ERR_BADFORMAT = static_cast<long>(static_cast<int32_t>(0x88780064u));

// Buffer creation flags.
constexpr uint32_t AUDIO_CTRL_PAN = 0x40;
constexpr uint32_t AUDIO_CTRL_VOLUME = 0x80;

// The largest buffer the layer creates, in bytes.
constexpr uint32_t AUDIO_MAX_BUFFER_BYTES = 0x0FFFFFFF;

constexpr long AUDIO_VOLUME_MIN = -10000;
constexpr long AUDIO_VOLUME_MAX = 0;
constexpr long AUDIO_PAN_LEFT = -10000;
constexpr long AUDIO_PAN_RIGHT = 10000;

struct SoundBuffer; // opaque

// Opens the audio device with the primary format (rate in Hz, 8 or 16 bits, 1 or 2 channels) and
// starts mixing. Returns true when a device plays; false leaves the layer silent (no device, or
// SDL audio unavailable) and the game runs on. A second call closes the first device.
bool AudioInit(int rate, int bits, int channels);
// For tests and tools: no device, no clock; cursors move only through RenderAudio.
void AudioInitRenderOnly(int rate, int channels);
// Closes the device; buffers still alive stay valid (silent) and may be released later.
void AudioShutdown();
// True while a real device is open.
bool AudioDeviceOpen();
// The mixing format: rate in Hz and output channels.
int AudioMixRate();
int AudioMixChannels();

// Creates a buffer of `bytes` bytes of 16-bit PCM, zero-filled. Fails with AUDIO_ERR_INVALIDPARAM
// for a size of 0 or above AUDIO_MAX_BUFFER_BYTES, and with AUDIO_ERR_BADFORMAT for a format
// other than 16 bits, 1 or 2 channels, 1000 .. 192000 Hz. An odd trailing byte is never played.
long CreateSoundBuffer(int channels, int rate, int bits, uint32_t bytes, uint32_t flags, SoundBuffer** out);
// A new buffer sharing the source's sample data, with its own cursor, volume and pan.
long DuplicateSoundBuffer(SoundBuffer* source, SoundBuffer** out);
// Stops the buffer and frees it; shared data lives on while a duplicate holds it.
void ReleaseSoundBuffer(SoundBuffer* buffer);

// Access to the bytes from `offset` (wrapping at the end of a looping ring): one or two regions.
// The written bytes take effect at Unlock.
long LockSoundBuffer(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** region1, uint32_t* size1,
                     void** region2, uint32_t* size2);
long UnlockSoundBuffer(SoundBuffer* buffer, void* region1, uint32_t size1, void* region2, uint32_t size2);

// Plays from the current cursor; on a playing buffer only the loop flag changes.
long PlaySoundBuffer(SoundBuffer* buffer, bool loop);
// Stops; the cursor stays where it is.
long StopSoundBuffer(SoundBuffer* buffer);
long SetSoundBufferVolume(SoundBuffer* buffer, long volume);
long GetSoundBufferVolume(SoundBuffer* buffer, long* volume);
long SetSoundBufferPan(SoundBuffer* buffer, long pan);
long GetSoundBufferPan(SoundBuffer* buffer, long* pan);
// Cursor in bytes, rounded down to whole frames.
long SetSoundBufferPosition(SoundBuffer* buffer, uint32_t byteOffset);
// Play cursor in bytes (whole frames); the write cursor is the play cursor.
long GetSoundBufferPosition(SoundBuffer* buffer, uint32_t* playCursor, uint32_t* writeCursor);
long GetSoundBufferStatus(SoundBuffer* buffer, bool* playing, bool* looping);

// Mixes `frames` frames of every playing buffer into `out` (interleaved 16-bit, AudioMixChannels()
// per frame) and advances their cursors. With a device open the device calls this itself.
void RenderAudio(int16_t* out, int frames);

// The gains the mixer applies, in 1/65536 units (65536 = full level, 0 = silence).
int32_t VolumeToGain(long volume);
void PanToGains(long volume, long pan, int32_t* left, int32_t* right);
} // namespace plat
