#include "engine/C_Tokenizer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr char CR = '\r';
constexpr char LF = '\n';

constexpr bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool IsWordChar(char c)
{
    return IsLetter(c) || IsDigit(c) || c == '_';
}

// Character classes: blanks between tokens (a 0 byte included) and the characters of words.
constexpr uint8_t ClassBlank = 1, ClassWord = 2;
struct TCharClasses
{
    uint8_t of[256];
};
constexpr TCharClasses MakeCharClasses()
{
    TCharClasses classes{};
    for (int c = 0; c < 256; c++)
    {
        const char ch = static_cast<char>(c);
        classes.of[c] = static_cast<uint8_t>((ch == ' ' || ch == '\t' || ch == CR || ch == 0 ? ClassBlank : 0) |
                                             (IsWordChar(ch) ? ClassWord : 0));
    }
    return classes;
}
constexpr TCharClasses CharClasses = MakeCharClasses();

uint8_t ClassOf(char c)
{
    return CharClasses.of[static_cast<uint8_t>(c)];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// CR LF and LF CR become CR; a remaining lone LF becomes CR too. Returns the new length.
int NormalizeLineEnds(char* data, int size)
{
    // The first c at or after from; size when none.
    const auto next = [data, size](char c, int from)
    {
        const void* hit = from < size ? memchr(data + from, c, static_cast<size_t>(size - from)) : nullptr;
        return hit ? static_cast<int>(static_cast<const char*>(hit) - data) : size;
    };
    int out = 0;
    int i = 0;
    int cr = next(CR, 0);
    int lf = next(LF, 0);
    while (i < size)
    {
        // The text up to the next line end moves as one piece.
        const int end = cr < lf ? cr : lf;
        if (end > i)
        {
            if (out != i) memmove(data + out, data + i, static_cast<size_t>(end - i));
            out += end - i;
            i = end;
            if (i >= size) break;
        }
        const char c = data[i];
        if (i + 1 < size && data[i + 1] == (c == CR ? LF : CR))
            ++i;
        data[out++] = CR;
        ++i;
        if (cr < i) cr = next(CR, i);
        if (lf < i) lf = next(LF, i);
    }
    return out;
}
} // namespace

CTokenizer::~CTokenizer()
{
    free(text);
}

void CTokenizer::SetText(char* data, int size)
{
    free(text);
    text = data;
    peekFrom = -1;
    length = NormalizeLineEnds(data, size);
    position = 0;
    line = 1;
}

bool CTokenizer::Load()
{
    int size = IsOpen() ? GetSize() : 0;
    if (size < 0) size = 0;
    char* data = static_cast<char*>(malloc(size > 0 ? size : 1));
    // A member of a mapped data file is copied from its place; other files are read.
    const unsigned char* bytes = size > 0 && Tell() == 0 ? MemberBytes() : nullptr;
    if (bytes) memcpy(data, bytes, static_cast<size_t>(size));
    int got = bytes ? size : (size > 0 ? Read(data, size) : 0);
    bool complete = got == size;
    if (got < 0) got = 0;
    SetText(data, got);
    return complete;
}

void CTokenizer::LoadText(const char* data, int size)
{
    if (size < 0) size = 0;
    char* copy = static_cast<char*>(malloc(size > 0 ? size : 1));
    if (size > 0) memcpy(copy, data, size);
    SetText(copy, size);
}

void CTokenizer::GetToken(CStr& out)
{
    out = NextToken().c_str();
}

void CTokenizer::ReadRun(TTokenRun& run)
{
    position = 0;
    line = 1;
    // About one token in four characters of a script.
    const size_t expected = run.tokens.size() + static_cast<size_t>(length) / 4 + 1;
    run.tokens.reserve(expected);
    run.ends.reserve(expected);
    run.lines.reserve(expected);
    for (;;)
    {
        const std::string& next = NextToken();
        const bool end = next.empty();
        // The tokenizer's own buffer is filled again by the next token.
        if (&next == &token)
            run.tokens.push_back(std::move(token));
        else
            run.tokens.push_back(next);
        run.ends.push_back(position);
        run.lines.push_back(line);
        if (end) break;
    }
}

void CTokenizer::Replay(const TTokenRun* run)
{
    replay = run && !run->tokens.empty() ? run : nullptr;
    replayNext = 0;
    peekFrom = -1;
    position = 0;
    line = 1;
}

