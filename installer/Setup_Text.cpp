// Text helpers of the installer: Windows-1252, texts of the install list, message boxes, lists
// of strings and whole files.
#include "installer/Setup.h"

#include "platform/P_AskBox.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace setup
{

// Windows primary and sub-language numbers of the fixed language table.
const TLanguageRow g_languageTable[103] = {
    {9, 0, "English"}, {7, 0, "German"}, {12, 0, "French"}, {6, 0, "Danish"}, {19, 0, "Dutch"},
    {16, 0, "Italian"}, {27, 0, "Slovak"}, {36, 0, "Slovenian"}, {10, 0, "Spanish"}, {24, 0, "Romanian"},
    {14, 0, "Hungarian"}, {9, 1, "English (US)"}, {26, 0, "Croatian"}, {5, 0, "Czech"}, {22, 0, "Portuguese"},
    {21, 0, "Polish"}, {29, 0, "Swedish"}, {19, 2, "Dutch(Belgium)"}, {9, 2, "English(U.K.)"},
    {9, 3, "English(Australia)"}, {9, 4, "English(Canada)"}, {9, 5, "English(NewZealand)"},
    {9, 6, "English(Ireland)"}, {9, 6, "English(Irish)"}, {9, 6, "English(SouthAfrica)"},
    {9, 8, "English(Jamaica)"}, {9, 6, "English(Carribean)"}, {11, 0, "Finnish"}, {12, 1, "French (French)"},
    {12, 2, "French(Belgium)"}, {12, 3, "French (Canadian)"}, {12, 4, "French(Switzerland)"},
    {12, 5, "French(Luxembourg)"}, {7, 1, "German (Germany)"}, {7, 2, "German(Switzerland)"},
    {7, 3, "German(Austria)"}, {7, 4, "German(Luxembourg)"}, {7, 5, "German(Liechtenstein)"}, {8, 0, "Greek"},
    {28, 0, "Albanian"}, {1, 0, "Arabic"}, {1, 2, "Arabic(Iraq)"}, {1, 3, "Arabic(Egypt)"},
    {1, 4, "Arabic(Libya)"}, {1, 5, "Arabic(Algeria)"}, {1, 6, "Arabic(Morocco)"}, {1, 7, "Arabic(Tunisia)"},
    {1, 8, "Arabic(Oman)"}, {1, 9, "Arabic(Yemen)"}, {1, 10, "Arabic(Syria)"}, {1, 11, "Arabic(Jordan)"},
    {1, 12, "Arabic(Lebanon)"}, {1, 13, "Arabic(Kuwait)"}, {1, 14, "Arabic(UnitedArabEmirates)"},
    {1, 15, "Arabic(Bahrain)"}, {1, 16, "Arabic(Qatar)"}, {2, 0, "Bulgarian"}, {4, 0, "Chinese"},
    {4, 1, "Chinese"}, {4, 2, "Chinese(P.R.C.)"}, {4, 3, "Chinese(HongKong)"}, {4, 4, "Chinese(Singapore)"},
    {13, 0, "Hebrew"}, {15, 0, "Icelandic"}, {16, 1, "Italian (Italy)"}, {16, 2, "Italian(Switzerland)"},
    {17, 0, "Japanese"}, {18, 0, "Korean"}, {18, 2, "Korean(Johab)"}, {20, 1, "Norwegian - Bokmal"},
    {20, 2, "Norwegian(Nynorsk)"}, {22, 1, "Portuguese (Brazilian)"}, {22, 2, "Portuguese (Standard)"},
    {25, 0, "Russian"}, {10, 2, "Spanish(Mexican)"}, {10, 3, "Spanish(Modern)"}, {10, 4, "Spanish(Guatemala)"},
    {10, 6, "Spanish(CostaRica)"}, {10, 6, "Spanish(Panama)"}, {10, 6, "Spanish(DominicanRepublic)"},
    {10, 8, "Spanish(Venezuela)"}, {10, 9, "Spanish(Colombia)"}, {10, 10, "Spanish(Peru)"},
    {10, 11, "Spanish(Argentina)"}, {10, 12, "Spanish(Ecuador)"}, {10, 13, "Spanish(Chile)"},
    {10, 14, "Spanish(Uruguay)"}, {10, 15, "Spanish(Paraguay)"}, {10, 16, "Spanish(Bolivia)"},
    {3, 0, "Catalan"}, {45, 0, "Basque"}, {30, 0, "Thai"}, {31, 0, "Turkish"}, {54, 0, "Afrikaans"},
    {37, 0, "Estonian"}, {56, 0, "Faeroese"}, {41, 0, "Farsi"}, {33, 0, "Indonesian"}, {38, 0, "Latvian"},
    {39, 0, "Lithuanian"}, {34, 0, "Ukrainian"}, {35, 0, "Belarusian"}, {42, 0, "Vietnamese"},
};

namespace
{
// Indexed by byte value minus 0x80, covering only bytes 0x80 to 0x9F. Cp1252ToUtf8 reads it
// forward, and Utf8ToCp1252 searches it backward for a code point.
const uint16_t kCp1252High[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                  0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C,
                                  0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153,
                                  0x9D, 0x017E, 0x0178};

// Emits one, two or three bytes, chosen by the size of the code point. Callers here pass only byte
// values and 16-bit table entries, so no four-byte form is needed. Example: 0xE9 gives
// 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9.
void PutUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += (char)cp;
    else if (cp < 0x800)
    {
        out += (char)(0xC0 | cp >> 6);
        out += (char)(0x80 | (cp & 0x3F));
    }
    else
    {
        out += (char)(0xE0 | cp >> 12);
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}
} // namespace

std::string Cp1252ToUtf8(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes)
        PutUtf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
    return out;
}

