// Synthesises the kit's sounds: every sample the banks list (headerless mono s16le 22050 Hz,
// "Sounds\...\name.snd") and the music tracks (headerless stereo s16le 22050 Hz, "Music\name.wav").
// Usage: gen_sounds <output folder> [--stream <game path>]...
// Cutscene sounds: every name that a script in the output folder passes to PLAYSOUND or
// ADDMUSICPLAYLIST, and each --stream name, is written as a stereo stream in the music format
// unless the file exists already.
#include "effects/C_Music.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_File.h"
#include "platform/P_System.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
// The one sample rate for mono samples and stereo music alike; Make and At turn seconds into
// sample counts at this rate.
constexpr double Rate = 22050.0;
constexpr double Pi = 3.14159265358979323846;

using Wave = std::vector<float>;

// A small deterministic generator, so the same seed gives the same sound on every run; the seed is
// scrambled by a multiply and add first.
struct Rng
{
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    float Next() // -1 .. 1
    {
        // A linear congruential step, wrapping modulo 2^32. The top 24 bits (0..16777215) divided
        // by 2^23 give 0 up to just under 2, and subtracting 1 gives -1 up to just under 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>((state >> 8) / 8388608.0 - 1.0);
    }
    // Maps Next from -1..1 onto a..b.
    float Range(float a, float b) { return a + (b - a) * (Next() * 0.5f + 0.5f); }
};

Wave Make(double seconds)
{
    // A zero-filled buffer whose length is truncated: 0.04 s gives 882 samples.
    return Wave(static_cast<size_t>(seconds * Rate), 0.0f);
}

size_t At(double t)
{
    // Converts a time to a sample index, treating negative times as 0.
    return static_cast<size_t>(std::max(0.0, t) * Rate);
}

// A tone gliding from f0 to f1 with an attack and an exponential decay; harmonics add 1/n partials.
void Tone(Wave& w, double start, double dur, double f0, double f1, float amp, double attack, double decay,
          int harmonics = 1, double vibratoHz = 0.0, double vibratoDepth = 0.0, bool wrap = false)
{
    // Frequency moves linearly from f0 to f1 over dur. Phase is summed per sample rather than
    // computed as f×t, so glides and vibrato stay continuous.
    size_t n = At(dur);
    size_t s0 = At(start);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        double t = i / Rate;
        double f = f0 + (f1 - f0) * (t / dur);
        if (vibratoHz > 0.0)
            f *= 1.0 + vibratoDepth * std::sin(2.0 * Pi * vibratoHz * t);
        phase += 2.0 * Pi * f / Rate;
        // Rises linearly over attack, then decays exponentially from the end of the attack; at
        // attack + decay the level is 1/e.
        double env = (t < attack ? t / attack : 1.0) * std::exp(-(t - std::min(t, attack)) / decay);
        double tail = dur - t; // short release so nothing clicks at the end
        if (tail < 0.01)
            env *= tail / 0.01;
        double v = 0.0;
        // Partial h has amplitude 1/h: harmonics = 1 is a pure sine, and 2 adds the octave at half
        // level.
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin(phase * h) / h;
        size_t k = s0 + i;
        // With wrap, samples past the end fold back to the start so looped material joins; without
        // it they are dropped.
        if (wrap)
            k %= w.size();
        if (k < w.size())
            w[k] += static_cast<float>(amp * env * v);
    }
}

// Filtered noise: a one-pole low pass (and high pass when lowCut > 0), attack and decay.
void Noise(Wave& w, Rng& rng, double start, double dur, float amp, double cutoff, double decay, double attack = 0.002,
           double lowCut = 0.0)
{
    size_t n = At(dur);
    size_t s0 = At(start);
    // One-pole coefficient a = 1 - e^(-2π·cutoff/Rate); 6000 Hz gives about 0.82, and a lower
    // cutoff gives a smaller a and a duller sound.
    double a = 1.0 - std::exp(-2.0 * Pi * cutoff / Rate);
    double b = lowCut > 0.0 ? 1.0 - std::exp(-2.0 * Pi * lowCut / Rate) : 0.0;
    double lp = 0.0, lp2 = 0.0, hp = 0.0;
    for (size_t i = 0; i < n && s0 + i < w.size(); ++i)
    {
        double t = i / Rate;
        // Two low-pass stages in series give a steeper roll-off than one.
        lp += a * (rng.Next() - lp);
        lp2 += a * (lp - lp2);
        double v = lp2;
        if (b > 0.0)
        {
            // hp follows the low part of the signal, so subtracting it removes content below
            // lowCut.
            hp += b * (v - hp);
            v -= hp;
        }
        // Unlike Tone, the decay here counts from t = 0 and not from the end of the attack.
        double env = (t < attack ? t / attack : 1.0) * std::exp(-t / decay);
        double tail = dur - t;
        if (tail < 0.01)
            env *= tail / 0.01;
        w[s0 + i] += static_cast<float>(amp * env * v * 3.0);
    }
}

