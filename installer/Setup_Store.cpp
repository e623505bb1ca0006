/*
 * Keeps a registry-like tree in a text file: a "[path]" line opens a key whose backslash-separated
 * path names its ancestors, and each following "name"=kind:data line holds a value of kind sz,
 * dword or hex. TRegistryStore holds its keys in one flat vector, matched without regard to case,
 * where Ensure places every parent ahead of its children. ParseStore and LoadStore read that text,
 * FormatStore and SaveStore write it back, and deletes prune keys left empty. One-line edits built
 * by the Edit functions are checked by ValidEdit and carried out by ApplyEdit, both through
 * DoEdit.
 */
#include "installer/Setup_Store.h"
#include "installer/Setup.h"
#include "platform/P_Warnings.h"

#include <cstdio>
#include <unistd.h>

namespace setup
{

namespace
{
bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The key must be longer and go on with a backslash, so A\B is under a, but AB is not under A.
bool KeyUnder(const std::string& key, const std::string& parent)
{
    return key.size() > parent.size() && key[parent.size()] == '\\' &&
           EqualNoCase(key.substr(0, parent.size()), parent);
}

// A top-level key has no parent and gives "".
std::string ParentOf(const std::string& key)
{
    size_t bs = key.rfind('\\');
    return bs == std::string::npos ? "" : key.substr(0, bs);
}

// Parses "[key]" at the start of s; returns the position after it.
bool ParseKeyPart(const std::string& s, size_t& pos, std::string& key)
{
    if (pos >= s.size() || s[pos] != '[')
        return false;
    size_t e = s.find(']', pos);
    if (e == std::string::npos)
        return false;
    key = s.substr(pos + 1, e - pos - 1);
    // Empty segments are refused: no leading, trailing or doubled backslash, so A\\B fails.
    // Control characters and a [ inside fail too; a ] cannot occur, since the first one ends the
    // key.
    if (key.empty() || key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string::npos)
        return false;
    for (unsigned char c : key)
        if (c < 32 || c == '[' || c == ']')
            return false;
    pos = e + 1;
    return true;
}

// Parses a quoted text at pos; returns the position after the closing quote.
bool ParseQuoted(const std::string& s, size_t& pos, std::string& out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    size_t i = pos + 1;
    std::string raw;
    // An escaped character is copied with its backslash and skipped, so \" does not end the text;
    // for "a\"b", raw is a\"b and UnescapeStoreText turns it into a"b.
    for (; i < s.size() && s[i] != '"'; ++i)
    {
        if (s[i] == '\\')
        {
            if (i + 1 >= s.size())
                return false;
            raw += s[i];
            ++i;
        }
        raw += s[i];
    }
    if (i >= s.size())
        return false;
    // pos moves past the closing quote before decoding, even when decoding then fails.
    pos = i + 1;
    return UnescapeStoreText(raw, out);
}

// "name"=kind:data at pos.
bool ParseValue(const std::string& s, size_t pos, TStoreValue& v)
{
    if (!ParseQuoted(s, pos, v.name) || pos >= s.size() || s[pos] != '=')
        return false;
    ++pos;
    // kind is everything between = and the first colon.
    size_t colon = s.find(':', pos);
    if (colon == std::string::npos)
        return false;
    v.kind = s.substr(pos, colon - pos);
    std::string rest = s.substr(colon + 1);
    if (v.kind == "sz")
    {
        size_t p = 0;
        // The quoted text must end the line.
        return ParseQuoted(rest, p, v.data) && p == rest.size();
    }
    if (v.kind == "dword")
    {
        // Exactly eight hex digits, of either case.
        if (rest.size() != 8)
            return false;
        for (char c : rest)
            if (!IsHex(c))
                return false;
        v.data = rest;
        return true;
    }
    if (v.kind == "hex")
    {
        // Any even count of hex digits, none included, so "x"=hex: is valid.
        if (rest.size() % 2)
            return false;
        for (char c : rest)
            if (!IsHex(c))
                return false;
        v.data = rest;
        return true;
    }
    return false;
}

// Writes the form ParseValue reads, so a parsed value formats back to an equal line.
std::string FormatValue(const TStoreValue& v)
{
    // GCC 12 reports an overlapping copy inside std::string that cannot happen.
    VORNK_GCC_IGNORE("-Wrestrict")
    std::string s = "\"" + EscapeStoreText(v.name) + "\"=" + v.kind + ":";
    if (v.kind == "sz")
        s += "\"" + EscapeStoreText(v.data) + "\"";
    else
        s += v.data;
    VORNK_GCC_RESTORE
    return s;
}
} // namespace

std::string EscapeStoreText(const std::string& s)
{
    std::string out;
    // Bytes are read unsigned, so those of 128 and above pass through unchanged; a tab becomes
    // \x09, and buf holds those four characters plus the terminator.
    for (unsigned char c : s)
    {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c < 32 || c == 127)
        {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
        else
            out += (char)c;
    }
    return out;
}

bool UnescapeStoreText(const std::string& s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != '\\')
        {
            out += s[i];
            continue;
        }
        // A lone backslash at the end, or any escape besides \\, \", \n, \r and \x with two hex
        // digits, fails the whole text.
        if (++i >= s.size())
            return false;
        char c = s[i];
        if (c == '\\') out += '\\';
        else if (c == '"') out += '"';
        else if (c == 'n') out += '\n';
        else if (c == 'r') out += '\r';
        else if (c == 'x' && i + 2 < s.size() + 0 && IsHex(s[i + 1]) && IsHex(s[i + 2]))
        {
            out += (char)std::stoi(s.substr(i + 1, 2), nullptr, 16);
            i += 2;
        }
        else
            return false;
    }
    return true;
}

