// The mixer on SDL2 audio: static and streaming buffers summed with gain and pan into the device.
#include "platform/P_Audio.h"
#include "platform/P_System.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// Lock and Unlock copy raw bytes into the int16_t samples, and the device callback writes int16_t
// into SDL's byte stream, so the byte order of the data must be the machine's.
static_assert(std::endian::native == std::endian::little, "sample data is little-endian");

namespace
{
// Unit gain in 16.16 fixed point. A sample times a gain of at most 65536 still fits in int32_t,
// and the mixer shifts the product back down by 16.
constexpr int FullGain = 65536;
// RenderLocked splits any request into passes of at most this many frames, because the accumulator
// holds exactly that many stereo frames.
constexpr int ChunkFrames = 4096;  // mixed per pass
// The device buffer: 23 ms at 22,050 Hz, far below half a stream ring; closing the device waits
// for the device thread to finish a period, so a shorter one ends the program sooner.
constexpr int DeviceFrames = 512;

// Shared through shared_ptr between a buffer and its duplicates, so one copy of the PCM serves
// several voices.
struct SampleData
{
    // For example, 5 bytes take 3 words. Byte copies of up to `bytes` bytes from offset 0
    // therefore stay inside the vector.
    std::vector<int16_t> samples; // padded to whole 16-bit words
    uint32_t bytes = 0;
    // For example, 10 bytes of stereo give 10 / 4 = 2 frames, and the last 2 bytes are never
    // mixed.
    uint32_t frames = 0; // whole frames; a trailing partial frame is never played
    int channels = 1;
    int rate = 22050;
};
} // namespace

// One voice. Create and Duplicate allocate it and register it in the mixer's list. Every field is
// read and written only under the mixer's lock.
struct plat::SoundBuffer
{
    std::shared_ptr<SampleData> data;
    uint32_t flags = 0;
    uint32_t frame = 0; // play cursor in frames
    uint32_t frac = 0;  // 16-bit fraction when the rate differs from the mixer's
    long volume = 0;
    long pan = 0;
    // Derived from volume and pan by UpdateGains. The default FullGain on both sides matches the
    // default volume 0 and pan 0.
    int32_t gainLeft = FullGain;
    int32_t gainRight = FullGain;
    bool playing = false;
    bool looping = false;
    bool locked = false;
    uint32_t lockOffset = 0;
    uint32_t lockBytes = 0;
    std::vector<uint8_t> scratch; // what Lock hands out; copied into the data at Unlock
    // Lets ReleaseSoundBuffer find the entry without a search. It is kept current when another
    // entry is moved into a freed slot.
    size_t index = 0;             // position in the mixer's list
};

namespace
{
using plat::SoundBuffer;

// The one shared mixing state. API calls and the SDL device thread both reach it, and `lock`
// guards every field.
struct Mixer
{
    std::mutex lock;
    std::vector<SoundBuffer*> buffers;
    int rate = 22050;
    int channels = 2;
    SDL_AudioDeviceID device = 0;
    // Set only when AudioInit started SDL's audio subsystem itself, so CloseDevice quits only what
    // this layer opened.
    bool ownsSubsystem = false;
    // When set, AdvanceSilent does nothing and cursors move only through RenderAudio.
    bool renderOnly = false;
    // Silent layer: cursors follow the tick count.
    bool clockRunning = false;
    uint32_t lastTick = 0;
    // Leftover product of milliseconds and rate, always below 1000, carried so that fractions of a
    // frame add up across calls.
    uint64_t tickRemainder = 0;
    // Always stereo, even for mono output. Mono output is averaged from the two sides at the end
    // of each pass.
    std::vector<int32_t> accumulator = std::vector<int32_t>(ChunkFrames * 2);
    // The scratch of the last buffer locked whole, kept for the next one: loading samples one
    // after another reuses the same memory.
    std::vector<uint8_t> spareScratch;
};

Mixer& M()
{
    static Mixer* mixer = new Mixer; // never destroyed: buffers may be released during exit
    return *mixer;
}

// Source frames per output frame in 16.16. For example, 11025 Hz mixed at 22050 gives (11025 <<
// 16) / 22050 = 32768, half a frame per output frame. Equal rates give 0x10000, which selects
// MixVoice's direct path.
uint32_t StepOf(const SampleData& d, int mixRate)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(d.rate) << 16) / static_cast<uint64_t>(mixRate));
}