// A plucked string (Karplus-Strong).
void Pluck(Wave& w, Rng& rng, double start, double dur, double freq, float amp, bool wrap = false)
{
    // The delay line length sets the pitch: Rate/freq truncated, at least 2 samples, so 98 Hz
    // gives 225.
    size_t period = std::max<size_t>(2, static_cast<size_t>(Rate / freq));
    std::vector<float> line(period);
    for (float& x : line)
        x = rng.Next();
    size_t n = At(dur);
    size_t s0 = At(start);
    float last = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        size_t j = i % period;
        float v = line[j];
        // Each pass averages a sample with the one read before it and scales by 0.996, so high
        // partials die first and the note fades.
        line[j] = 0.996f * 0.5f * (v + last);
        last = v;
        double tail = dur - i / Rate;
        float env = tail < 0.02 ? static_cast<float>(tail / 0.02) : 1.0f;
        size_t k = s0 + i;
        if (wrap)
            k %= w.size();
        if (k < w.size())
            w[k] += amp * env * v;
    }
}

// A struck metal: inharmonic partials with their own decays.
void Clang(Wave& w, double start, double base, float amp, double decay)
{
    // Four inharmonic partials at fixed ratios and gains. Each rings 4×decay, and partial p decays
    // over decay/(1+0.6p), so the higher ones die sooner.
    static const double ratios[] = {1.0, 2.76, 5.40, 8.93};
    static const float gains[] = {1.0f, 0.6f, 0.35f, 0.2f};
    for (int p = 0; p < 4; ++p)
        Tone(w, start, decay * 4.0, base * ratios[p], base * ratios[p], amp * gains[p], 0.001, decay / (1.0 + p * 0.6));
}

void Thump(Wave& w, double start, double f, float amp, double decay)
{
    // The pitch falls from 1.6f to 0.8f over 5×decay.
    Tone(w, start, decay * 5.0, f * 1.6, f * 0.8, amp, 0.002, decay);
}

// Scales the wave so its largest absolute sample equals peak; an all-silent wave is left
// unchanged.
void Normalize(Wave& w, float peak)
{
    float m = 0.0f;
    for (float x : w)
        m = std::max(m, std::fabs(x));
    if (m > 0.0f)
        for (float& x : w)
            x *= peak / m;
}

// Makes the end join the start: the head is cross-faded with what follows the end.
Wave LoopOf(const Wave& longer, size_t length, size_t fade)
{
    // Needs length ≤ longer.size(). Over the first fade samples the head blends from longer[length
    // + i] to its own samples, so sample 0 continues from where sample length-1 leads; fire and
    // rain use 26460 samples with a 2646-sample fade.
    Wave out(longer.begin(), longer.begin() + static_cast<long>(length));
    for (size_t i = 0; i < fade && length + i < longer.size(); ++i)
    {
        float k = static_cast<float>(i) / static_cast<float>(fade);
        out[i] = longer[i] * k + longer[length + i] * (1.0f - k);
    }
    return out;
}

