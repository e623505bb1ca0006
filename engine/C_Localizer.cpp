/*
 * Holds the locale key/text pairs in one growable array. LoadFile parses entries of the form key,
 * comma, quoted text, and appends malloc'd copies; GetText scans the pairs. BindLocaleKeys caches
 * chosen texts in the Loc_* globals, which Clear resets before freeing the texts they point into.
 */
#include "engine/C_Localizer.h"

#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_Tokenizer.h"

#include <cstdlib>
#include <cstring>
#include <string>

CLocalizer TheLocalizer;

// One null text pointer per bound key, filled in by BindLocaleKeys.
#define VORNK_DEFINE_BOUND_TEXT(key) const char* Loc_##key = nullptr;
VORNK_BOUND_LOCALE_KEYS(VORNK_DEFINE_BOUND_TEXT)
#undef VORNK_DEFINE_BOUND_TEXT

namespace
{
// Returns a malloc'd, zero-terminated copy of n bytes, which Clear releases with free.
char* CopyText(const char* s, size_t n)
{
    char* p = static_cast<char*>(malloc(n + 1));
    memcpy(p, s, n);
    p[n] = 0;
    return p;
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only ASCII a to z are folded. Strings of different length differ at the shorter one's
// terminator, and equal ones end when both reach it.
bool EqualIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        if (UpperAscii(*a) != UpperAscii(*b)) return false;
        if (*a == 0) return true;
    }
}
} // namespace

CLocalizer::CLocalizer()
{
    step = 256;
    pairs = new TLocalePair[256];
    count = 0;
    capacity = 256;
}

CLocalizer::~CLocalizer()
{
    Clear();
    delete[] pairs;
}

// The bound texts point into TheLocalizer's pairs: they go when those are freed.
void UnbindLocaleKeys()
{
#define VORNK_UNBIND_TEXT(key) Loc_##key = nullptr;
    VORNK_BOUND_LOCALE_KEYS(VORNK_UNBIND_TEXT)
#undef VORNK_UNBIND_TEXT
}

void CLocalizer::Clear()
{
    if (this == &TheLocalizer)
        UnbindLocaleKeys();
    for (int i = 0; i < count; ++i)
    {
        free(pairs[i].key);
        free(pairs[i].text);
        // Resetting the slot leaves no pointer to a freed text behind.
        pairs[i] = TLocalePair();
    }
    count = 0;
}

// The new array takes over the key and text pointers, and only the old array itself is deleted. A
// request below count keeps count pairs, and at least one slot is made.
void CLocalizer::Reserve(int n)
{
    if (!pairs) count = 0;
    if (n < count) n = count; // never drops pairs
    if (n < 1) n = 1;
    TLocalePair* grown = new TLocalePair[n];
    for (int i = 0; i < count; ++i)
        grown[i] = pairs[i];
    delete[] pairs;
    pairs = grown;
    capacity = n;
}

void CLocalizer::Init(int newStep)
{
    // -1 selects 4097 slots per growth, and any other value below 1 falls back to 256.
    step = newStep == -1 ? 4097 : newStep;
    if (step < 1) step = 256;
    Clear();
    delete[] pairs;
    pairs = nullptr;
    count = 0;
    capacity = 0;
    Reserve(step);
}

const char* CLocalizer::GetText(const char* key, bool complain)
{
    if (key)
        for (int i = 0; i < count; ++i)
            if (EqualIgnoringCase(pairs[i].key, key)) return pairs[i].text;
    if (!complain) return nullptr;
    LogAssert("#DEBUG: Cannot find locale resource", 100, "engine/C_Localizer.cpp");
    return "*error*";
}

void CLocalizer::ReportError(CTokenizer& tokenizer, const char* message)
{
    tokenizer.Close();
    TheLog.Write("!!! Locale file error !!!");
    std::string line = std::string(message) + " in \"" + tokenizer.name.c_str() + "\" line " +
                       std::to_string(tokenizer.line);
    TheLog.Write(line.c_str());
}

bool CLocalizer::LoadFile(const char* path)
{
    CTokenizer tokenizer;
    if (!tokenizer.Open(path))
    {
        tokenizer.name = path;
        ReportError(tokenizer, "File not found");
        return false;
    }
    if (!tokenizer.Load())
    {
        ReportError(tokenizer, "File read error");
        return false;
    }

    CStr key, comma, value;
    for (;;)
    {
        tokenizer.GetToken(key);
        // An empty key token ends the file.
        if (key.Length() == 0) break;

        tokenizer.GetToken(comma);
        if (strcmp(comma.c_str(), ",") != 0)
        {
            ReportError(tokenizer, "\",\" Expected");
            return false;
        }

        tokenizer.GetToken(value);
        int length = value.Length();
        if (length < 2 || value.text[0] != '"' || value.text[length - 1] != '"')
        {
            ReportError(tokenizer, "Quoted string value expected");
            return false;
        }

        if (!pairs) Init(step);
        // A full array grows by step slots, e.g. from 256 to 512.
        if (count >= capacity) Reserve(capacity + (step > 0 ? step : 256));
        pairs[count].key = CopyText(key.c_str(), key.Length());
        // The quotes are dropped: a token "Archer" with its quotes is 8 bytes long, and the 6
        // between them are copied.
        pairs[count].text = CopyText(value.text + 1, length - 2);
        ++count;
    }
    tokenizer.Close();
    return true;
}

bool LoadLocaleFiles()
{
    CStrList files;
    ListFiles("Locale\\English\\", &files);
    for (int i = 0; i < files.count; ++i)
        if (!TheLocalizer.LoadFile((std::string("Locale\\English\\") + files.items[i]->c_str()).c_str()))
            return false;
    return true;
}

void BindLocaleKeys()
{
// #key spells out the key, so Loc_UN_ARCHER is set from GetText("UN_ARCHER", true).
#define VORNK_BIND_TEXT(key) Loc_##key = TheLocalizer.GetText(#key, true);
    VORNK_BOUND_LOCALE_KEYS(VORNK_BIND_TEXT)
#undef VORNK_BIND_TEXT
}