std::string Utf8ToCp1252(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size();)
    {
        unsigned char c = (unsigned char)s[i];
        uint32_t cp;
        int extra;
        // The lead byte gives the payload bits and the number of continuation bytes. A byte that
        // is neither ASCII nor a lead byte becomes '?' and is consumed alone.
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { out += '?'; ++i; continue; }
        ++i;
        // Continuation bytes contribute their low six bits; their top bits are masked rather than
        // tested. A sequence cut off by the end of the string keeps the bits gathered so far.
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = cp << 6 | ((unsigned char)s[i] & 0x3F);
        int b = -1;
        // Code points below 0x80 and from 0xA0 to 0xFF map to the same byte (U+00E9 gives 0xE9).
        // Others must match a table entry at position k, which gives byte 0x80+k. No match gives
        // '?'.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
            b = (int)cp;
        else
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == cp)
                    b = 0x80 + k;
        out += b < 0 ? '?' : (char)b;
    }
    return out;
}

// Folds only ASCII a to z to upper case. Bytes of other letters must match exactly, and strings of
// different byte length never match.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = (char)(x - 32);
        if (y >= 'a' && y <= 'z') y = (char)(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Returns 0 when the key is null or empty, leaving out untouched. Returns 0 with out cleared when
// no entry matches or the entry has no slot for g.languageIndex. Otherwise returns 2, even if no
// text is found, in which case out stays empty.
int LookupText(std::string& out, const char* key)
{
    if (!key || !*key)
        return 0;
    out.clear();
    // The first entry whose key matches, ignoring ASCII case, is used.
    TTextEntry* entry = nullptr;
    for (TTextEntry* e : Each<TTextEntry>(g.script.texts))
        if (EqualNoCase(e->key, key))
        {
            entry = e;
            break;
        }
    if (!entry || g.languageIndex >= entry->texts.Count())
        return 0;
    std::string* text = (std::string*)entry->texts.ElementAt(g.languageIndex);
    // A missing or empty text for the current language falls back to the text at index 0.
    if (!text || text->empty())
        text = (std::string*)entry->texts.ElementAt(0);
    if (!text)
        return 2;
    // The stored entry itself is trimmed: one blank at the end, every blank at the start.
    if (!text->empty() && text->back() == ' ')
        text->pop_back();
    size_t lead = text->find_first_not_of(' ');
    text->erase(0, lead == std::string::npos ? text->size() : lead);
    // Substitutions work on this copy, so the stored entry keeps its "%P" and "\n" markers for
    // later lookups. Only the trimming above persists.
    std::string t = *text;
    // Only the first marker is replaced, and "%P" is looked for before "%p". With productName
    // "Kit", "Get %P" becomes "Get Kit"; in "%p and %P" only the "%P" is replaced.
    size_t p = t.find("%P");
    if (p == std::string::npos)
        p = t.find("%p");
    if (p != std::string::npos)
        t.replace(p, 2, g.productName);
    // The two characters backslash and 'n' are overwritten in place with CR LF, so the length
    // stays the same. The extra ++i steps past the new LF.
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '\\' && t[i + 1] == 'n')
        {
            t[i] = '\r';
            t[i + 1] = '\n';
            ++i;
        }
    out = t;
    return 2;
}

