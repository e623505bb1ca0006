// Runs of draws of the shared random generator, taken at once and drawn in order by the caller.
#pragma once

#include <cstdint>

// Advances the shared generator past count draws at once; returns its state before them.
uint32_t TakeRandomDraws(uint32_t count);

// count draws taken from the shared generator, handed out in order: Next(n) gives what RandomInt(n)
// would have (NextPowerOfTwo(n) the same for a power of two n). Four interleaved runs of the sequence, so no chain of
// dependent multiplies; Next past the count gives numbers the generator has not passed.
class CRandomRun
{
  public:
    explicit CRandomRun(uint32_t count)
    {
        uint32_t s = TakeRandomDraws(count);
        for (uint32_t& lane : lanes)
            lane = s = s * A1 + C1;
    }
    int NextPowerOfTwo(int n) { return static_cast<int>(NextBits() & static_cast<uint32_t>(n - 1)); }
    int Next(int n)
    {
        const int bits = static_cast<int>(NextBits());
        return n <= 0 ? 0 : bits % n;
    }

  private:
    uint32_t NextBits()
    {
        if (k == 4)
        {
            for (uint32_t& lane : lanes)
                lane = lane * A4 + C4;
            k = 0;
        }
        return lanes[k++] >> 16 & 0x7FFF;
    }
    static constexpr uint32_t A1 = 214013u, C1 = 2531011u;
    static constexpr uint32_t A2 = A1 * A1, C2 = C1 * A1 + C1;
    static constexpr uint32_t A4 = A2 * A2, C4 = C2 * A2 + C2;
    uint32_t lanes[4];
    int k = 0;
};
