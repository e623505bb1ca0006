// The mutation driver itself: the numbers it writes into text.
#include "tests/support/FuzzDriver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(TextNumberMutation, ReachesEveryLimit)
{
    std::mt19937 random(5);
    std::set<std::string> written;
    for (int i = 0; i < 20000; i++)
    {
        const TFuzzBytes b = Mutate(TFuzzBytes{'7'}, random);
        written.insert(std::string(b.begin(), b.end()));
    }
    for (const char* number : {"0", "-1", "2147483647", "-2147483648", "4294967295", "4294967296", "65536", "-99999",
                               "99999999999999999999"})
        EXPECT_EQ(written.count(number), 1u) << number;
}
