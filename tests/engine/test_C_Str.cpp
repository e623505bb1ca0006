/*
 * Tests CStr and CStrList. operator+ returns a reference to a per-thread temporary that the next
 * concatenation overwrites, so a result must be copied to be kept. Tables pin down the clamping of
 * Mid, the error index of ToInt, the padding of SetNumber, Delete and Find at the edges,
 * self-assignment and list growth in steps of 32.
 */
#include "engine/C_Str.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

TEST(CStr, TemporaryIsOverwrittenByTheNextOperation)
{
    CStr a("a"), b("b"), c("c"), d("d");
    CStr& r = a + b;
    EXPECT_STREQ(r.text, "ab");
    (void)(c + d);
    // r still aliases the temporary, which now holds the later result.
    EXPECT_STREQ(r.text, "cd");
    CStr chain = a + b + c;
    EXPECT_STREQ(chain.text, "abc");
}

TEST(CStr, MidTable)
{
    // Mid clamps a negative start to 0 and cuts the count at the end: (-3, 2) gives "ab", (4, 10)
    // gives "ef".
    struct Row { int start, count; const char* out; } rows[] = {{-3, 2, "ab"}, {4, 10, "ef"}, {6, 1, ""}, {0, 6, "abcdef"}};
    CStr s("abcdef");
    for (auto& r : rows) EXPECT_STREQ(s.Mid(r.start, r.count).text, r.out) << r.start << "," << r.count;
}

TEST(CStr, ToIntTable)
{
    // err is -1 on success, or the index of the first bad character with value 0, as in "12a4"
    // giving err 2; "2147483648" wraps to INT_MIN.
    struct Row { const char* text; int value, err; } rows[] = {
        {"12a4", 0, 2}, {"-17", -17, -1}, {"1-7", 0, 1}, {"", 0, -1}, {"-", 0, -1},
        {"00000000000123", 123, -1}, {"2147483648", -2147483647 - 1, -1}, {"a1b", 0, 2}};
    for (auto& r : rows)
    {
        int err = 99;
        EXPECT_EQ(CStr(r.text).ToInt(&err), r.value) << r.text;
        EXPECT_EQ(err, r.err) << r.text;
    }
}

TEST(CStr, SetNumberTable)
{
    // Padding goes left of the digits and after the sign, so -5 at width 3 gives "-005", yet 0
    // with zero padding stays "0"; width 500 yields 95 characters.
    struct Row { int v, w; char pad; const char* out; } rows[] = {
        {7, 3, ' ', "  7"}, {0, 3, '0', "0"}, {-42, 0, '0', "-42"}, {-5, 3, '0', "-005"},
        {-2147483647 - 1, 0, '0', "-2147483648"}};
    for (auto& r : rows) EXPECT_STREQ(CStr().SetNumber(r.v, r.w, r.pad).text, r.out);
    CStr wide;
    wide.SetNumber(5, 500, '0');
    EXPECT_EQ(wide.Length(), 95);
    EXPECT_EQ(wide.text[94], '5');
}

TEST(CStr, DeleteFindAndSelfAssignment)
{
    CStr s("abc");
    s.Delete(1, 100);
    EXPECT_STREQ(s.text, "a");
    CStr t("abc");
    t.Delete(5, 1);
    EXPECT_STREQ(t.text, "abc");
    CStr f("abcb");
    EXPECT_EQ(f.Find("b", 0), 1);
    EXPECT_EQ(f.Find("b", 2), 3);
    EXPECT_EQ(f.ReverseFind("b", 2), 1);
    CStr inner("hello world");
    // Assigning a pointer into the string's own text still yields "world".
    inner = inner.text + 6;
    EXPECT_STREQ(inner.text, "world");
    CStr u("x");
    CStr& tmp = u.ToUpper();
    tmp = tmp.Mid(0, 1);
    EXPECT_STREQ(tmp.text, "X");
}

TEST(CStrList, GrowsBy32KeepingOrder)
{
    CStrList list;
    for (int i = 0; i < 33; ++i) list.Add(std::to_string(i).c_str());
    EXPECT_EQ(list.capacity, 64);
    for (int i = 0; i < 33; ++i) EXPECT_STREQ(list.items[i]->text, std::to_string(i).c_str());
}

TEST(CStr, ThreadsHaveTheirOwnTemporary)
{
    auto work = [](char ch, bool* ok) {
        CStr a(std::string(8, ch).c_str());
        for (int i = 0; i < 20000; ++i)
        {
            CStr& r = a + a;
            // If both threads shared one temporary, the other thread's characters or length would
            // show up here.
            if (r.Length() != 16 || r.text[0] != ch || r.text[15] != ch) *ok = false;
        }
    };
    bool ok1 = true, ok2 = true;
    std::thread t1(work, 'x', &ok1), t2(work, 'y', &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1 && ok2);
}