// Puts a one-shot voice back at the start, so the next Play begins from frame 0.
void StopAtEnd(SoundBuffer* v)
{
    v->playing = false;
    v->frame = 0;
    v->frac = 0;
}

// Moves a playing voice on by `n` output frames without mixing it.
void AdvanceVoice(SoundBuffer* v, uint64_t n, int mixRate)
{
    const SampleData& d = *v->data;
    if (d.frames == 0)
    {
        StopAtEnd(v);
        return;
    }
    // Computed in 64 bits because the silent clock can ask for many frames at once. The whole part
    // moves the frame, and the low 16 bits stay in frac.
    uint64_t advance = n * StepOf(d, mixRate) + v->frac;
    uint64_t target = v->frame + (advance >> 16);
    v->frac = static_cast<uint32_t>(advance & 0xFFFF);
    // For example, with 1000 frames, frame 900, step 0x10000 and n = 300, target is 1200. A
    // looping voice goes to 200, and a one-shot voice stops.
    if (target < d.frames)
        v->frame = static_cast<uint32_t>(target);
    else if (v->looping)
        v->frame = static_cast<uint32_t>(target % d.frames);
    else
        StopAtEnd(v);
}

// Adds `n` output frames of a playing voice to the stereo accumulator and advances it.
void MixVoice(SoundBuffer* v, int32_t* acc, uint32_t n, int mixRate)
{
    const SampleData& d = *v->data;
    if (d.frames == 0)
    {
        StopAtEnd(v);
        return;
    }
    const int32_t gl = v->gainLeft, gr = v->gainRight;
    // A voice at zero gain on both sides is not mixed, but it still advances, so its cursor and
    // its end match a voice that is heard.
    if (gl == 0 && gr == 0)
    {
        AdvanceVoice(v, n, mixRate);
        return;
    }
    const int16_t* s = d.samples.data();
    const uint32_t step = StepOf(d, mixRate);
    uint32_t done = 0;
    // Same rate: whole runs are copied with no stepping.
    if (step == 0x10000)
    {
        while (done < n)
        {
            // Each run ends at the data's end at the latest, so the inner loops never read past
            // the last frame. After each run the voice wraps to 0 or stops.
            uint32_t run = std::min(n - done, d.frames - v->frame);
            int32_t* a = acc + 2 * done;
            if (d.channels == 1)
            {
                // Mono: the one sample goes to both sides, each weighted by its own gain.
                const int16_t* p = s + v->frame;
                for (uint32_t i = 0; i < run; ++i)
                {
                    int32_t x = p[i];
                    a[2 * i] += (x * gl) >> 16;
                    a[2 * i + 1] += (x * gr) >> 16;
                }
            }
            else
            {
                const int16_t* p = s + 2 * static_cast<size_t>(v->frame);
                for (uint32_t i = 0; i < run; ++i)
                {
                    a[2 * i] += (static_cast<int32_t>(p[2 * i]) * gl) >> 16;
                    a[2 * i + 1] += (static_cast<int32_t>(p[2 * i + 1]) * gr) >> 16;
                }
            }
            done += run;
            v->frame += run;
            if (v->frame >= d.frames)
            {
                if (!v->looping)
                {
                    StopAtEnd(v);
                    return;
                }
                v->frame = 0;
            }
        }
        return;
    }
    // Another rate: nearest sample, 16.16 stepping.
    for (; done < n; ++done)
    {
        int32_t l, r;
        if (d.channels == 1)
            l = r = s[v->frame];
        else
        {
            l = s[2 * static_cast<size_t>(v->frame)];
            r = s[2 * static_cast<size_t>(v->frame) + 1];
        }
        acc[2 * done] += (l * gl) >> 16;
        acc[2 * done + 1] += (r * gr) >> 16;
        // frac is below 0x10000, and step is at most (192000 << 16) / 1000, so the sum cannot
        // overflow 32 bits.
        uint32_t next = v->frac + step;
        v->frac = next & 0xFFFF;
        uint64_t f = static_cast<uint64_t>(v->frame) + (next >> 16);
        if (f >= d.frames)
        {
            if (!v->looping)
            {
                StopAtEnd(v);
                return;
            }
            // The modulo also handles a step that jumps past the end by more than one length.
            f %= d.frames;
        }
        v->frame = static_cast<uint32_t>(f);
    }
}

