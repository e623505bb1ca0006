// A generated campaign of about 1 MiB (1,000 scenarios and 1,000 cutscenes) compiled whole, against
// a plain pass of the engine tokenizer over the same text (it leaves out every key, value check,
// row and command the compiler builds), timed interleaved in one process; counters ours_ms, ref_ms,
// ratio = ours / ref (goal <= 3).
#include "bench/bench_common.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Tokenizer.h"
#include "frontend/C_Campaign.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

// Builds the text in memory: one GENERAL header, then for each i from 0 to 999 a scenario with ID
// i and a cutscene with the same ID, lines ended by CR LF.
std::string MakeCampaign()
{
    std::string text = "GENERAL { ID : 9 TITLE : \"Bench\" MAP : \"Maps\\bench.tga\" }\r\n";
    for (int i = 0; i < 1000; ++i)
    {
        const std::string n = std::to_string(i);
        // Scenarios 0 to 2 require NONE; each later one requires the three before it, so scenario
        // 5 gives "2 , 3 , 4".
        const std::string needs =
            i < 3 ? std::string("NONE") : std::to_string(i - 3) + " , " + std::to_string(i - 2) + " , " + std::to_string(i - 1);
        // INTROCUTSCENE names the cutscene written just after it, and MAP names a file that the
        // loop below creates empty.
        text += "SCENARIO { ID : " + n + " TITLE : \"Mission " + n + "\" MAP : \"Campaign\\m" + n +
                ".world\" SKIN : \"InGame\\Skins\\Default\" FLAGPOS : " + n + " , " + n +
                " VISIBLE : YES REQUIRES : " + needs + " SUMMARY : NO LASTMISSION : NO AUTOSTART : NONE "
                "INTROCUTSCENE : " + n + " OUTROCUTSCENE : NONE\r\n"
                "STORY { \"A long story of the mission, told in a few plain words.\" \"And a second line.\"\r\n"
                "  \"A third line of the story, long enough to bring the file to about one megabyte.\" }\r\n"
                "OBJECTIVES { \"Win the mission.\" \"Keep the keep.\" } }\r\n"
                "CUTSCENE { ID : " + n + " SCRIPT {\r\n"
                " IMAGE ( 1 , \"valley.tga\" ) FADEINIMAGE ( 1 , 100 , 40 , 1 , 800 ) WAITIMAGEFADE ( 1 )\r\n"
                " SETTEXTAREA ( 160 , 560 , 704 ) SHOWTEXT ( 1 , 0 , 4 , 0xFFFFFF , \"Some words\" )\r\n"
                " FADEINTEXT ( 2 , 0 , 4 , 0xFFFF80 , 600 , \"More words of the cutscene\" ) WAITTEXTFADE ( 2 )\r\n"
                " PLAYSOUND ( \"Cutscenes\\horn.wav\" ) WAITCLICKTIMEOUT ( 5000 ) FADEOUTTEXT ( 2 , 400 )\r\n"
                " FADEOUTIMAGE ( 1 , 600 ) WAITIMAGEFADE ( 1 ) STOPSOUND ( ) HIDETEXT ( 1 )\r\n"
                " SLEEP ( 2000 ) END ( ) } }\r\n";
    }
    return text;
}

void BM_CampaignCompile(benchmark::State& state)
{
    const std::string dir = bench::ScratchFolder("bench_campaign");
    const std::string text = MakeCampaign();
    // Written in binary so the CR LF line ends reach the file unchanged.
    std::ofstream(dir + "c.txt", std::ios::binary) << text;
    // The maps the missions name are looked for.
    std::filesystem::create_directories(dir + "Maps/Campaign");
    for (int i = 0; i < 1000; ++i)
        std::ofstream(dir + "Maps/Campaign/m" + std::to_string(i) + ".world");
    Config.Logging = 0;
    // Mounts the scratch folder as a data root, so the bare name c.txt resolves for both the
    // tokenizer and Compile.
    MountDataFile(dir.c_str(), 0);
    double ours = 0, ref = 0;
    int rounds = 0;
    CCampaign campaign;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        CTokenizer tokenizer;
        tokenizer.Open("c.txt");
        tokenizer.Load();
        CStr token;
        int tokens = 0;
        for (;;)
        {
            tokenizer.GetToken(token);
            // A zero-length token ends the pass; only the count is kept.
            if (token.Length() == 0) break;
            ++tokens;
        }
        tokenizer.Close();
        const Clock::time_point b = Clock::now();
        // Compiled right after the tokenizer pass over the same file, so the two timings alternate
        // within each round.
        const bool ok = campaign.Compile("c.txt");
        const Clock::time_point c = Clock::now();
        // Keeps the counted tokens observable so the reference loop is not optimised away.
        benchmark::DoNotOptimize(tokens);
        // A failed compile or a count other than 1,000 skips the benchmark with the compiler's
        // result text as the message.
        if (!ok || campaign.scenarios.Count() != 1000) state.SkipWithError(campaign.result.c_str());
        ref += std::chrono::duration<double>(b - a).count();
        ours += std::chrono::duration<double>(c - b).count();
        ++rounds;
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["ours_ms"] = 1000 * ours / rounds;
    state.counters["ref_ms"] = 1000 * ref / rounds;
    // Averages per round in milliseconds; for example 30 ms compiling against 12 ms tokenizing
    // gives a ratio of 2.5.
    state.counters["ratio"] = ours / ref;
    // Called once, after all rounds, since every round reads through the mounted folder.
    ShutdownFileSystem();
}
BENCHMARK(BM_CampaignCompile)->Iterations(10)->Unit(benchmark::kMillisecond);
} // namespace

// Supplies main, which hands the command line to the benchmark library and runs
// BM_CampaignCompile.
BENCHMARK_MAIN();
