#include "engine/C_Tokenizer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr char CR = '\r';
constexpr char LF = '\n';

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsWordChar(char c)
{
    return IsLetter(c) || IsDigit(c) || c == '_';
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
    int out = 0;
    for (int i = 0; i < size; ++i)
    {
        char c = data[i];
        if ((c == CR && i + 1 < size && data[i + 1] == LF) || (c == LF && i + 1 < size && data[i + 1] == CR))
        {
            data[out++] = CR;
            ++i;
        }
        else if (c == LF)
            data[out++] = CR;
        else
            data[out++] = c;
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
    length = NormalizeLineEnds(data, size);
    position = 0;
    line = 1;
}

bool CTokenizer::Load()
{
    int size = IsOpen() ? GetSize() : 0;
    if (size < 0) size = 0;
    char* data = static_cast<char*>(malloc(size > 0 ? size : 1));
    int got = size > 0 ? Read(data, size) : 0;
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
    std::string token;
    int start = position;
    int p = position;
    bool quoted = false;

    for (;;)
    {
        // A 0 byte cannot stand as a token (it would read as the end): skipped like a blank.
        while (p < length && (text[p] == ' ' || text[p] == '\t' || text[p] == CR || text[p] == 0))
            ++p;
        if (p < length && text[p] == ';')
        {
            while (p < length && text[p] != CR)
                ++p;
            if (p < length) ++p; // the CR ending the comment
            continue;
        }
        break;
    }

    if (p < length)
    {
        char c = text[p];
        if (IsLetter(c) || c == '_')
        {
            int s = p;
            while (p < length && IsWordChar(text[p]))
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

    for (int i = start; i < p; ++i)
        if (text[i] == CR) ++line;
    position = p;
    out = token.c_str();
}

bool CTokenizer::AcceptToken(const char* keyword)
{
    int savedPosition = position;
    int savedLine = line;
    CStr token;
    GetToken(token);
    if (token.Length() > 0)
    {
        CStr upper(keyword);
        for (char* c = upper.text; c && *c; ++c)
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
        if (strcmp(token.c_str(), upper.c_str()) == 0) return true;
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