const std::string& CTokenizer::NextToken()
{
    if (replay)
    {
        // The token starting where the last one handed out ended, or where a caller put the
        // position back to (always a token's end).
        const std::vector<int>& ends = replay->ends;
        size_t k = replayNext;
        if (k >= 2 && k <= ends.size() && ends[k - 2] == position)
            k--; // the last token put back
        else if (!(k == 0 ? position == 0 : k <= ends.size() && ends[k - 1] == position))
        {
            k = 0;
            if (position != 0)
            {
                size_t low = 0, high = ends.size();
                while (low < high)
                {
                    const size_t mid = (low + high) / 2;
                    if (ends[mid] < position)
                        low = mid + 1;
                    else
                        high = mid;
                }
                k = low + 1;
            }
        }
        // Past the end token, the end repeats.
        if (k >= ends.size()) k = ends.size() - 1;
        position = ends[k];
        line = replay->lines[k];
        replayNext = k + 1;
        return replay->tokens[k];
    }
    if (peekFrom >= 0)
    {
        const bool again = peekFrom == position && peekLine == line;
        peekFrom = -1;
        if (again)
        {
            token.swap(peeked);
            position = peekEnd;
            line = peekEndLine;
            return token;
        }
    }
    token.clear();
    int p = position;
    bool quoted = false;

    // Line ends occur only between tokens: they are counted while skipping.
    for (;;)
    {
        // A 0 byte cannot stand as a token (it would read as the end): skipped like a blank.
        while (p < length && (ClassOf(text[p]) & ClassBlank))
        {
            if (text[p] == CR) ++line;
            ++p;
        }
        if (p < length && text[p] == ';')
        {
            const void* end = memchr(text + p, CR, static_cast<size_t>(length - p));
            p = end ? static_cast<int>(static_cast<const char*>(end) - text) : length;
            if (p < length)
            {
                ++p; // the CR ending the comment
                ++line;
            }
            continue;
        }
        break;
    }

    if (p < length)
    {
        char c = text[p];
        if (IsLetter(c) || c == '_')
        {
            const int s = p;
            while (p < length && (ClassOf(text[p]) & ClassWord))
                ++p;
            token.assign(text + s, p - s);
        }
        else if (c == '0' && p + 1 < length && (text[p + 1] == 'x' || text[p + 1] == 'X') &&
                 length - (p + 2) >= 2)
        {
            p += 2;
            uint32_t value = 0;
            int digit;
            while (p < length && (digit = HexValue(text[p])) >= 0)
            {
                value = value * 16u + static_cast<uint32_t>(digit);
                ++p;
            }
            token = std::to_string(static_cast<int32_t>(value));
        }
        else if (IsDigit(c) ||
                 (c == '-' && p + 1 < length && IsDigit(text[p + 1]) && !(p > 0 && IsWordChar(text[p - 1]))))
        {
            int s = p;
            ++p;
            while (p < length && IsDigit(text[p]))
                ++p;
            token.assign(text + s, p - s);
        }
        else if (c == '"')
        {
            int s = p;
            ++p;
            while (p < length && text[p] != '"' && text[p] != CR)
                ++p;
            if (p < length && text[p] == '"')
            {
                ++p;
                token.assign(text + s, p - s);
                token.resize(strlen(token.c_str())); // a 0 byte ends the text
                quoted = true;
            }
            else
                token = "Invalid string value"; // stays at the CR (or the end of the text)
        }
        else
        {
            token.assign(1, c);
            ++p;
        }
    }

    if (!quoted)
        for (char& ch : token)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');

    position = p;
    return token;
}

bool CTokenizer::AcceptToken(const char* keyword)
{
    int savedPosition = position;
    int savedLine = line;
    const std::string& next = NextToken();
    if (!next.empty() && keyword)
    {
        // Compared with the keyword in upper case.
        const char* t = next.c_str();
        const char* k = keyword;
        while (*t && *k && *t == (*k >= 'a' && *k <= 'z' ? static_cast<char>(*k - 'a' + 'A') : *k))
        {
            ++t;
            ++k;
        }
        if (*t == 0 && *k == 0) return true;
    }
    if (!replay && &next == &token)
    {
        // Most callers read this token next: it is kept instead of read again.
        peeked.swap(token);
        peekFrom = savedPosition;
        peekLine = savedLine;
        peekEnd = position;
        peekEndLine = line;
    }
    position = savedPosition;
    line = savedLine;
    return false;
}

bool CTokenizer::GetInt(int* value)
{
    CStr token;
    GetToken(token);
    int error = 0;
    int v = token.ToInt(&error);
    bool ok = error == -1 && token.Length() > 0 && strcmp(token.c_str(), "-") != 0;
    if (value) *value = ok ? v : 0;
    return ok;
}