std::vector<uint8_t> ToMono16(const Wave& w)
{
    std::vector<uint8_t> bytes(w.size() * 2);
    for (size_t i = 0; i < w.size(); ++i)
    {
        // Clamps to -1..1, scales by 32767 and stores the low byte first; -1 becomes -32767.
        int v = static_cast<int>(std::lround(std::clamp(w[i], -1.0f, 1.0f) * 32767.0f));
        bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    return bytes;
}

std::vector<uint8_t> ToStereo16(const Wave& left, const Wave& right)
{
    // Interleaves left then right, four bytes per frame; right must be at least as long as left.
    std::vector<uint8_t> bytes(left.size() * 4);
    for (size_t i = 0; i < left.size(); ++i)
    {
        int l = static_cast<int>(std::lround(std::clamp(left[i], -1.0f, 1.0f) * 32767.0f));
        int r = static_cast<int>(std::lround(std::clamp(right[i], -1.0f, 1.0f) * 32767.0f));
        bytes[4 * i] = static_cast<uint8_t>(l & 0xFF);
        bytes[4 * i + 1] = static_cast<uint8_t>((l >> 8) & 0xFF);
        bytes[4 * i + 2] = static_cast<uint8_t>(r & 0xFF);
        bytes[4 * i + 3] = static_cast<uint8_t>((r >> 8) & 0xFF);
    }
    return bytes;
}

double Midi(double note)
{
    // Equal temperament with note 69 at 440 Hz and twelve notes per octave; note 60 is about
    // 261.63 Hz.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// A voice as a tone: a vowel-like glide with vibrato.
void Voice(Wave& w, double start, double dur, double f0, double f1, float amp, double vibrato)
{
    // Five harmonics, a 5.5 Hz vibrato of the given depth, and a decay of 0.45×dur.
    Tone(w, start, dur, f0, f1, amp, 0.03, dur * 0.45, 5, 5.5, vibrato);
}

Wave Sample(const std::string& folder, const std::string& base, int k)
{
    // Seeded from a hash of folder plus base, with k×7919 added, so each name and each variant get
    // their own noise; std::hash values depend on the standard library.
    Rng rng(static_cast<uint32_t>(std::hash<std::string>{}(folder + base) + static_cast<size_t>(k) * 7919u));
    // Variant 1 is at base pitch and each further number is 7% higher: k = 3 gives 1.14.
    const double v = 1.0 + 0.07 * (k - 1); // variant pitch step
    Wave w;
    auto is = [&](const char* name) { return base == name; };
    auto starts = [&](const char* prefix) { return base.rfind(prefix, 0) == 0; };

    // Branches are tested top to bottom and the first match picks the sound, so order decides
    // between name tests and folder tests.
    if (folder == "Interface")
    {
        w = Make(0.04);
        Tone(w, 0, 0.035, 2200, 1800, 0.8f, 0.0005, 0.006);
        Noise(w, rng, 0, 0.01, 0.2f, 6000, 0.003);
    }
    else if (folder == "SelectBuilding")
    {
        static const char* names[] = {"unfinished", "castle",   "barracks",  "alchemy", "blacksmith", "house",
                                      "tower",      "storage",  "monastery", "keep",    "docks"};
        // A base that matches no name keeps index 0; roots lines up with names by index.
        int idx = 0;
        for (int i = 0; i < 11; ++i)
            if (base == names[i])
                idx = i;
        static const int roots[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 57, 59};
        static const int shapes[4][3] = {{0, 4, 7}, {0, 7, 12}, {0, 3, 7}, {7, 4, 0}};
        w = Make(0.5);
        for (int n = 0; n < 3; ++n)
        {
            // Shapes cycle by idx % 4, an octave up: "house" (idx 5) takes root 69 and shape {0,
            // 7, 12}, giving notes 81, 88 and 93.
            double f = Midi(roots[idx] + shapes[idx % 4][n] + 12);
            // Three notes 0.1 s apart, each 0.3 s long, so the last ends right at the 0.5 s buffer
            // end.
            Tone(w, n * 0.1, 0.3, f, f, 0.5f, 0.003, 0.12, 2);
        }
    }
    else if (folder == "Worker" && is("chop-tree"))
    {
        w = Make(0.3);
        Thump(w, 0, 110 * v, 0.8f, 0.04);
        Noise(w, rng, 0, 0.12, 0.6f, 1800 * v, 0.025);
        Tone(w, 0.002, 0.2, 420 * v, 400 * v, 0.3f, 0.001, 0.03);
    }
    else if (folder == "Worker" && is("pick-stone"))
    {
        w = Make(0.3);
        Clang(w, 0, 1500 * v, 0.5f, 0.05);
        Noise(w, rng, 0, 0.05, 0.4f, 4000, 0.01);
    }
    else if (folder == "Worker" && is("build-repair"))
    {
        w = Make(0.4);
        for (int n = 0; n < 2; ++n)
        {
            Thump(w, n * 0.18, 180, 0.6f, 0.03);
            Tone(w, n * 0.18, 0.15, 750, 720, 0.4f, 0.001, 0.025);
            Noise(w, rng, n * 0.18, 0.04, 0.3f, 3000, 0.01);
        }
    }
    else if (folder == "Archer")
    {
        w = Make(0.4);
        Pluck(w, rng, 0, 0.35, 98 * v, 0.7f);
        Noise(w, rng, 0.02, 0.25, 0.25f, 2500, 0.08, 0.05, 600);
    }
    else if (folder == "Catapult" && is("attack"))
    {
        w = Make(0.6);
        Thump(w, 0, 60 * v, 0.9f, 0.08);
        Tone(w, 0, 0.25, 140 * v, 90 * v, 0.3f, 0.01, 0.08, 4);
        Noise(w, rng, 0.05, 0.5, 0.4f, 1200, 0.15, 0.1, 300);
    }
    else if (folder == "Catapult" && is("reload"))
    {
        w = Make(0.45);
        for (int n = 0; n < 6; ++n)
        {
            Tone(w, n * 0.065, 0.04, 900 * v + n * 30, 850 * v, 0.5f, 0.0005, 0.008);
            Noise(w, rng, n * 0.065, 0.02, 0.3f, 3500, 0.005);
        }
    }
    else if (folder == "Trap")
    {
        w = Make(0.35);
        Noise(w, rng, 0, 0.03, 0.6f, 5000, 0.006);
        if (is("attack"))
            Clang(w, 0.005, 900 * v, 0.5f, 0.05);
        else
            Tone(w, 0.01, 0.3, 500 * v, 250 * v, 0.4f, 0.005, 0.1, 3);
    }
    else if (folder == "Priest")
    {
        w = Make(0.55);
        static const int notes[] = {72, 76, 79, 84};
        for (int n = 0; n < 4; ++n)
            Tone(w, n * 0.07, 0.3, Midi(notes[n]), Midi(notes[n]), 0.4f, 0.003, 0.1, 2);
    }
    else if (starts("hit-sword"))
    {
        // The ring's pitch depends on the folder: Building 330 Hz, Machine 480 Hz, any other
        // folder 640 Hz.
        double baseF = folder == "Building" ? 330 : folder == "Machine" ? 480 : 640;
        w = Make(0.4);
        Clang(w, 0, baseF * v, 0.6f, 0.07);
        Noise(w, rng, 0, 0.04, 0.3f, 5000, 0.01);
    }
    else if (starts("hit-arrow"))
    {
        w = Make(0.2);
        Thump(w, 0, (folder == "Building" ? 150 : 190) * v, 0.6f, 0.025);
        Noise(w, rng, 0, 0.05, 0.4f, 1500 * v, 0.012);
    }
    else if (starts("hit-club"))
    {
        w = Make(0.25);
        Thump(w, 0, 85 * v, 0.9f, 0.04);
        Noise(w, rng, 0, 0.08, 0.3f, 700, 0.02);
    }
    else if (starts("hit-siege"))
    {
        w = Make(0.5);
        Thump(w, 0, 55 * v, 1.0f, 0.08);
        Noise(w, rng, 0, 0.45, 0.5f, 500, 0.12);
    }
    else if (starts("hit-fireball"))
    {
        w = Make(0.5);
        Noise(w, rng, 0, 0.45, 0.6f, 2000, 0.12, 0.03, 300);
        for (int n = 0; n < 6; ++n)
            Noise(w, rng, rng.Range(0.05f, 0.4f), 0.01, 0.4f, 6000, 0.003);
    }
    else if (starts("die-sword") || starts("die-arrow") || starts("die-club") || starts("die-trap") ||
             starts("die-siege") || starts("die-fireball"))
    {
        double f0 = folder == "Knight" ? 170 : 210;
        // Variants step the pitch by (k×5) % 12 units of 4.5%: k = 1 gives 1.225, and the largest
        // step is 11, which gives 1.495.
        f0 *= 1.0 + 0.045 * ((k * 5) % 12);
        double dur = 0.45;
        double end = 0.6;
        // Default: 0.45 s, gliding down to 0.6 of the start pitch; die-sword and die-fireball keep
        // these values.
        if (starts("die-arrow"))
            dur = 0.3, end = 0.75;
        else if (starts("die-club"))
            f0 *= 0.85, end = 0.55;
        else if (starts("die-trap"))
            f0 *= 1.35, dur = 0.35, end = 0.5;
        else if (starts("die-siege"))
            f0 *= 0.75, dur = 0.55, end = 0.5;
        // 0.05 s of room past the voice.
        w = Make(dur + 0.05);
        Voice(w, 0, dur, f0, f0 * end, 0.6f, 0.02);
        if (starts("die-fireball"))
            Noise(w, rng, 0, dur, 0.25f, 2500, 0.2, 0.02, 400);
        if (starts("die-club") || starts("die-siege"))
            Thump(w, 0, 80, 0.4f, 0.04);
    }
    else if (is("fall"))
    {
        w = Make(0.45);
        Thump(w, 0, folder == "Horse" ? 60 : 80, 0.9f, 0.06);
        Noise(w, rng, 0, 0.3, 0.4f, 900, 0.08);
        Noise(w, rng, 0.12, 0.2, 0.2f, 3000, 0.04);
    }
    else if (folder == "DemolishMan")
    {
        w = Make(0.8);
        Noise(w, rng, 0, 0.8, 0.9f, 700 * v, 0.2);
        Thump(w, 0, 48 * v, 0.8f, 0.12);
    }
    else if (folder == "Machine" && is("break"))
    {
        w = Make(0.6);
        Noise(w, rng, 0, 0.1, 0.6f, 3000, 0.03);
        Tone(w, 0.02, 0.3, 160 * v, 100 * v, 0.4f, 0.01, 0.1, 4, 12, 0.05);
        for (int n = 0; n < 5; ++n)
            Tone(w, 0.15 + n * 0.07, 0.08, 700 * v + n * 90, 650, 0.3f, 0.001, 0.015);
    }
    else if (is("hit-ground"))
    {
        // Arrow sounds use scale 0.6, which shortens the buffer, the thump decay and the noise.
        double scale = folder == "Arrow" ? 0.6 : 1.0;
        w = Make(0.2 + 0.25 * scale);
        Thump(w, 0, (folder == "Arrow" ? 200 : 70) * v, 0.8f, 0.03 + 0.04 * scale);
        Noise(w, rng, 0, 0.15 + 0.2 * scale, 0.4f, 900, 0.04 + 0.06 * scale);
        if (folder == "Fireball")
            Noise(w, rng, 0, 0.4, 0.4f, 2500, 0.12, 0.02, 300);
    }
    else if (is("hit-water"))
    {
        double scale = folder == "Arrow" ? 0.5 : 1.0;
        w = Make(0.25 + 0.3 * scale);
        Tone(w, 0, 0.08, 350 * v, 900 * v, 0.5f, 0.002, 0.03);
        Noise(w, rng, 0.01, 0.2 + 0.3 * scale, 0.5f, 3000, 0.06 + 0.1 * scale, 0.01, 500);
        if (folder == "Fireball")
            Noise(w, rng, 0, 0.5, 0.4f, 6000, 0.2, 0.02, 2000);
    }
    else if (folder == "Tree")
    {
        if (is("fall"))
        {
            w = Make(1.0);
            Tone(w, 0, 0.6, 150 * v, 90 * v, 0.4f, 0.05, 0.4, 5, 9, 0.04);
            Thump(w, 0.6, 55, 0.9f, 0.08);
            Noise(w, rng, 0.6, 0.4, 0.6f, 1500, 0.12);
        }
        else
        {
            w = Make(0.6);
            Thump(w, 0, 65, 0.8f, 0.07);
            Noise(w, rng, 0, 0.5, 0.5f, is("die-siege") ? 2500 : 1200, 0.15);
        }
    }
    else if (folder == "Horse")
    {
        if (is("die"))
        {
            w = Make(0.75);
            Voice(w, 0, 0.7, 620 * v, 300 * v, 0.5f, 0.06);
        }
        else if (k % 3 == 0)
        {
            w = Make(0.4); // hooves
            for (int n = 0; n < 2; ++n)
            {
                Tone(w, n * 0.16, 0.1, 420 + 20 * k, 400, 0.5f, 0.001, 0.02);
                Noise(w, rng, n * 0.16, 0.04, 0.3f, 2500, 0.01);
            }
        }
        else if (k % 3 == 1)
        {
            w = Make(0.6); // whinny
            Tone(w, 0, 0.55, 520 + 25 * k, 380 + 10 * k, 0.5f, 0.03, 0.4, 4, 22, 0.06);
        }
        else
        {
            w = Make(0.35); // snort
            Noise(w, rng, 0, 0.3, 0.6f, 1000 + 60 * k, 0.08, 0.02, 200);
        }
    }
    else if (folder == "Building")
    {
        if (is("place"))
        {
            w = Make(0.4);
            Tone(w, 0, 0.3, Midi(79), Midi(79), 0.5f, 0.003, 0.1, 2);
            Tone(w, 0.1, 0.3, Midi(84), Midi(84), 0.5f, 0.003, 0.12, 2);
        }
        else if (is("noplace"))
        {
            w = Make(0.35);
            Tone(w, 0, 0.15, 160, 160, 0.4f, 0.005, 0.2, 4);
            Tone(w, 0.17, 0.15, 120, 120, 0.4f, 0.005, 0.2, 4);
        }
        else if (is("die"))
        {
            w = Make(1.0);
            Noise(w, rng, 0, 1.0, 0.8f, 500 * v, 0.3, 0.02);
            Thump(w, 0, 45 * v, 0.8f, 0.15);
            for (int n = 0; n < 6; ++n)
                Thump(w, rng.Range(0.1f, 0.7f), rng.Range(90, 160), 0.3f, 0.02);
        }
        else // rockfall
        {
            w = Make(0.8);
            Noise(w, rng, 0, 0.8, 0.6f, 800, 0.25, 0.05);
            for (int n = 0; n < 10; ++n)
                Thump(w, rng.Range(0.0f, 0.6f), rng.Range(120, 260), 0.35f, 0.015);
        }
    }
    else if (folder == "Nature")
    {
        if (is("birds"))
        {
            w = Make(1.0);
            // Three to five chirps, by k % 3.
            int chirps = 3 + k % 3;
            for (int n = 0; n < chirps; ++n)
            {
                double t = rng.Range(0.0f, 0.8f);
                double f = 2300 + 250 * k + rng.Range(-200, 200);
                Tone(w, t, 0.07, f, f * 1.35, 0.35f, 0.005, 0.04, 1, 40, 0.03);
                Tone(w, t + 0.09, 0.06, f * 1.2, f * 0.9, 0.3f, 0.005, 0.03);
            }
        }
        else if (is("water"))
        {
            w = Make(1.0);
            // A decay of 100 s is nearly flat over one second; the 0.2 s attack fades the stream
            // in.
            Noise(w, rng, 0, 1.0, 0.25f, 1400, 100, 0.2, 400);
            for (int n = 0; n < 8; ++n)
            {
                double f = rng.Range(500, 1100) * v;
                Tone(w, rng.Range(0.0f, 0.85f), 0.06, f, f * 1.6, 0.25f, 0.003, 0.02);
            }
        }
        else if (is("sea"))
        {
            w = Make(1.2);
            Noise(w, rng, 0, 1.2, 0.7f, 700 * v, 100, 0.7);
            // A half-sine envelope, zero at both ends and full in the middle, shapes one swell.
            for (size_t i = 0; i < w.size(); ++i)
                w[i] *= static_cast<float>(std::sin(Pi * i / w.size()));
        }
        else if (is("wind"))
        {
            w = Make(1.2);
            Noise(w, rng, 0, 1.2, 0.6f, 500 * v, 100, 0.6, 120);
            for (size_t i = 0; i < w.size(); ++i)
                w[i] *= static_cast<float>(std::sin(Pi * i / w.size()));
        }
        else if (is("fire") || is("rain"))
        {
            // 1.35 s is rendered so LoopOf has material past the 1.2 s loop to cross-fade with.
            // These two return here, normalised to 0.5, and skip the final normalise to 0.7.
            Wave longer = Make(1.35);
            if (is("fire"))
            {
                Noise(longer, rng, 0, 1.35, 0.3f, 400, 100, 0.001);
                for (int n = 0; n < 40; ++n)
                    Noise(longer, rng, rng.Range(0.0f, 1.3f), 0.012, rng.Range(0.2f, 0.5f), 5000, 0.003, 0.0005);
            }
            else
            {
                Noise(longer, rng, 0, 1.35, 0.35f, 5000, 100, 0.001, 800);
                for (int n = 0; n < 30; ++n)
                {
                    double f = rng.Range(2000, 4000);
                    Tone(longer, rng.Range(0.0f, 1.3f), 0.02, f, f * 0.8, 0.12f, 0.001, 0.006);
                }
            }
            Normalize(longer, 0.5f);
            return LoopOf(longer, At(1.2), At(0.12)); // seamless loop
        }
        else if (is("storm"))
        {
            w = Make(1.2);
            Noise(w, rng, 0, 1.2, 1.0f, 180 * v, 0.5, 0.08);
            Noise(w, rng, 0.02, 0.3, 0.3f, 1500, 0.1, 0.01);
        }
        else if (is("village"))
        {
            w = Make(1.1);
            static const int penta[] = {0, 2, 4, 7, 9};
            for (int n = 0; n < 4; ++n)
            {
                // Pentatonic steps chosen by (k + 2n) % 5, the fourth note an octave up.
                double f = Midi(67 + penta[(k + n * 2) % 5] + (n == 3 ? 12 : 0));
                Tone(w, n * 0.2, 0.5, f, f, 0.35f, 0.004, 0.25, 2);
            }
        }
        else if (is("swamp"))
        {
            w = Make(1.2);
            int croaks = 2 + k % 2;
            for (int n = 0; n < croaks; ++n)
            {
                double f = 110 + 12 * k;
                // Each croak is rendered alone, gated at 28 Hz by 0.5 + 0.5·sin, then mixed in at
                // 0.05 + 0.35n s and cut at the buffer end.
                Wave c = Make(0.25);
                Tone(c, 0, 0.25, f, f * 0.9, 0.6f, 0.01, 0.15, 5);
                for (size_t i = 0; i < c.size(); ++i)
                    c[i] *= static_cast<float>(0.5 + 0.5 * std::sin(2 * Pi * 28 * i / Rate));
                size_t s0 = At(n * 0.35 + 0.05);
                for (size_t i = 0; i < c.size() && s0 + i < w.size(); ++i)
                    w[s0 + i] += c[i];
            }
        }
        else // cave
        {
            w = Make(1.1);
            for (int n = 0; n < 3; ++n)
            {
                // Three drips, about 0.3 s apart with random jitter, each rising in pitch.
                double t = 0.05 + n * 0.3 + rng.Range(0.0f, 0.1f);
                double f = 1300 + 150 * k + rng.Range(-100, 100);
                Tone(w, t, 0.1, f * 0.8, f * 1.3, 0.5f, 0.001, 0.03);
                Tone(w, t + 0.17, 0.1, f * 0.8, f * 1.3, 0.2f, 0.001, 0.03); // echo
            }
        }
    }
    if (w.empty())
    {
        w = Make(0.2); // anything the table adds later: a soft blip
        Tone(w, 0, 0.2, 660 * v, 660 * v, 0.5f, 0.003, 0.05, 2);
    }
    // Every sample but the fire and rain loops ends with a peak of 0.7.
    Normalize(w, 0.7f);
    return w;
}

struct Track
{
    const char* name;
    int bpm;
    int root;     // MIDI note of the key
    bool minor;
    // Each track lasts beatsPerBar × bars beats.
    int beatsPerBar;
    int bars;
    int progression[4]; // scale degrees of the chords, one chord per half of each bar
    int lead;           // 0 bell, 1 pluck, 2 soft square
};

// Each name is also the file name under Music, spaces included.
const Track Tracks[] = {
    {"action1", 150, 57, true, 4, 2, {0, 5, 2, 6}, 2},
    {"appytimes", 144, 60, false, 4, 2, {0, 4, 5, 3}, 0},
    {"merryjig", 168, 67, false, 3, 2, {0, 3, 4, 0}, 1},
    {"castlejam", 140, 65, false, 4, 2, {0, 5, 1, 4}, 2},
    {"journeys", 132, 62, false, 4, 2, {0, 3, 0, 4}, 1},
    {"exploration", 124, 64, true, 4, 2, {0, 3, 5, 4}, 0},
    {"mandloop2", 140, 69, false, 4, 2, {0, 3, 4, 3}, 1},
    {"the maidena", 132, 70, false, 3, 2, {0, 5, 3, 4}, 0},
    {"underanoldtree", 124, 60, false, 4, 2, {0, 2, 3, 4}, 0},
    {"glory_04", 132, 60, false, 4, 2, {0, 3, 4, 0}, 2},
    {"glory_01", 128, 62, false, 4, 2, {0, 4, 3, 4}, 2},
    {"glory_06", 132, 63, false, 4, 2, {3, 4, 0, 0}, 2},
    {"sadtimesa", 80, 57, true, 4, 1, {0, 5, 3, 4}, 0},
    {"the maidenb", 126, 55, true, 3, 2, {0, 3, 4, 0}, 1},
};

// Turns a scale degree into a MIDI note, using floor division so negative degrees fall to the
// octave below. Degree 9 at root 60 in major gives 60 + 12 + 4 = 76; degree -1 gives 60 - 12 + 11
// = 59.
int ScaleNote(const Track& t, int degree)
{
    static const int major[] = {0, 2, 4, 5, 7, 9, 11};
    static const int minor[] = {0, 2, 3, 5, 7, 8, 10};
    int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    int d = degree - octave * 7;
    return t.root + octave * 12 + (t.minor ? minor[d] : major[d]);
}

// A short loop: a pad of the chords, a bass on the beats and a lead walking over chord tones.
// Notes that ring past the end wrap to the start, so the loop joins without a seam.
void MakeTrack(const Track& t, Wave& left, Wave& right)
{
    // At 150 bpm a beat is 0.4 s, so 4×2 beats last 3.2 s, or 70560 samples.
    double beat = 60.0 / t.bpm;
    int beats = t.beatsPerBar * t.bars;
    size_t length = static_cast<size_t>(beats * beat * Rate);
    left.assign(length, 0.0f);
    right.assign(length, 0.0f);
    Rng rng(static_cast<uint32_t>(std::hash<std::string>{}(t.name)));
    Wave pad(length, 0.0f), bass(length, 0.0f), lead(length, 0.0f);
    // Two chords per bar; the progression cycles every four chords, so a one-bar track uses only
    // its first two degrees.
    int chords = t.bars * 2;
    double chordBeats = static_cast<double>(beats) / chords;
    // The lead starts at degree 7, the root an octave up.
    int lastDegree = 7;
    for (int c = 0; c < chords; ++c)
    {
        int degree = t.progression[c % 4];
        double start = c * chordBeats * beat;
        double dur = chordBeats * beat;
        for (int n = 0; n < 3; ++n)
        {
            // The pad stacks degree, degree+2 and degree+4; a decay of 2×dur barely fades it, and
            // wrap carries the ring-out to the loop start.
            double f = Midi(ScaleNote(t, degree + 2 * n));
            Tone(pad, start, dur, f, f, 0.12f, 0.08, dur * 2.0, 2, 0, 0, true);
        }
        double fb = Midi(ScaleNote(t, degree) - 24);
        // The bass plays two octaves down, one pluck per whole beat of the chord, at least one: in
        // 3/4 chordBeats is 1.5, which gives one hit.
        int hits = static_cast<int>(chordBeats);
        for (int b = 0; b < std::max(hits, 1); ++b)
            Pluck(bass, rng, start + b * beat, beat * 0.95, fb, 0.35f, true);
        // Lead: eighth notes near the last one, on chord tones on the beat.
        int steps = static_cast<int>(chordBeats * 2);
        for (int s = 0; s < steps; ++s)
        {
            // Next is below -0.6 about 20% of the time.
            if (rng.Next() < -0.6f)
                continue; // a rest now and then
            int target;
            if (s % 2 == 0)
            {
                // On the beat, candidates run from degree to degree+14 in steps of two, starting
                // from best = degree+7; the one nearest lastDegree wins, and a tie keeps the
                // earlier.
                int best = degree + 7;
                for (int ct = degree + 7 - 7; ct <= degree + 14; ct += 2)
                    if (std::abs(ct - lastDegree) < std::abs(best - lastDegree))
                        best = ct;
                target = best;
            }
            else
                target = lastDegree + (rng.Next() > 0 ? 1 : -1);
            // Keeps the lead between degrees 4 and 14, and the clamped value becomes the next
            // reference.
            target = std::clamp(target, 4, 14);
            lastDegree = target;
            // One octave above the scale note.
            double f = Midi(ScaleNote(t, target) + 12);
            double ts = start + s * beat / 2;
            double nd = beat / 2;
            if (t.lead == 1)
                Pluck(lead, rng, ts, nd * 1.5, f, 0.35f, true);
            else if (t.lead == 0)
                Tone(lead, ts, nd * 2.0, f, f, 0.3f, 0.004, nd * 0.8, 3, 0, 0, true);
            else
                Tone(lead, ts, nd * 1.2, f, f, 0.22f, 0.01, nd, 5, 5, 0.004, true);
        }
    }
    for (size_t i = 0; i < length; ++i)
    {
        // A slight stereo spread: the bass is fuller on the right and the lead on the left.
        left[i] = pad[i] + 0.75f * bass[i] + 1.0f * lead[i];
        right[i] = pad[i] + 1.0f * bass[i] + 0.7f * lead[i];
    }
    // One factor scales both channels so the louder peak across them is 0.6, which keeps the
    // balance.
    float m = 0.0f;
    for (size_t i = 0; i < length; ++i)
        m = std::max({m, std::fabs(left[i]), std::fabs(right[i])});
    if (m > 0.0f)
        for (size_t i = 0; i < length; ++i)
        {
            left[i] *= 0.6f / m;
            right[i] *= 0.6f / m;
        }
}

bool Write(const std::string& root, const std::string& gamePath, const std::vector<uint8_t>& bytes)
{
    // Existing folders are matched case-insensitively, so "music\\x" lands in "Music".
    std::filesystem::path full = plat::ResolvePath((root + "/" + gamePath).c_str());
    std::error_code ec;
    std::filesystem::create_directories(full.parent_path(), ec);
    if (!WriteWholeFile(full.string().c_str(), bytes.data(), bytes.size()))
    {
        std::fprintf(stderr, "gen_sounds: cannot write %s\n", full.string().c_str());
        return false;
    }
    return true;
}

// "Sounds\Folder\base-3.snd" -> folder "Folder", base "base", number 3 (1 without a number).
void SplitName(const std::string& path, std::string* folder, std::string* base, int* number)
{
    // Expects a path that starts with "Sounds\" and ends in a four-character extension:
    // "Sounds\Horse\die.snd" gives folder Horse, base die and number 1.
    std::string p = path.substr(std::strlen("Sounds\\"));
    p = p.substr(0, p.size() - 4);
    size_t slash = p.find('\\');
    *folder = p.substr(0, slash);
    std::string name = p.substr(slash + 1);
    *number = 1;
    size_t dash = name.rfind('-');
    // The number is split off only when everything after the last dash is digits: "hit-sword-2"
    // gives base hit-sword and 2, while "chop-tree" stays whole.
    if (dash != std::string::npos && dash + 1 < name.size() &&
        std::all_of(name.begin() + static_cast<long>(dash) + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        *number = std::stoi(name.substr(dash + 1));
        name = name.substr(0, dash);
    }
    *base = name;
}
// The quoted names after PLAYSOUND and ADDMUSICPLAYLIST (script commands, cutscene commands) in the
// text files under the folder.
std::set<std::string> ScriptStreams(const std::string& root)
{
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    {
        // Skips anything that is not a regular file, and files over 256 KiB.
        if (!it->is_regular_file(ec) || it->file_size(ec) > 256 * 1024)
            continue;
        std::ifstream f(it->path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Commands are matched in an uppercased copy of the same length, so matching ignores case
        // while the name is cut from the original text with its case kept.
        std::string upper = text;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const char* command : {"PLAYSOUND", "ADDMUSICPLAYLIST"})
        {
            size_t at = 0;
            while ((at = upper.find(command, at)) != std::string::npos)
            {
                at += std::strlen(command);
                // A script's "COMMAND "name"" or a cutscene's "COMMAND ( "name" )".
                size_t q = at;
                while (q < text.size() && (text[q] == ' ' || text[q] == '\t'))
                    ++q;
                if (q < text.size() && text[q] == '(')
                    ++q;
                while (q < text.size() && (text[q] == ' ' || text[q] == '\t'))
                    ++q;
                // Anything other than a quote after optional blanks and one '(' is passed over,
                // and the search goes on after the command; names that IsContainedGamePath rejects
                // are dropped.
                if (q >= text.size() || text[q] != '"')
                    continue;
                size_t end = text.find('"', q + 1);
                if (end == std::string::npos)
                    continue;
                std::string name = text.substr(q + 1, end - q - 1);
                if (IsContainedGamePath(name.c_str()))
                    names.insert(name);
            }
        }
    }
    return names;
}

bool WriteStream(const std::string& root, const std::string& name)
{
    // A stream is 96 bpm, 4/4, two bars (5 s), major with a bell lead, in a key from 60 to 66
    // chosen by the name's hash. t.name is replaced so the generator seed comes from the stream
    // name.
    Track t = {"stream", 96, 60 + static_cast<int>(std::hash<std::string>{}(name) % 7), false, 4, 2, {0, 3, 4, 0}, 0};
    t.name = name.c_str();
    Wave l, r;
    MakeTrack(t, l, r);
    return Write(root, name, ToStereo16(l, r));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: gen_sounds <output folder> [--stream <game path>]...\n");
        return 2;
    }
    std::string root = argv[1];
    std::set<std::string> names;
    // Each bank list is names separated by ';'; the set sorts them and writes each name once even
    // if several banks list it. p ≤ size lets the part after the last ';' be taken too.
    for (int bank = 0; bank < SND_BANK_COUNT; ++bank)
    {
        std::string list = SoundBankFileList(bank);
        size_t p = 0;
        while (p <= list.size())
        {
            size_t e = list.find(';', p);
            if (e == std::string::npos)
                e = list.size();
            names.insert(list.substr(p, e - p));
            p = e + 1;
        }
    }
    size_t total = 0;
    int files = 0;
    for (const std::string& name : names)
    {
        std::string folder, base;
        int number;
        SplitName(name, &folder, &base, &number);
        auto bytes = ToMono16(Sample(folder, base, number));
        if (!Write(root, name, bytes))
            return 1;
        // The byte total counts samples and music only, not streams.
        total += bytes.size();
        ++files;
    }
    for (const Track& t : Tracks)
    {
        Wave l, r;
        MakeTrack(t, l, r);
        auto bytes = ToStereo16(l, r);
        if (!Write(root, std::string("Music\\") + t.name + ".wav", bytes))
            return 1;
        total += bytes.size();
        ++files;
    }
    // Scripts are scanned after the music is written, so a script that names a track finds it on
    // disk and it is not overwritten.
    std::set<std::string> streams = ScriptStreams(root);
    // Each --stream takes the next argument; a --stream with nothing after it is ignored, as are
    // other arguments.
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--stream") == 0)
            streams.insert(argv[++i]);
    for (const std::string& name : streams)
    {
        std::string disk = plat::ResolvePath((root + "/" + name).c_str());
        if (std::filesystem::exists(disk))
            continue; // a music track or a file the kit has already
        if (!WriteStream(root, name))
            return 1;
        ++files;
    }
    std::printf("gen_sounds: %d files, %zu bytes\n", files, total);
    return 0;
}