// Mixes under the lock. `out` holds frames × channels samples.
void RenderLocked(Mixer& m, int16_t* out, int frames)
{
    while (frames > 0)
    {
        int n = std::min(frames, ChunkFrames);
        int32_t* acc = m.accumulator.data();
        // Each pass starts from silence. Voices are summed in 32 bits and clamped only once, at
        // output.
        std::fill(acc, acc + 2 * n, 0);
        for (SoundBuffer* v : m.buffers)
            if (v->playing)
                MixVoice(v, acc, static_cast<uint32_t>(n), m.rate);
        if (m.channels == 2)
        {
            for (int i = 0; i < 2 * n; ++i)
                out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
        }
        else
        {
            // Mono output is the mean of the two accumulated sides, clamped to 16 bits.
            for (int i = 0; i < n; ++i)
                out[i] = static_cast<int16_t>(std::clamp((acc[2 * i] + acc[2 * i + 1]) / 2, -32768, 32767));
        }
        // `out` advances by the interleaved sample count, which is frames times output channels.
        out += n * m.channels;
        frames -= n;
    }
}

// Without a device the cursors of playing buffers follow the tick count.
void AdvanceSilent(Mixer& m)
{
    // Runs only in the silent layer. With a device, or in render-only mode, cursors move only
    // while mixing.
    if (m.device != 0 || m.renderOnly)
        return;
    uint32_t now = plat::GetTickCount();
    bool anyPlaying = false;
    for (SoundBuffer* v : m.buffers)
        anyPlaying = anyPlaying || v->playing;
    // When nothing plays, the clock just restarts at now. Idle time is thus never charged to a
    // buffer that starts later.
    if (!anyPlaying || !m.clockRunning)
    {
        m.clockRunning = true;
        m.lastTick = now;
        m.tickRemainder = 0;
        return;
    }
    // The signed difference of the unsigned ticks stays right across a wraparound of the tick
    // counter. A zero or negative span is ignored.
    int32_t elapsed = static_cast<int32_t>(now - m.lastTick);
    m.lastTick = now;
    if (elapsed <= 0)
        return;
    // For example, 15 ms at 22050 Hz is 330750: 330 frames now, with 750 carried into the next
    // call.
    uint64_t total = static_cast<uint64_t>(elapsed) * static_cast<uint64_t>(m.rate) + m.tickRemainder;
    uint64_t n = total / 1000;
    m.tickRemainder = total % 1000;
    if (n == 0)
        return;
    for (SoundBuffer* v : m.buffers)
        if (v->playing)
            AdvanceVoice(v, n, m.rate);
}

void UpdateGains(SoundBuffer* v)
{
    plat::PanToGains(v->volume, v->pan, &v->gainLeft, &v->gainRight);
}

// Sets the volume or the pan: a value in range, on a buffer made with that control.
long SetGainControl(SoundBuffer* buffer, long SoundBuffer::*control, long value, long lowest, long highest,
                    uint32_t flag)
{
    // The range is checked before the control flag, so an out-of-range value gives INVALIDPARAM
    // even on a buffer without that control.
    if (buffer == nullptr || value < lowest || value > highest)
        return plat::AUDIO_ERR_INVALIDPARAM;
    if ((buffer->flags & flag) == 0)
        return plat::AUDIO_ERR_CONTROLUNAVAIL;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    // Brings the cursors up to now before the state changes, as every entry point that touches
    // playback does.
    AdvanceSilent(m);
    buffer->*control = value;
    UpdateGains(buffer);
    return plat::AUDIO_OK;
}

long GetGainControl(SoundBuffer* buffer, long SoundBuffer::*control, long* value)
{
    if (buffer == nullptr || value == nullptr)
        return plat::AUDIO_ERR_INVALIDPARAM;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    *value = buffer->*control;
    return plat::AUDIO_OK;
}

void SDLCALL DeviceCallback(void*, Uint8* stream, int len)
{
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    // len is in bytes. A 512-frame stereo period is 2048 bytes, giving 512 frames. Any bytes that
    // do not fill a frame are zeroed below.
    int frames = len / (2 * m.channels);
    RenderLocked(m, reinterpret_cast<int16_t*>(stream), frames);
    int used = frames * 2 * m.channels;
    if (used < len)
        std::memset(stream + used, 0, static_cast<size_t>(len - used));
}

void CloseDevice()
{
    Mixer& m = M();
    SDL_AudioDeviceID device;
    bool owns;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        device = m.device;
        owns = m.ownsSubsystem;
    }
    if (device != 0)
        SDL_CloseAudioDevice(device); // waits for a running callback; our lock is not held
    if (owns)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard<std::mutex> guard(m.lock);
    m.device = 0;
    m.ownsSubsystem = false;
    // Clearing clockRunning makes the next silent-layer call restart the clock instead of counting
    // time from the old device.
    m.renderOnly = false;
    m.clockRunning = false;
}
} // namespace

