/*
 * Gives each suite its own kit game, opened under the suite's name and closed after the suite;
 * open records whether the opening worked.
 */
#include "tests/support/KitGameTest.h"

#include "script/C_ComputerAI.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <cctype>
#include <string>

bool KitGameTest::open = false;

void KitGameTest::SetUpTestSuite()
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
    // Lowercased, so the suite KitMaps gets a folder named vornk_kitmaps_ plus the pid.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    open = OpenKitGame(name.c_str());
}

void KitGameTest::TearDownTestSuite()
{
    if (open) CloseKitGame();
    open = false;
}

void KitGameTest::SetUp()
{
    if (!open) GTEST_SKIP() << "the kit is not built or no display can be made";
}

void KitGameTest::TearDown()
{
    for (CPlayer& p : Players)
        p.computerAI.DeleteBattlePlans();
    TheMap.Free();
}