// The returned pointer points into keys and goes stale when the vector grows or loses an element.
TStoreKey* TRegistryStore::Find(const std::string& path)
{
    for (TStoreKey& k : keys)
        if (EqualNoCase(k.path, path))
            return &k;
    return nullptr;
}

// Missing ancestors are made first, so on an empty store Ensure of A\B\C adds A, A\B and A\B\C in
// that order, and FormatStore writes each parent before its children.
TStoreKey& TRegistryStore::Ensure(const std::string& path)
{
    if (TStoreKey* k = Find(path))
        return *k;
    std::string parent = ParentOf(path);
    if (!parent.empty())
        Ensure(parent);
    keys.push_back(TStoreKey{path, {}});
    return keys.back();
}

const TStoreValue* TRegistryStore::Value(const std::string& path, const std::string& name)
{
    TStoreKey* k = Find(path);
    if (!k)
        return nullptr;
    for (const TStoreValue& v : k->values)
        if (EqualNoCase(v.name, name))
            return &v;
    return nullptr;
}

// A value whose name differs only in case is replaced, but the stored name keeps its old spelling.
void TRegistryStore::Set(const std::string& path, const TStoreValue& v)
{
    TStoreKey& k = Ensure(path);
    for (TStoreValue& x : k.values)
        if (EqualNoCase(x.name, v.name))
        {
            std::string keep = x.name;
            x = v;
            x.name = keep;
            return;
        }
    k.values.push_back(v);
}

namespace
{
// Removes the key at path when it has no values and no key lies under it, then repeats with its
// parent, stopping at the first key that is missing, holds values or has children. path is taken
// by value, since the key holding the caller's text may be erased.
void DropEmpty(TRegistryStore& s, std::string path)
{
    while (!path.empty())
    {
        TStoreKey* k = s.Find(path);
        if (!k || !k->values.empty())
            return;
        for (const TStoreKey& other : s.keys)
            if (KeyUnder(other.path, path))
                return;
        s.keys.erase(s.keys.begin() + (k - s.keys.data()));
        path = ParentOf(path);
    }
}
} // namespace

void TRegistryStore::DeleteValue(const std::string& path, const std::string& name)
{
    TStoreKey* k = Find(path);
    if (!k)
        return;
    for (size_t i = 0; i < k->values.size(); ++i)
        if (EqualNoCase(k->values[i].name, name))
        {
            k->values.erase(k->values.begin() + i);
            // Pruning starts from this key, so a key emptied by the delete goes, with any emptied
            // ancestors.
            DropEmpty(*this, k->path);
            return;
        }
}

void TRegistryStore::DeleteTree(const std::string& path)
{
    bool any = false;
    // Counting down keeps erase from skipping the element after a removed one.
    for (size_t i = keys.size(); i-- > 0;)
        if (EqualNoCase(keys[i].path, path) || KeyUnder(keys[i].path, path))
        {
            keys.erase(keys.begin() + i);
            any = true;
        }
    if (any)
        DropEmpty(*this, ParentOf(path));
}

