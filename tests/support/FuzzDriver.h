// The shared mutation driver of the reader fuzz tests: seeds, a small committed corpus and seeded
// mutations, each handed to a reader that must end in success or a clean refusal.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using TFuzzBytes = std::vector<unsigned char>;

struct TFuzzReader
{
    const char* name;
    // Valid inputs made by the project's own writers.
    std::function<std::vector<TFuzzBytes>()> seeds;
    // Loads the bytes; any outcome but a crash (or a sanitizer report) passes.
    std::function<void(const TFuzzBytes&)> load;
    // Makes a mutated input consistent again where a checksum would refuse it at once (may be empty).
    std::function<void(TFuzzBytes&)> repair;
    // The reader may end the program by design (a fatal message and exit code 1): each input is then
    // loaded in a child process, which must exit with 0 or 1, never end by a signal or a sanitizer's
    // report (the sanitizers' own exit code, 1 too, becomes one of its own there).
    bool mayExit = false;
};

// For test names and messages: the reader's name.
void PrintTo(const TFuzzReader& reader, std::ostream* out);

// Mutations per reader: VORNK_FUZZ_ITERATIONS, else the given default.
int FuzzIterations(int fallback);
// The first random seed: VORNK_FUZZ_SEED, else 1.
uint32_t FuzzSeed();

// One to three of: bit flips, byte changes, truncation, a cut-out or repeated span, a 32-bit field
// set to 0, -1, 2^31-1 or a huge count (at an aligned offset or anywhere), a number written as text
// set to 0, -1, a 32-bit limit or past them.
TFuzzBytes Mutate(const TFuzzBytes& seed, std::mt19937& random);

// The committed corpus of one reader: <folder>/<reader>-*.hex (hex digits; '#' starts a comment line,
// anything else is ignored). A file with the comment line "# deflated" holds a zlib stream.
std::vector<TFuzzBytes> FuzzCorpus(const std::string& folder, const char* reader);
// Writes a corpus file FuzzCorpus reads back: the comment ('\n' separates lines), then the bytes'
// zlib stream in hex. Written beside the old file and renamed over it.
void WriteFuzzCorpus(const std::string& path, const std::string& comment, const TFuzzBytes& bytes);

// Seeds, an empty input, the corpus, then the mutations. Each input is written to "<folder>/<reader>.last"
// (the folder VORNK_FUZZ_DIR, else "fuzz" in the build tree) before it is loaded, so a crash leaves it
// behind; the first input that fails a check ends the run and stays there too, and a pass removes it.
// With VORNK_FUZZ_TIME_LIMIT set (seconds), an input still running after that long ends the program.
void RunFuzz(const TFuzzReader& reader, int iterations, const std::string& corpusFolder);