namespace plat
{
// For example, -600 gives 10^-0.3 × 65536 ≈ 32846, roughly half level. Anything at or below -10000
// is exactly 0, and 0 or above is exactly 65536.
int32_t VolumeToGain(long volume)
{
    if (volume <= AUDIO_VOLUME_MIN)
        return 0;
    if (volume >= 0)
        return FullGain;
    return static_cast<int32_t>(std::lround(std::pow(10.0, static_cast<double>(volume) / 2000.0) * FullGain));
}

// For example, volume -1000 and pan 2000 give a left gain of 10^-1.5 × 65536 ≈ 2072 and a right
// gain of 10^-0.5 × 65536 ≈ 20724. A pan at either extreme silences the far side completely.
void PanToGains(long volume, long pan, int32_t* left, int32_t* right)
{
    volume = std::clamp(volume, AUDIO_VOLUME_MIN, AUDIO_VOLUME_MAX);
    pan = std::clamp(pan, AUDIO_PAN_LEFT, AUDIO_PAN_RIGHT);
    if (volume <= AUDIO_VOLUME_MIN)
    {
        *left = *right = 0;
        return;
    }
    long leftDb = volume - (pan > 0 ? pan : 0);
    long rightDb = volume - (pan < 0 ? -pan : 0);
    *left = pan >= AUDIO_PAN_RIGHT ? 0 : static_cast<int32_t>(std::lround(std::pow(10.0, leftDb / 2000.0) * FullGain));
    *right = pan <= AUDIO_PAN_LEFT ? 0 : static_cast<int32_t>(std::lround(std::pow(10.0, rightDb / 2000.0) * FullGain));
}

// Any earlier device is closed first. The mixer takes the requested rate and channels even if no
// device opens, so the silent layer runs at that format.
bool AudioInit(int rate, int bits, int channels)
{
    CloseDevice();
    Mixer& m = M();
    // Out-of-range rates and channel counts fall back to 22050 Hz stereo instead of failing.
    if (rate < 1000 || rate > 192000)
        rate = 22050;
    if (channels != 1 && channels != 2)
        channels = 2;
    (void)bits; // the device takes 16-bit samples; SDL converts to what the hardware wants
    {
        std::lock_guard<std::mutex> guard(m.lock);
        AdvanceSilent(m);
        m.rate = rate;
        m.channels = channels;
        m.clockRunning = false;
    }
    bool owns = false;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        owns = true;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = DeviceFrames;
    want.callback = DeviceCallback;
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts to the hardware itself, so the callback always
    // receives the requested 16-bit format.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
    {
        if (owns)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m.lock);
        m.device = device;
        m.ownsSubsystem = owns;
    }
    // Callbacks start only after the device id is stored, so CloseDevice can always find a running
    // device.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void AudioInitRenderOnly(int rate, int channels)
{
    CloseDevice();
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    m.rate = (rate < 1000 || rate > 192000) ? 22050 : rate;
    m.channels = (channels == 1) ? 1 : 2;
    m.renderOnly = true;
}

void AudioShutdown()
{
    CloseDevice();
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    // The kept spare scratch is released here. Buffers that are still alive keep their own data.
    std::vector<uint8_t>().swap(m.spareScratch);
}

bool AudioDeviceOpen()
{
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.device != 0;
}

int AudioMixRate()
{
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.rate;
}

int AudioMixChannels()
{
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.channels;
}

// *out is cleared first, so the caller sees null after any failure.
long CreateSoundBuffer(int channels, int rate, int bits, uint32_t bytes, uint32_t flags, SoundBuffer** out)
{
    if (out == nullptr)
        return AUDIO_ERR_INVALIDPARAM;
    *out = nullptr;
    if (bytes == 0 || bytes > AUDIO_MAX_BUFFER_BYTES)
        return AUDIO_ERR_INVALIDPARAM;
    if (bits != 16 || (channels != 1 && channels != 2) || rate < 1000 || rate > 192000)
        return AUDIO_ERR_BADFORMAT;
    auto data = std::make_shared<SampleData>();
    try
    {
        // The samples are zero-filled and sized in 16-bit words. A failed allocation is reported
        // as AUDIO_ERR_OUTOFMEMORY.
        data->samples.assign((static_cast<size_t>(bytes) + 1) / 2, 0);
    }
    catch (const std::bad_alloc&)
    {
        return AUDIO_ERR_OUTOFMEMORY;
    }
    data->bytes = bytes;
    data->channels = channels;
    data->rate = rate;
    data->frames = bytes / static_cast<uint32_t>(2 * channels);
    auto* buffer = new SoundBuffer;
    buffer->data = std::move(data);
    buffer->flags = flags;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    buffer->index = m.buffers.size();
    m.buffers.push_back(buffer);
    *out = buffer;
    return AUDIO_OK;
}

// Shares the sample data and copies the flags, volume and pan. The cursor, the play state and the
// loop state start fresh.
long DuplicateSoundBuffer(SoundBuffer* source, SoundBuffer** out)
{
    if (source == nullptr || out == nullptr)
        return AUDIO_ERR_INVALIDPARAM;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    auto* buffer = new SoundBuffer;
    buffer->data = source->data;
    buffer->flags = source->flags;
    buffer->volume = source->volume;
    buffer->pan = source->pan;
    UpdateGains(buffer);
    buffer->index = m.buffers.size();
    m.buffers.push_back(buffer);
    *out = buffer;
    return AUDIO_OK;
}

// Removal swaps the last entry into the freed slot and fixes that entry's index. The comparison
// skips a buffer that is not at its recorded slot.
void ReleaseSoundBuffer(SoundBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    Mixer& m = M();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        size_t i = buffer->index;
        if (i < m.buffers.size() && m.buffers[i] == buffer)
        {
            m.buffers[i] = m.buffers.back();
            m.buffers[i]->index = i;
            m.buffers.pop_back();
        }
    }
    // Deleted after the lock is dropped. By then the buffer is out of the list, so the device
    // callback cannot reach it.
    delete buffer;
}

