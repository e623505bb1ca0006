// The game media loaded over the built kit: the whole loading log equals the expected one (written
// from the loading order, the siblings' rows in the empty steps), every shared file is read once,
// and the bar takes exactly its 484 steps without overflowing.
// VORNK_REGENERATE_EXPECTED=1 rewrites the expected log: only on a deliberate change.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_LoadingScreen.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"
#include "script/C_Script.h"
#include "ui/C_CtrlGame.h"

namespace
{
int Steps = 0;
}

TEST(GameResourcesOnKit, WholeLogStepsAndSharedFilesReadOnce)
{
    const std::string kit = std::string(TestBinaryDir()) + "/app/vornk.med";
    if (!std::filesystem::exists(kit))
        GTEST_SKIP() << "the kit is not built";
    ASSERT_TRUE(OpenDrawingDevice(1024, 768));
    const std::string folder = MakeTempFolder("kitload");
    MountDataFile(kit.c_str(), 1);
    Objects3D = new C3DObject[ModelSlotCount];
    MarkerTextures = new CTexture[MarkerTextureCount];
    Images2D = new C2DImage[InterfaceImageCount];
    Config.Logging = 1;
    TheLog.Create((folder + "/game.log").c_str());
    CtrlGame.ResourcesLoaded = false;
    CLoadingScreen::UpdateMusicHook = [] {};
    Steps = 0;
    CLoadingScreen::PumpMessagesHook = [] { ++Steps; };
    CtrlGame.LoadGameResources();
    CLoadingScreen::UpdateMusicHook = nullptr;
    CLoadingScreen::PumpMessagesHook = nullptr;
    Config.Logging = 0;
    EXPECT_EQ(Steps, 484);

    std::vector<std::string> loads;
    std::istringstream in(ReadText(folder + "/game.log"));
    std::string line, all, last;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        all += line + "\n";
        last = line;
        for (const char* prefix : {"Loading texture file:", "Loading 3DObject:", "Loading 2D Image:"})
            if (line.rfind(prefix, 0) == 0)
                loads.push_back(line);
    }
    // The log ends with the time; the loading lines before it equal the expected list.
    EXPECT_TRUE(std::regex_match(last, std::regex("Game files loaded:[0-9]+\\.[0-9][0-9] sec"))) << last;
    for (const char* fault : {"not found", "ReLoaded", "Progressbar overflow"})
        EXPECT_EQ(all.find(fault), std::string::npos) << fault;
    const std::string expectedPath = std::string(TestSourceDir()) + "/tests/data/expected/game_resources.txt";
    const char* regenerate = std::getenv("VORNK_REGENERATE_EXPECTED");
    if (regenerate && !std::strcmp(regenerate, "1"))
    {
        std::ofstream out(expectedPath, std::ios::binary);
        for (const std::string& l : loads)
            out << l << "\n";
    }
    std::vector<std::string> expected;
    std::istringstream expectedText(ReadText(expectedPath));
    while (std::getline(expectedText, line))
        expected.push_back(line);
    ASSERT_FALSE(expected.empty()) << "no expected log " << expectedPath;
    for (size_t i = 0; i < std::min(loads.size(), expected.size()); ++i)
        ASSERT_EQ(loads[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(loads.size(), expected.size());
    // Shared textures are read once; the propeller and the chopped pine name their files again.
    std::map<std::string, int> reads;
    for (const std::string& l : loads)
        if (l.rfind("Loading texture file:", 0) == 0)
            ++reads[l];
    for (const auto& [l, n] : reads)
    {
        const bool namedTwice = l == "Loading texture file:Objects\\Buildings\\Alchemy\\finished.tga" ||
                                 l == "Loading texture file:Objects\\Tree\\pine1-1.tga";
        EXPECT_EQ(n, namedTwice ? 2 : 1) << l;
    }
    // The kit's warrior: stand loads its eight textures, walk shares them.
    EXPECT_GT(Objects3D[13].faceCount, 0);
    ASSERT_EQ(Objects3D[14].slotCount, 8);
    EXPECT_EQ(Objects3D[14].textures[3].texture, Objects3D[13].textures[3].texture);
    EXPECT_NE(Objects3D[13].textures[3].texture, nullptr);

    delete[] Objects3D;
    ScriptSignTexture = nullptr;
    delete[] MarkerTextures;
    delete[] Images2D;
    Objects3D = nullptr;
    MarkerTextures = nullptr;
    Images2D = nullptr;
    CtrlGame.ResourcesLoaded = false;
    ShutdownFileSystem();
    CloseDrawingDevice();
    std::filesystem::remove_all(folder);
}