bool ParseStore(const std::string& text, TRegistryStore& store)
{
    store.keys.clear();
    size_t p = 0;
    TStoreKey* current = nullptr;
    // Every failure clears the store and returns false; an empty text gives an empty store.
    while (p < text.size())
    {
        size_t e = text.find('\n', p);
        // The last line too must end with a newline.
        if (e == std::string::npos)
        {
            store.keys.clear();
            return false; // unterminated
        }
        std::string line = text.substr(p, e - p);
        p = e + 1;
        if (line.empty())
            continue;
        if (line[0] == '[')
        {
            size_t pos = 0;
            std::string key;
            // A header already present is refused, including one made earlier as a parent, so
            // [A\B] followed by [A] fails.
            if (!ParseKeyPart(line, pos, key) || pos != line.size() || store.Find(key))
            {
                store.keys.clear();
                return false;
            }
            current = &store.Ensure(key);
            continue;
        }
        TStoreValue v;
        // A value line before any header fails; a repeated value name replaces the earlier value.
        if (!current || !ParseValue(line, 0, v))
        {
            store.keys.clear();
            return false;
        }
        std::string key = current->path;
        store.Set(key, v);
        // current is looked up again after Set rather than kept as a pointer into keys across a
        // change.
        current = store.Find(key);
    }
    return true;
}

std::string FormatStore(const TRegistryStore& store)
{
    // Each line ends with a newline, as ParseStore demands; an empty store gives "".
    std::string s;
    for (const TStoreKey& k : store.keys)
    {
        s += "[" + k.path + "]\n";
        for (const TStoreValue& v : k.values)
            s += FormatValue(v) + "\n";
    }
    return s;
}

TRegistryStore LoadStore(const std::string& path)
{
    TRegistryStore store;
    std::vector<uint8_t> bytes;
    // A file that is missing or can't be read gives an empty store without a message.
    if (!ReadWholeFile(path, bytes))
        return store;
    if (!ParseStore(std::string(bytes.begin(), bytes.end()), store))
    {
        // A damaged file is renamed to path.bad and reported, and an empty store is returned.
        rename(path.c_str(), (path + ".bad").c_str());
        ShowMessage(0, "Damaged file: " + path, "Error", MB_OK | MB_ICONSTOP);
        store.keys.clear();
    }
    return store;
}

bool SaveStore(const std::string& path, const TRegistryStore& store)
{
    if (store.keys.empty())
    {
        // An empty store goes, with its folder when that is left empty.
        bool gone = unlink(path.c_str()) == 0 || !PathExists(path);
        rmdir(path.substr(0, path.rfind('/')).c_str());
        return gone;
    }
    size_t slash = path.rfind('/');
    // The folder chain is made before the atomic write.
    CreateFolderChain(path.substr(0, slash), false);
    std::string text = FormatStore(store);
    return WriteFileAtomic(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// "+[key]" ensures a key, "+[key]" followed by a value line sets a value, "-[key]" deletes the key
// with its subtree, and "-[key]" followed by a quoted name deletes one value.
std::string EditEnsureKey(const std::string& key)
{
    return "+[" + key + "]";
}

std::string EditSet(const std::string& key, const TStoreValue& v)
{
    return "+[" + key + "]" + FormatValue(v);
}

std::string EditDeleteValue(const std::string& key, const std::string& name)
{
    return "-[" + key + "]\"" + EscapeStoreText(name) + "\"";
}

std::string EditDeleteTree(const std::string& key)
{
    return "-[" + key + "]";
}

namespace
{
// With a null store the line is only checked; the same parsing runs either way, so ValidEdit
// accepts exactly the lines ApplyEdit can carry out.
bool DoEdit(TRegistryStore* store, const std::string& line)
{
    if (line.size() < 3 || (line[0] != '+' && line[0] != '-'))
        return false;
    size_t pos = 1;
    std::string key;
    if (!ParseKeyPart(line, pos, key))
        return false;
    if (line[0] == '+')
    {
        if (pos == line.size())
        {
            if (store)
                store->Ensure(key);
            return true;
        }
        TStoreValue v;
        if (!ParseValue(line, pos, v))
            return false;
        if (store)
            store->Set(key, v);
        return true;
    }
    if (pos == line.size())
    {
        if (store)
            store->DeleteTree(key);
        return true;
    }
    std::string name;
    // The quoted name must end the line.
    if (!ParseQuoted(line, pos, name) || pos != line.size())
        return false;
    if (store)
        store->DeleteValue(key, name);
    return true;
}
} // namespace

bool ApplyEdit(TRegistryStore& store, const std::string& line)
{
    return DoEdit(&store, line);
}

bool ValidEdit(const std::string& line)
{
    return DoEdit(nullptr, line);
}

} // namespace setup