// Regions point into a per-buffer scratch copy, not the live samples, so the mixer never reads a
// half-written region. For example, with 8000 bytes, offset 6000 and a request of 4000 bytes,
// region 1 is 2000 bytes at 6000 and region 2 is 2000 bytes at 0.
long LockSoundBuffer(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** region1, uint32_t* size1,
                     void** region2, uint32_t* size2)
{
    if (buffer == nullptr || region1 == nullptr || size1 == nullptr)
        return AUDIO_ERR_INVALIDPARAM;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    const SampleData& d = *buffer->data;
    if (bytes == 0 || bytes > d.bytes || offset >= d.bytes)
        return AUDIO_ERR_INVALIDPARAM;
    if (buffer->locked)
        return AUDIO_ERR_INVALIDCALL;
    uint32_t first = std::min(bytes, d.bytes - offset);
    uint32_t second = bytes - first;
    if (second > 0 && region2 == nullptr)
        return AUDIO_ERR_INVALIDPARAM;
    try
    {
        // A buffer with no scratch takes the spare when that is big enough, so sample loads done
        // one after another reuse one allocation.
        if (buffer->scratch.size() != d.bytes)
        {
            if (buffer->scratch.empty() && m.spareScratch.capacity() >= d.bytes)
                buffer->scratch.swap(m.spareScratch);
            buffer->scratch.resize(d.bytes);
        }
    }
    catch (const std::bad_alloc&)
    {
        return AUDIO_ERR_OUTOFMEMORY;
    }
    // The current samples are copied in first, so bytes the caller does not write keep their
    // values at Unlock.
    const auto* src = reinterpret_cast<const uint8_t*>(d.samples.data());
    std::memcpy(buffer->scratch.data() + offset, src + offset, first);
    if (second > 0)
        std::memcpy(buffer->scratch.data(), src, second);
    buffer->locked = true;
    buffer->lockOffset = offset;
    buffer->lockBytes = bytes;
    *region1 = buffer->scratch.data() + offset;
    *size1 = first;
    if (region2 != nullptr)
        *region2 = second > 0 ? buffer->scratch.data() : nullptr;
    if (size2 != nullptr)
        *size2 = second;
    return AUDIO_OK;
}

