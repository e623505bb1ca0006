// The fixture of whole-game tests on the built kit: the kit opened once for a suite (its folder
// named after the suite), a test skipped when the kit is not built or no display can be made, and
// the computer players' battle plans and the map freed after each test.
#pragma once

#include "tests/support/KitGame.h"

#include <gtest/gtest.h>

class KitGameTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static bool open;
};
