/*
 * Implements CStr as one malloc'd, NUL-terminated copy per object, replaced whole on assignment,
 * and CStrList as a pointer array of owned CStr objects. Every constructor reports +1 and the
 * destructor -1 to the global string count, while assignment leaves the count unchanged.
 * Concatenation, Mid, ToUpper and ToLower build a fresh buffer and park it in a per-thread
 * temporary CStr. The reference they return stays good only until the next such call on the same
 * thread.
 */
#include "engine/C_Str.h"
#include "engine/GlobalFunc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
char* CopyText(const char* s, size_t n)
{
    // Allocating n + 1 bytes keeps every copy terminated, even when n is 0.
    char* p = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(p, s, n);
    p[n] = 0;
    return p;
}

// A null source becomes an empty string.
char* CopyText(const char* s) { return CopyText(s ? s : "", s ? std::strlen(s) : 0); }

// One shared temporary per thread.
CStr& Temporary()
{
    thread_local CStr temp;
    return temp;
}
} // namespace

void CStr::AddReferences(int delta) { GlobalFunc::AddStringReferences(delta); }

CStr::CStr() : text(CopyText("")) { AddReferences(1); }
CStr::CStr(const char* s) : text(CopyText(s)) { AddReferences(1); }
CStr::CStr(const CStr& other) : text(CopyText(other.text)) { AddReferences(1); }
CStr::~CStr()
{
    std::free(text);
    AddReferences(-1);
}

// Builds first, then releases: the source may live inside the old text.
void CStr::Adopt(char* buffer)
{
    char* old = text;
    text = buffer;
    std::free(old);
}

CStr& CStr::operator=(const CStr& other)
{
    if (this != &other) Adopt(CopyText(other.text));
    return *this;
}

CStr& CStr::operator=(const char* s)
{
    Adopt(CopyText(s));
    return *this;
}

CStr& CStr::operator=(char c)
{
    char buf[2] = {c, 0};
    Adopt(CopyText(buf));
    return *this;
}

namespace
{
CStr& Concat(const char* a, const char* b, size_t nb)
{
    // The joined text is built in a separate buffer before the temporary is assigned, so either
    // operand may be the temporary itself.
    size_t na = std::strlen(a);
    char* p = static_cast<char*>(std::malloc(na + nb + 1));
    std::memcpy(p, a, na);
    std::memcpy(p + na, b, nb);
    p[na + nb] = 0;
    CStr& t = Temporary();
    t = p;
    std::free(p);
    return t;
}
} // namespace

CStr& CStr::operator+(const CStr& other) const { return Concat(text, other.text, std::strlen(other.text)); }
CStr& CStr::operator+(const char* s) const { return Concat(text, s ? s : "", s ? std::strlen(s) : 0); }
// The character is passed by address with length 1, so it needs no terminator.
CStr& CStr::operator+(char c) const { return Concat(text, &c, 1); }

int CStr::Length() const { return static_cast<int>(std::strlen(text)); }

// Example: "abcdef".Mid(2, 10) clamps the count to 4 and yields "cdef". A negative start counts as
// 0, and a start past the end or a count of 0 or less gives an empty string.
CStr& CStr::Mid(int start, int count) const
{
    int len = Length();
    if (start < 0) start = 0;
    char* p;
    if (start >= len || count <= 0)
        p = CopyText("");
    else
    {
        if (count > len - start) count = len - start;
        p = CopyText(text + start, static_cast<size_t>(count));
    }
    CStr& t = Temporary();
    t.Adopt(p);
    return t;
}

CStr& CStr::ToUpper() const
{
    char* p = CopyText(text);
    for (char* q = p; *q; ++q)
        if (*q >= 'a' && *q <= 'z') *q = static_cast<char>(*q - 'a' + 'A');
    CStr& t = Temporary();
    t.Adopt(p);
    return t;
}

CStr& CStr::ToLower() const
{
    char* p = CopyText(text);
    for (char* q = p; *q; ++q)
        if (*q >= 'A' && *q <= 'Z') *q = static_cast<char>(*q - 'A' + 'a');
    CStr& t = Temporary();
    t.Adopt(p);
    return t;
}

