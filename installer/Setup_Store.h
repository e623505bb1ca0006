// The registry store: one UTF-8 text file of keys and values, replaced atomically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace setup
{

struct TStoreValue
{
    std::string name;
    std::string kind; // "sz", "dword", "hex"
    std::string data; // sz: the text; dword: 8 hex digits; hex: hex pairs
};

struct TStoreKey
{
    std::string path; // HIVE\key\path, first spelling kept
    std::vector<TStoreValue> values;
};

struct TRegistryStore
{
    std::vector<TStoreKey> keys;

    TStoreKey* Find(const std::string& path);
    TStoreKey& Ensure(const std::string& path);
    const TStoreValue* Value(const std::string& path, const std::string& name);
    void Set(const std::string& path, const TStoreValue& v);
    // Deletes a value; a key it empties goes, with its emptied parents.
    void DeleteValue(const std::string& path, const std::string& name);
    // Deletes the key and every key below it; emptied parents go too.
    void DeleteTree(const std::string& path);
};

// Text form; false on damage (the store is then empty).
bool ParseStore(const std::string& text, TRegistryStore& store);
std::string FormatStore(const TRegistryStore& store);
std::string EscapeStoreText(const std::string& s);
bool UnescapeStoreText(const std::string& s, std::string& out);

// Loads the store from its file: missing is empty; damaged is kept as ".bad" with a message.
TRegistryStore LoadStore(const std::string& path);
// Writes it (temporary, fsync, rename); an empty store deletes the file.
bool SaveStore(const std::string& path, const TRegistryStore& store);

// Edits as journal lines: "+[key]" ensure key, "+[key]"name"=kind:data" set, "-[key]"name"" delete a
// value, "-[key]" delete a tree. Applying them again gives the same store.
std::string EditEnsureKey(const std::string& key);
std::string EditSet(const std::string& key, const TStoreValue& v);
std::string EditDeleteValue(const std::string& key, const std::string& name);
std::string EditDeleteTree(const std::string& key);
bool ApplyEdit(TRegistryStore& store, const std::string& line);
bool ValidEdit(const std::string& line);

} // namespace setup
