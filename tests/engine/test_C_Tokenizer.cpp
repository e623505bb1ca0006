/*
 * Pins down CTokenizer's reading rules with a table of texts, their expected tokens and their
 * final line numbers. Each case is checked three ways: GetToken into a CStr, NextToken returning a
 * reused string, and a run recorded by ReadRun then played back by Replay. Further tests cover
 * where an invalid string stops, AcceptToken leaving the state alone on failure, GetInt's results,
 * and loading an opened file. In every form an empty token marks the end of text, so every loop
 * stops on it.
 */
#include "engine/C_Tokenizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> AllTokens(CTokenizer& t)
{
    std::vector<std::string> out;
    CStr token;
    // The guard caps reading at 1000 tokens, so a tokenizer that never returns empty fails the
    // test instead of hanging.
    for (int guard = 0; guard < 1000; ++guard)
    {
        t.GetToken(token);
        if (token.Length() == 0) break;
        out.push_back(token.c_str());
    }
    return out;
}

TEST(Tokenizer, TokenTable)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> tokens;
        int finalLine;
    };
    // The table shows several rules. Words are upper-cased, and quoted strings keep their case and
    // quotes. A minus joins a number only after a non-operand such as "=" or "(". Hexadecimal
    // becomes decimal with 32-bit wrap, so 0xFFFFFFFF gives -1 and 0x100000001 gives 1. CR, LF, CR
    // LF and LF CR each count as one line break.
    const Case cases[] = {
        {"A-5", {"A", "-", "5"}, 1},
        {"= -5", {"=", "-5"}, 1},
        {"5-3 x_-2 (-7)", {"5", "-", "3", "X_", "-", "2", "(", "-7", ")"}, 1},
        {"-x --4", {"-", "X", "-", "-4"}, 1},
        {"scenario_1 Abc _q9", {"SCENARIO_1", "ABC", "_Q9"}, 1},
        {"\"Hello, World; Mixed\" next", {"\"Hello, World; Mixed\"", "NEXT"}, 1},
        {"\"\"", {"\"\""}, 1},
        {"{ } , =", {"{", "}", ",", "="}, 1},
        {"0x1F", {"31"}, 1},
        {"0x1f 0XaB", {"31", "171"}, 1},
        {"0x; comment\r\nB", {"0", "B"}, 2},
        {"0x7", {"0", "X7"}, 1},
        {"0x", {"0", "X"}, 1},
        {"0xFFFFFFFF", {"-1"}, 1},
        {"0x100000001 ", {"1"}, 1},
        {"0x80000000 ", {"-2147483648"}, 1},
        {"0xG1 ", {"0", "G1"}, 1},
        {"-0x10 ", {"-0", "X10"}, 1},
        {"007 12a", {"007", "12", "A"}, 1},
        {"KEY, \"abc\r\ndef\"", {"KEY", ",", "INVALID STRING VALUE", "DEF", "INVALID STRING VALUE"}, 2},
        {"KEY \"unterminated at the end", {"KEY", "INVALID STRING VALUE"}, 1},
        {"\"", {"INVALID STRING VALUE"}, 1},
        {"A ; comment at the end", {"A"}, 1},
        {"A ;", {"A"}, 1},
        {"; a\r\n; b\r\n\r\n; c\r\nX", {"X"}, 5},
        {"A\r\nB\n\rC\nD\rE", {"A", "B", "C", "D", "E"}, 5},
        {"A\n\r\nB", {"A", "B"}, 3},
        {"A\r\r\nB\n\nC\n\r\r\nD", {"A", "B", "C", "D"}, 7},
        {"A\r\n", {"A"}, 2},
        {"A\n", {"A"}, 2},
        {"; comment ending at a lone \n inside\r\nZ", {"INSIDE", "Z"}, 3},
        {"\t \r\n \t", {}, 2},
        {"", {}, 1},
        {std::string("A\0B\0", 4), {"A", "B"}, 1},
        {std::string("K, \"a\0b\"", 8), {"K", ",", "\"a"}, 1},
        {"\"a\tb\" \x80x", {"\"a\tb\"", "\x80", "X"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CTokenizer t;
        t.LoadText(c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(AllTokens(t), c.tokens);
        // line starts at 1 and counts the breaks read, so "A\n" ends on 2 and the empty text stays
        // on 1.
        EXPECT_EQ(t.line, c.finalLine);
        CStr last;
        t.GetToken(last);
        // Reading past the end keeps giving an empty token.
        EXPECT_STREQ(last.c_str(), "");
        // The reused-buffer form reads the same tokens and lines.
        CTokenizer again;
        again.LoadText(c.text.data(), static_cast<int>(c.text.size()));
        std::vector<std::string> next;
        for (int guard = 0; guard < 1000; ++guard)
        {
            const std::string& token = again.NextToken();
            if (token.empty()) break;
            next.push_back(token);
        }
        EXPECT_EQ(next, c.tokens);
        EXPECT_EQ(again.line, c.finalLine);
        // A replayed run gives each token, position and line as reading does, also from any
        // token end a caller puts the position back to.
        TTokenRun run;
        CTokenizer reader;
        reader.LoadText(c.text.data(), static_cast<int>(c.text.size()));
        reader.ReadRun(run);
        CTokenizer read, replayed;
        read.LoadText(c.text.data(), static_cast<int>(c.text.size()));
        replayed.Replay(&run);
        std::vector<std::pair<int, int>> ends = {{0, 1}};
        for (size_t k = 0; k < c.tokens.size() + 3; ++k)
        {
            EXPECT_EQ(replayed.NextToken(), read.NextToken()) << k;
            EXPECT_EQ(replayed.position, read.position) << k;
            EXPECT_EQ(replayed.line, read.line) << k;
            ends.push_back({read.position, read.line});
        }
        // Walking ends backwards sets both tokenizers to the same earlier state. The replayed run
        // must then read the same next token and line from there.
        for (size_t k = ends.size(); k-- > 0;)
        {
            read.position = replayed.position = ends[k].first;
            read.line = replayed.line = ends[k].second;
            EXPECT_EQ(replayed.NextToken(), read.NextToken()) << "back to " << k;
            EXPECT_EQ(replayed.line, read.line) << "back to " << k;
        }
    }
}

TEST(Tokenizer, InvalidStringStaysAtTheLineEnd)
{
    CTokenizer t;
    const char text[] = "\"abc\r\nX";
    t.LoadText(text, sizeof text - 1);
    CStr token;
    t.GetToken(token);
    EXPECT_STREQ(token.c_str(), "INVALID STRING VALUE");
    // Position 4 is the CR, so the invalid string stops before the line break, and line stays 1
    // until the next read crosses it.
    EXPECT_EQ(t.position, 4);
    EXPECT_EQ(t.line, 1);
    t.GetToken(token);
    EXPECT_STREQ(token.c_str(), "X");
    EXPECT_EQ(t.line, 2);
}

TEST(Tokenizer, AcceptToken)
{
    CTokenizer t;
    const char text[] = "\r\n\r\nSCENARIO ; c\r\n{";
    t.LoadText(text, sizeof text - 1);
    EXPECT_FALSE(t.AcceptToken("general"));
    EXPECT_EQ(t.position, 0);
    EXPECT_EQ(t.line, 1);
    EXPECT_TRUE(t.AcceptToken("scenario"));
    EXPECT_EQ(t.line, 3);
    EXPECT_FALSE(t.AcceptToken("}"));
    EXPECT_EQ(t.line, 3);
    EXPECT_TRUE(t.AcceptToken("{"));
    EXPECT_EQ(t.line, 4);
    // An empty string is never accepted, and at the end of text nothing is.
    EXPECT_FALSE(t.AcceptToken(""));
    EXPECT_FALSE(t.AcceptToken("{"));

    // The token a failed accept read is the next one read from there; from elsewhere the text is read.
    const char items[] = "a ; c\r\nb \"q\" c";
    t.LoadText(items, sizeof items - 1);
    EXPECT_FALSE(t.AcceptToken("b"));
    EXPECT_EQ(t.NextToken(), "A");
    EXPECT_FALSE(t.AcceptToken("c"));
    // This failed accept looked at "B" from just after "A", yet line stays 1 until NextToken
    // really takes B.
    EXPECT_EQ(t.line, 1);
    EXPECT_EQ(t.NextToken(), "B");
    EXPECT_EQ(t.line, 2);
    EXPECT_EQ(t.position, 7);
    EXPECT_FALSE(t.AcceptToken("c"));
    // Setting position and line back to the start by hand makes the text be read again from there.
    t.position = 0;
    t.line = 1;
    EXPECT_EQ(t.NextToken(), "A");
    EXPECT_EQ(t.NextToken(), "B");
    EXPECT_FALSE(t.AcceptToken("x"));
    // Loading only the first byte limits the text to "a".
    t.LoadText(items, 1);
    EXPECT_EQ(t.NextToken(), "A");
    EXPECT_EQ(t.NextToken(), "");
}

TEST(Tokenizer, GetInt)
{
    struct Case
    {
        bool ok;
        int value;
    };
    const char text[] = "12 -5 abc - 0x10 0xFFFFFFFF 2147483648 \"7\"";
    // There are ten reads for eight tokens. "abc", a lone "-" and the quoted "7" fail, 2147483648
    // wraps to INT_MIN, and the two reads past the end fail. Each failure sets value to 0,
    // replacing the 99 it started as.
    const Case expected[] = {
        {true, 12}, {true, -5}, {false, 0}, {false, 0}, {true, 16}, {true, -1}, {true, -2147483647 - 1},
        {false, 0}, {false, 0}, {false, 0}};
    CTokenizer t;
    t.LoadText(text, sizeof text - 1);
    for (const Case& c : expected)
    {
        int value = 99;
        EXPECT_EQ(t.GetInt(&value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(Tokenizer, LoadReadsTheOpenFile)
{
    char pattern[] = "/tmp/vornk_tok_XXXXXX";
    // mkdtemp makes a unique folder under /tmp, which remove_all deletes at the end.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string path = std::string(pattern) + "/script.txt";
    {
        std::ofstream f(path, std::ios::binary);
        f << "General\r\n{\n\r  Id 0x1F ; c\n  Title \"My Title\"\r\n}";
    }
    CTokenizer t;
    ASSERT_TRUE(t.OpenLoose(path.c_str()));
    EXPECT_TRUE(t.Load());
    // Close comes before reading, so the tokens must come from text Load already holds.
    t.Close();
    EXPECT_EQ(t.length, 44);
    EXPECT_EQ(AllTokens(t),
              (std::vector<std::string>{"GENERAL", "{", "ID", "31", "TITLE", "\"My Title\"", "}"}));
    EXPECT_EQ(t.line, 5);

    CTokenizer empty;
    std::ofstream(std::string(pattern) + "/empty.txt").close();
    ASSERT_TRUE(empty.OpenLoose((std::string(pattern) + "/empty.txt").c_str()));
    EXPECT_TRUE(empty.Load());
    CStr token("x");
    empty.GetToken(token);
    EXPECT_STREQ(token.c_str(), "");
    empty.Close();

    CTokenizer closed;
    // A tokenizer that was never opened must not come out with any loaded text; length stays 0.
    EXPECT_FALSE(closed.Load() && closed.length != 0);
    EXPECT_EQ(closed.length, 0);
    std::filesystem::remove_all(pattern);
}
} // namespace
