// Mixing cost: 64 looping voices with gain and pan plus one stereo stream, 60 s of audio, against
// a plain loop summing the same samples without gain or pan. Prints the ratio (mixer throughput /
// plain throughput) and the seconds of audio mixed per second.
#include "bench/bench_common.h"
#include "platform/P_Audio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// 64 mono voices plus one stereo stream make 65 sources in all.
constexpr int Voices = 64;
constexpr int Rate = 22050;
constexpr int Seconds = 60;
constexpr int Block = 1024; // frames per device callback

struct Source
{
    std::vector<int16_t> samples;
    int channels;
};

std::vector<Source>& Sources()
{
    // Made once on the first call; both benchmarks read the same samples.
    static std::vector<Source> sources = [] {
        std::vector<Source> s;
        // The fixed seed makes the samples the same in every run.
        uint32_t r = 12345;
        for (int v = 0; v < Voices; ++v)
        {
            // Voice v holds 4000 + 997 * v samples, from 4000 for v = 0 up to 66,811 for v = 63,
            // so the voices wrap at different points.
            Source src{std::vector<int16_t>(static_cast<size_t>(4000 + 997 * v)), 1};
            for (auto& x : src.samples)
            {
                r = r * 1664525u + 1013904223u;
                // r >> 16 is 0 to 65535; divided by 64 and shifted by 512 it becomes -512 to 511.
                x = static_cast<int16_t>(static_cast<int32_t>(r >> 16) / 64 - 512);
            }
            s.push_back(std::move(src));
        }
        Source stream{std::vector<int16_t>(44100), 2}; // the 88,200-byte ring
        for (auto& x : stream.samples)
        {
            r = r * 1664525u + 1013904223u;
            // Here dividing by 8 and subtracting 4096 gives -4096 to 4095; 44,100 samples of two
            // channels are 22,050 frames, one second at Rate.
            x = static_cast<int16_t>(static_cast<int32_t>(r >> 16) / 8 - 4096);
        }
        s.push_back(std::move(stream));
        return s;
    }();
    return sources;
}

void BM_PlainSum(benchmark::State& state)
{
    auto& sources = Sources();
    // 32-bit accumulators: 64 voices up to 512 plus the stream up to 4096 stay far inside int32,
    // clamped to 16 bits only when written out.
    std::vector<int32_t> acc(Block * 2);
    std::vector<int16_t> out(Block * 2);
    std::vector<size_t> pos(sources.size(), 0);
    for (auto _ : state)
    {
        // One pass covers 60 s: 22050 * 60 = 1,323,000 frames, reached in 1,292 blocks of 1024,
        // that is 1,323,008 frames.
        for (int done = 0; done < Rate * Seconds; done += Block)
        {
            std::fill(acc.begin(), acc.end(), 0);
            for (size_t v = 0; v < sources.size(); ++v)
            {
                const Source& s = sources[v];
                size_t frames = s.samples.size() / static_cast<size_t>(s.channels);
                for (int i = 0; i < Block; ++i)
                {
                    // A mono sample goes to both channels; a stereo source reads the pair at 2 *
                    // pos.
                    if (s.channels == 1)
                    {
                        int32_t x = s.samples[pos[v]];
                        acc[2 * i] += x;
                        acc[2 * i + 1] += x;
                    }
                    else
                    {
                        acc[2 * i] += s.samples[2 * pos[v]];
                        acc[2 * i + 1] += s.samples[2 * pos[v] + 1];
                    }
                    // Each position wraps to 0 at the end of its source, so every source loops.
                    if (++pos[v] == frames)
                        pos[v] = 0;
                }
            }
            for (int i = 0; i < Block * 2; ++i)
                out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    // Seconds times iterations reported as a rate: seconds of audio per second of run time.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(Seconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mixer(benchmark::State& state)
{
    auto& sources = Sources();
    plat::AudioInitRenderOnly(Rate, 2);
    std::vector<plat::SoundBuffer*> buffers;
    for (size_t v = 0; v < sources.size(); ++v)
    {
        const Source& s = sources[v];
        // Two bytes per 16-bit sample.
        auto bytes = static_cast<uint32_t>(s.samples.size() * 2);
        plat::SoundBuffer* b = nullptr;
        plat::CreateSoundBuffer(s.channels, Rate, 16, bytes, plat::AUDIO_CTRL_PAN | plat::AUDIO_CTRL_VOLUME, &b);
        void *r1, *r2;
        uint32_t n1, n2;
        // The whole buffer is locked from offset 0 and the samples are copied into the first
        // region.
        plat::LockSoundBuffer(b, 0, bytes, &r1, &n1, &r2, &n2);
        std::memcpy(r1, s.samples.data(), n1);
        plat::UnlockSoundBuffer(b, r1, n1, r2, n2);
        // Volume drops by 150 per step, from 0 to -2250 as v % 16 goes from 0 to 15.
        plat::SetSoundBufferVolume(b, -static_cast<long>(v % 16) * 150);
        if (s.channels == 1)
            plat::SetSoundBufferPan(b, static_cast<long>(v % 9) * 2000 - 8000);
        plat::PlaySoundBuffer(b, true);
        buffers.push_back(b);
    }
    std::vector<int16_t> out(Block * 2);
    for (auto _ : state)
    {
        for (int done = 0; done < Rate * Seconds; done += Block)
        {
            // Each call fills Block frames of interleaved stereo, the Block * 2 samples of out.
            plat::RenderAudio(out.data(), Block);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(Seconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    for (plat::SoundBuffer* b : buffers)
        plat::ReleaseSoundBuffer(b);
}
} // namespace

// Each benchmark runs for at least 2 s.
BENCHMARK(BM_PlainSum)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Mixer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double plain = 0, mixer = 0;
    for (const auto& [name, t] : reporter.seconds)
    {
        // Names are matched by prefix, since rfind from position 0 only finds a match at the
        // start.
        if (name.rfind("BM_PlainSum", 0) == 0)
            plain = t;
        if (name.rfind("BM_Mixer", 0) == 0)
            mixer = t;
    }
    if (plain > 0 && mixer > 0)
    {
        // Inverting the times gives throughput: plain 0.5 and mixer 1.0 print 0.500.
        std::printf("ratio mixer / plain sum (throughput): %.3f\n", plain / mixer);
        // With mixer taken as the time for 60 s of audio, mixer = 1.5 prints 40.
        std::printf("seconds of audio mixed per second: %.0f\n", Seconds / mixer);
    }
    return 0;
}