// The region arguments are ignored. The copy back uses the offset and size saved by Lock.
long UnlockSoundBuffer(SoundBuffer* buffer, void*, uint32_t, void*, uint32_t)
{
    if (buffer == nullptr)
        return AUDIO_ERR_INVALIDPARAM;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!buffer->locked)
        return AUDIO_ERR_INVALIDCALL;
    SampleData& d = *buffer->data;
    auto* dst = reinterpret_cast<uint8_t*>(d.samples.data());
    uint32_t first = std::min(buffer->lockBytes, d.bytes - buffer->lockOffset);
    uint32_t second = buffer->lockBytes - first;
    std::memcpy(dst + buffer->lockOffset, buffer->scratch.data() + buffer->lockOffset, first);
    if (second > 0)
        std::memcpy(dst, buffer->scratch.data(), second);
    buffer->locked = false;
    // A whole-buffer lock is a load: keep no second copy of the sample. Ring refills keep theirs.
    if (buffer->lockBytes == d.bytes)
    {
        // Of the two allocations, the larger one is kept as the spare.
        if (buffer->scratch.capacity() > m.spareScratch.capacity())
            m.spareScratch.swap(buffer->scratch);
        std::vector<uint8_t>().swap(buffer->scratch);
    }
    return AUDIO_OK;
}

long PlaySoundBuffer(SoundBuffer* buffer, bool loop)
{
    if (buffer == nullptr)
        return AUDIO_ERR_INVALIDPARAM;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    // Advancing first means that time before this call is not credited to this buffer.
    AdvanceSilent(m);
    buffer->looping = loop;
    buffer->playing = true;
    return AUDIO_OK;
}

long StopSoundBuffer(SoundBuffer* buffer)
{
    if (buffer == nullptr)
        return AUDIO_ERR_INVALIDPARAM;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    AdvanceSilent(m);
    buffer->playing = false;
    return AUDIO_OK;
}

long SetSoundBufferVolume(SoundBuffer* buffer, long volume)
{
    return SetGainControl(buffer, &SoundBuffer::volume, volume, AUDIO_VOLUME_MIN, AUDIO_VOLUME_MAX,
                          AUDIO_CTRL_VOLUME);
}

long GetSoundBufferVolume(SoundBuffer* buffer, long* volume)
{
    return GetGainControl(buffer, &SoundBuffer::volume, volume);
}

long SetSoundBufferPan(SoundBuffer* buffer, long pan)
{
    return SetGainControl(buffer, &SoundBuffer::pan, pan, AUDIO_PAN_LEFT, AUDIO_PAN_RIGHT, AUDIO_CTRL_PAN);
}

long GetSoundBufferPan(SoundBuffer* buffer, long* pan)
{
    return GetGainControl(buffer, &SoundBuffer::pan, pan);
}

long SetSoundBufferPosition(SoundBuffer* buffer, uint32_t byteOffset)
{
    if (buffer == nullptr)
        return AUDIO_ERR_INVALIDPARAM;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    const SampleData& d = *buffer->data;
    if (byteOffset >= d.bytes)
        return AUDIO_ERR_INVALIDPARAM;
    AdvanceSilent(m);
    // For example, stereo has 4 bytes per frame, so offset 10 gives frame 2. An offset inside only
    // the trailing partial frame goes to frame 0.
    uint32_t frame = byteOffset / static_cast<uint32_t>(2 * d.channels);
    buffer->frame = frame < d.frames ? frame : 0;
    buffer->frac = 0;
    return AUDIO_OK;
}

long GetSoundBufferPosition(SoundBuffer* buffer, uint32_t* playCursor, uint32_t* writeCursor)
{
    if (buffer == nullptr)
        return AUDIO_ERR_INVALIDPARAM;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    AdvanceSilent(m);
    uint32_t bytes = buffer->frame * static_cast<uint32_t>(2 * buffer->data->channels);
    if (playCursor != nullptr)
        *playCursor = bytes;
    if (writeCursor != nullptr)
        *writeCursor = bytes;
    return AUDIO_OK;
}

long GetSoundBufferStatus(SoundBuffer* buffer, bool* playing, bool* looping)
{
    if (buffer == nullptr)
        return AUDIO_ERR_INVALIDPARAM;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    AdvanceSilent(m);
    if (playing != nullptr)
        *playing = buffer->playing;
    // Looping is reported only while the buffer plays.
    if (looping != nullptr)
        *looping = buffer->playing && buffer->looping;
    return AUDIO_OK;
}

void RenderAudio(int16_t* out, int frames)
{
    if (out == nullptr || frames <= 0)
        return;
    Mixer& m = M();
    std::lock_guard<std::mutex> guard(m.lock);
    // With a device open this runs under the same lock as the callback, and both advance the same
    // cursors.
    RenderLocked(m, out, frames);
}
} // namespace plat