int CStr::Find(const char* pattern, int start) const
{
    int len = Length();
    if (!pattern || !*pattern) return -1;
    if (start < 0) start = 0;
    if (start >= len) return -1;
    const char* hit = std::strstr(text + start, pattern);
    // The result counts from the beginning of the text, not from start.
    return hit ? static_cast<int>(hit - text) : -1;
}

int CStr::ReverseFind(const char* pattern, int start) const
{
    if (!pattern || !*pattern || start < 0) return -1;
    int len = Length();
    int plen = static_cast<int>(std::strlen(pattern));
    // A start too far right is pulled back so the compare never runs past the end. A pattern
    // longer than the text makes start negative, and the loop finds nothing. Example: "a/b/c" with
    // "/" from 99 starts at 4 and returns 3.
    if (start > len - plen) start = len - plen;
    for (int i = start; i >= 0; --i)
        if (std::strncmp(text + i, pattern, static_cast<size_t>(plen)) == 0) return i;
    return -1;
}

// Scans from the right; wraps in 32 bits as the designed machine did.
int CStr::ToInt(int* errorPos) const
{
    return ToInt(text, Length(), errorPos);
}

// Example: "-42" adds 2, then 40, and the leading '-' negates the sum to -42. "4x2" stops at 'x'
// with errorPos 1 and returns 0. A '-' anywhere but index 0, or any '+', is an error. An empty
// text returns 0 with errorPos -1.
int CStr::ToInt(const char* text, int len, int* errorPos)
{
    uint32_t sum = 0, place = 1;
    for (int i = len - 1; i >= 0; --i)
    {
        char c = text[i];
        if (c >= '0' && c <= '9')
        {
            sum += static_cast<uint32_t>(c - '0') * place;
            place *= 10u;
        }
        else if (c == '-' && i == 0)
            sum = 0u - sum;
        else
        {
            if (errorPos) *errorPos = i;
            return 0;
        }
    }
    if (errorPos) *errorPos = -1;
    return static_cast<int>(sum);
}

CStr& CStr::SetNumber(int value, int minWidth, char pad)
{
    // Zero short-circuits to "0" and ignores minWidth and pad.
    if (value == 0)
    {
        *this = "0";
        return *this;
    }
    char digits[16];
    int n = 0;
    // Taking the magnitude in unsigned arithmetic lets INT_MIN yield 2147483648 without overflow.
    uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    while (mag)
    {
        digits[n++] = static_cast<char>('0' + mag % 10u);
        mag /= 10u;
    }
    char buf[96];
    int pos = 0;
    const int limit = 95;
    if (value < 0) buf[pos++] = '-';
    // Padding goes after the sign, and minWidth counts digits only: SetNumber(-7, 3, '0') gives
    // "-007". The limit keeps the text inside the 96-byte buffer.
    for (int i = n; i < minWidth && pos < limit - n; ++i) buf[pos++] = pad;
    while (n > 0 && pos < limit) buf[pos++] = digits[--n];
    buf[pos] = 0;
    *this = buf;
    return *this;
}

void CStr::Delete(int start, int count)
{
    int len = Length();
    if (start < 0 || start >= len || count <= 0) return;
    if (count > len - start) count = len - start;
    // The move carries the terminator along, and the allocation is not shrunk. Example:
    // "abcdef".Delete(1, 2) leaves "adef".
    std::memmove(text + start, text + start + count, static_cast<size_t>(len - start - count + 1));
}

void CStrList::Add(const char* s)
{
    // The first Add allocates 32 slots. Each time the array is full it grows by 32 more, and the
    // pointers are copied across.
    if (!items)
    {
        capacity = 32;
        count = 0;
        items = static_cast<CStr**>(std::malloc(sizeof(CStr*) * static_cast<size_t>(capacity)));
    }
    else if (count == capacity)
    {
        capacity += 32;
        CStr** grown = static_cast<CStr**>(std::malloc(sizeof(CStr*) * static_cast<size_t>(capacity)));
        std::memcpy(grown, items, sizeof(CStr*) * static_cast<size_t>(count));
        std::free(items);
        items = grown;
    }
    items[count++] = new CStr(s);
}

void CStrList::Clear()
{
    if (!items) return;
    // The list owns both the pointer array and every CStr it points to.
    for (int i = 0; i < count; ++i) delete items[i];
    std::free(items);
    items = nullptr;
    count = 0;
    capacity = 0;
}