// The low four bits of style choose the buttons: only yes/no and retry/cancel are recognised, and
// anything else shows OK. Bits 0xF0 pass through as the icon. Owner 0 means the window in g.page.
int ShowMessage(uint32_t owner, const std::string& text, const std::string& caption, int style)
{
    int buttons = (style & 0xF) == MB_YESNO         ? plat::BOX_YESNO
                  : (style & 0xF) == MB_RETRYCANCEL ? plat::BOX_RETRYCANCEL
                                                    : plat::BOX_OK;
    int icon = style & 0xF0;
    return plat::AskMessageBox(owner ? owner : g.page, caption.c_str(), text.c_str(), buttons, icon);
}

// The list owns its strings. Each one is removed from the head and deleted until the list is
// empty.
void FreeStringList(PtrList& list)
{
    while (list.Count())
        delete (std::string*)list.RemoveHead();
}

// The same as ListHas below, but compared with EqualNoCase.
bool ListHasNoCase(const PtrList& list, const std::string& s)
{
    for (std::string* x : Each<std::string>(list))
        if (EqualNoCase(*x, s))
            return true;
    return false;
}

bool ListHas(const PtrList& list, const std::string& s)
{
    for (std::string* x : Each<std::string>(list))
        if (*x == s)
            return true;
    return false;
}

// Accepts only regular files. Reads in 64 KiB chunks until end of file and retries interrupted
// reads. A read error returns false with the bytes read so far left in out.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return false;
    }
    uint8_t buf[65536];
    for (;;)
    {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    return true;
}

// lstat does not follow links, so a dangling symbolic link counts as existing. IsDirectory below
// uses stat and follows them.
bool PathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Loops over short writes and retries EINTR. A write that reports zero bytes sets errno to ENOSPC,
// so the caller sees a reason along with false.
bool WriteAllBytes(int fd, const void* data, size_t size)
{
    const char* p = (const char*)data;
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Checks a single path component: not empty, "." or "..", and free of control characters, DEL,
// both slashes and ':'.
bool IsPlainName(const std::string& s)
{
    if (s.empty() || s == "." || s == "..")
        return false;
    for (unsigned char c : s)
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

// Empty text gives no parts and true. Either slash separates parts, and each part must pass
// IsPlainName. Example: "Games\\Tools" gives {"Games","Tools"}, while "Games/" yields an empty
// last part and fails, leaving parts partly filled.
bool SplitFolderName(const std::string& text, std::vector<std::string>& parts)
{
    parts.clear();
    if (text.empty())
        return true;
    size_t start = 0;
    for (;;)
    {
        size_t sep = text.find_first_of("\\/", start);
        std::string part = text.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (!IsPlainName(part))
            return false;
        parts.push_back(part);
        if (sep == std::string::npos)
            return true;
        start = sep + 1;
    }
}

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, int mode)
{
    std::string tmp = path + ".tmp";
    // Removes a leftover temporary file first so that O_EXCL can succeed. O_NOFOLLOW refuses a
    // symbolic link placed at the temporary name.
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = WriteAllBytes(fd, bytes.data(), bytes.size());
    // Data must reach the disk before the rename makes it visible under the real name. close is
    // checked too, since it can report a deferred write error.
    if (ok && fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(tmp.c_str(), path.c_str()) != 0)
        ok = false;
    // On any failure the temporary file is removed and the file at path is left as it was.
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

} // namespace setup
