/*
 * Keeps the player profiles, each a name, an array of mission results keyed by the pair (a, b) and
 * a campaign id, and moves them between memory, the profile file and saved games. The file holds
 * the magic, the count and the current index, then for each profile a length-prefixed
 * zero-terminated name, its results as 12-byte triples and the campaign id, all as little-endian
 * 32-bit words, closed by a CRC32 of every byte before it. LoadFromFile parses into a scratch
 * array and swaps it in only when the whole file checks out, and SaveToFile writes the same layout
 * back. A saved game carries only the current profile: LoadGame stashes it in `loaded`, and
 * ApplyLoadedGame or DropLoadedGame must follow to adopt or forget it. Each profile array owns its
 * results arrays, and MoveProfile hands them over so that each is freed once.
 */
#include "world/C_PlayerProfiles.h"

#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "frontend/C_Campaign.h"
#include "world/C_SaveGame.h"
#include "world/GlobalFunc_Files.h"

#include <cstring>
#include <string>
#include <vector>

CPlayerProfiles ThePlayerProfiles;

namespace
{
// Lowest byte first: 0x01020304 goes out as 04 03 02 01.
void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Bounded little-endian reader over the bytes before the CRC.
struct TReader
{
    const unsigned char* data;
    size_t size;
    size_t position = 0;

    // position never passes size, because every read checks Left() first, so this subtraction does
    // not wrap.
    size_t Left() const { return size - position; }
    bool U32(uint32_t& v)
    {
        if (Left() < 4) return false;
        v = GetU32LE(data + position);
        position += 4;
        return true;
    }
    // A name of length bytes followed by one more (its terminator).
    bool Name(uint32_t length, CStr& out)
    {
        // Needs room for the name bytes plus the terminator. Comparing length with Left() - 1,
        // rather than length + 1 with Left(), cannot wrap when length is near 0xFFFFFFFF. The
        // terminator byte is skipped without being checked.
        if (Left() < 1 || length > Left() - 1) return false;
        out = std::string(reinterpret_cast<const char*>(data + position), length).c_str();
        position += static_cast<size_t>(length) + 1;
        return true;
    }
};

void FreeProfile(TPlayerProfile& profile)
{
    // The record is left empty and reusable, so freeing it again only resets it. RemoveProfile
    // does this for the vacated last slot.
    delete[] profile.results;
    profile.results = nullptr;
    profile.resultCount = 0;
    profile.name = "";
    profile.campaignId = -1;
}

// Moves the contents of one profile record into another.
void MoveProfile(TPlayerProfile& to, TPlayerProfile& from)
{
    to.name = from.name;
    to.resultCount = from.resultCount;
    to.results = from.results;
    to.campaignId = from.campaignId;
    // Nulling the source hands the results over to `to`. Without this, RemoveProfile's FreeProfile
    // on the vacated slot would free the same results a second time.
    from.results = nullptr;
    from.resultCount = 0;
}

char UpperAZ(char c)
{
    // Only ASCII a to z are folded; every other byte must match exactly.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(const char* a, const char* b)
{
    // Stops at the first difference, or when both strings end together. "Ann" and "aNN" match,
    // while "Ann" and "Anna" differ at the fourth byte (0 against 'A').
    for (;; a++, b++)
    {
        if (UpperAZ(*a) != UpperAZ(*b)) return false;
        if (!*a) return true;
    }
}

void LogDamaged(const char* path)
{
    TheLog.Write(CStr("Damaged file: ") + path);
}
} // namespace

// ---- File ------------------------------------------------------------------------------------

bool CPlayerProfiles::LoadFromFile(const char* path)
{
    CFile file;
    // A null path or a missing file returns false without a log entry.
    if (!path || !file.OpenLoose(path)) return false;
    const int size = file.GetSize();
    std::vector<unsigned char> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    // A negative size or a short read counts as damaged.
    const bool read = size >= 0 && file.Read(bytes.data(), size) == size;
    file.Close();
    if (!read || size < static_cast<int>(sizeof(Magic)))
    {
        LogDamaged(path);
        return false;
    }
    // A wrong magic marks a foreign file: false, with no log entry.
    if (std::memcmp(bytes.data(), Magic, sizeof(Magic)) != 0) return false;
    if (size < MinimumFileSize)
    {
        LogDamaged(path);
        return false;
    }
    // The last four bytes are the stored CRC, which covers everything before them, the magic
    // included.
    const size_t bodySize = static_cast<size_t>(size) - 4;
    TReader tail{bytes.data() + bodySize, 4};
    uint32_t stored = 0;
    // This read cannot fail, since size is at least MinimumFileSize and the tail reader has its
    // four bytes.
    tail.U32(stored);
    if (FileCrc32(bytes.data(), static_cast<int>(bodySize)) != stored)
    {
        TheLog.Write("#DEBUG: Invalid player profile CRC");
        return false;
    }

    // Parse into a scratch set; the profiles change only when the whole file is sound.
    TReader in{bytes.data(), bodySize, sizeof(Magic)};
    uint32_t fileCount = 0, fileCurrent = 0;
    // Both reads succeed, because a file of at least 28 bytes has 8 body bytes after the 16-byte
    // magic.
    in.U32(fileCount);
    in.U32(fileCurrent);
    // A stored 0xFFFFFFFF (no current profile) reads back as -1.
    const int32_t currentIndex = static_cast<int32_t>(fileCurrent);
    // A profile takes at least 13 bytes: name length, terminator, result count, campaign id.
    bool sound =
        fileCount <= in.Left() / 13 && currentIndex >= -1 && currentIndex < static_cast<int64_t>(fileCount);
    // Bounding fileCount by Left() / 13 stops a forged count from allocating a huge array: with 26
    // bytes left, at most 2 profiles pass. A count of 0 allocates an empty array.
    TPlayerProfile* loaded = sound ? new TPlayerProfile[fileCount] : nullptr;
    for (uint32_t i = 0; sound && i < fileCount; i++)
    {
        TPlayerProfile& profile = loaded[i];
        uint32_t length = 0, results = 0, campaign = 0;
        // Bounding results by Left() / 12 keeps the unchecked reads in the inner loop inside the
        // body.
        sound =
            in.U32(length) && in.Name(length, profile.name) && in.U32(results) && results <= in.Left() / 12;
        if (!sound) break;
        profile.resultCount = results;
        profile.results = results ? new TMissionResult[results] : nullptr;
        for (uint32_t r = 0; r < results; r++)
        {
            in.U32(profile.results[r].a);
            in.U32(profile.results[r].b);
            in.U32(profile.results[r].value);
        }
        sound = in.U32(campaign);
        profile.campaignId = static_cast<int32_t>(campaign);
    }
    // Bytes left over after the last profile also reject the file. The cleanup frees all fileCount
    // records, including unparsed ones whose results are still null.
    if (!sound || in.Left() != 0)
    {
        for (uint32_t i = 0; loaded && i < fileCount; i++)
            FreeProfile(loaded[i]);
        delete[] loaded;
        LogDamaged(path);
        return false;
    }

    const CStr remembered(path); // path may be fileName itself
    // The old profiles are freed only at this point, so every refusal above leaves them intact.
    Clear();
    fileName = remembered;
    profiles = loaded;
    count = static_cast<int32_t>(fileCount);
    current = currentIndex;
    return true;
}

bool CPlayerProfiles::SaveToFile(const char* path)
{
    if (!path) return false;
    const CStr target(path); // path may be fileName itself
    // fileName changes before the write, so a later Save targets this path even if this write
    // fails.
    fileName = target;
    std::vector<unsigned char> out(Magic, Magic + sizeof(Magic));
    PutU32(out, static_cast<uint32_t>(count));
    // A current index of -1 is stored as 0xFFFFFFFF.
    PutU32(out, static_cast<uint32_t>(current));
    for (int i = 0; i < count; i++)
    {
        const TPlayerProfile& profile = profiles[i];
        const uint32_t length = static_cast<uint32_t>(std::strlen(profile.name.c_str()));
        PutU32(out, length);
        // The copied range of length + 1 bytes includes the terminator that the reader skips.
        out.insert(out.end(), profile.name.c_str(), profile.name.c_str() + length + 1);
        PutU32(out, profile.resultCount);
        for (uint32_t r = 0; r < profile.resultCount; r++)
        {
            PutU32(out, profile.results[r].a);
            PutU32(out, profile.results[r].b);
            PutU32(out, profile.results[r].value);
        }
        PutU32(out, static_cast<uint32_t>(profile.campaignId));
    }
    // The CRC covers the magic and all fields and is then appended outside the range it covers.
    PutU32(out, FileCrc32(out.data(), static_cast<int>(out.size())));
    if (!WriteWholeFile(target, out.data(), out.size()))
    {
        TheLog.Write(CStr("#DEBUG: Failed to write player profiles: ") + target);
        return false;
    }
    return true;
}

void CPlayerProfiles::Save()
{
    if (fileName.Length() > 0) SaveToFile(fileName);
}

void CPlayerProfiles::LoadOrCreate(const char* path)
{
    if (LoadFromFile(path)) return;
    CFile probe;
    // This is reached for a missing, foreign or damaged file. The probe separates a missing file
    // (nothing to keep) from one that exists but failed to load.
    const bool present = path && probe.OpenLoose(path);
    probe.Close();
    if (present)
    {
        // A damaged or foreign file is kept aside before the empty set takes its place.
        const CStr kept(CStr(path) + ".bad");
        if (RenameFile(path, kept))
            TheLog.Write(CStr("Player profiles kept as ") + kept);
        else
            TheLog.Write(CStr("#DEBUG: Could not keep the player profiles as ") + kept);
    }
    // Unlike a bare LoadFromFile, a failure here discards whatever profiles were held and writes
    // the empty set to path.
    Clear();
    SaveToFile(path);
}

// ---- Profiles ------------------------------------------------------------------------------------

void CPlayerProfiles::Clear()
{
    for (int i = 0; i < count; i++)
        FreeProfile(profiles[i]);
    delete[] profiles;
    profiles = nullptr;
    count = 0;
    // fileName is kept, so Save still knows the file.
    current = -1;
}

void CPlayerProfiles::Append(TPlayerProfile& profile)
{
    // Grows the array by exactly one each call and moves every record, so the results arrays
    // change owner but not memory. The caller's record loses its results, and the appended profile
    // becomes current.
    TPlayerProfile* grown = new TPlayerProfile[count + 1];
    for (int i = 0; i < count; i++)
        MoveProfile(grown[i], profiles[i]);
    MoveProfile(grown[count], profile);
    // This delete[] runs only the name destructors; the results pointers were already handed over
    // by MoveProfile.
    delete[] profiles;
    profiles = grown;
    count++;
    current = count - 1;
}

void CPlayerProfiles::AddProfile(const char* name)
{
    TPlayerProfile profile;
    profile.name = name ? name : "";
    Append(profile);
}

void CPlayerProfiles::RemoveProfile(int n)
{
    if (n < 0 || n >= count) return;
    // Removing the only profile goes through Clear, which leaves no current profile.
    if (count == 1)
    {
        Clear();
        return;
    }
    FreeProfile(profiles[n]);
    // Shifts the later profiles down one place. The vacated last slot stays in the array and is
    // only reset. Example: with count 3 and current 2, removing 1 leaves count 2 and clamps
    // current to 1.
    for (int i = n; i < count - 1; i++)
        MoveProfile(profiles[i], profiles[i + 1]);
    FreeProfile(profiles[count - 1]);
    count--;
    if (current >= count) current = count - 1;
}

const char* CPlayerProfiles::GetProfileName(int n) const
{
    if (n == -1) n = current;
    // This also covers n = -1 when there is no current profile.
    if (n < 0 || n >= count) return "Unknown player";
    return profiles[n].name;
}

int CPlayerProfiles::FindProfile(const char* name) const
{
    // A null name finds nothing. Because case is ignored, the first of any names that differ only
    // in case wins.
    for (int i = 0; name && i < count; i++)
        if (SameName(profiles[i].name, name)) return i;
    return -1;
}

TPlayerProfile* CPlayerProfiles::Current() const
{
    // Null for current = -1 and for an empty set. Every per-profile method below goes through
    // this.
    return current >= 0 && current < count ? &profiles[current] : nullptr;
}

// ---- Mission results ---------------------------------------------------------------------------------

int CPlayerProfiles::FindMissionResult(uint32_t a, uint32_t b) const
{
    const TPlayerProfile* profile = Current();
    if (!profile) return -1;
    // Linear search that returns the first entry whose keys both match.
    for (uint32_t i = 0; i < profile->resultCount; i++)
        if (profile->results[i].a == a && profile->results[i].b == b) return static_cast<int>(i);
    return -1;
}

bool CPlayerProfiles::HasMissionResult(uint32_t a, uint32_t b) const
{
    return FindMissionResult(a, b) >= 0;
}

int CPlayerProfiles::GetMissionResult(uint32_t a, uint32_t b) const
{
    const int i = FindMissionResult(a, b);
    // profiles[current] is valid here, because a non-negative index means Current() found a
    // profile.
    return i < 0 ? -1 : static_cast<int>(profiles[current].results[i].value);
}

void CPlayerProfiles::SetMissionResultValue(uint32_t a, uint32_t b, uint32_t value)
{
    const int i = FindMissionResult(a, b);
    // A missing pair is ignored; only SetMissionResult adds entries.
    if (i >= 0) profiles[current].results[i].value = value;
}

void CPlayerProfiles::SetMissionResult(uint32_t a, uint32_t b, uint32_t value)
{
    TPlayerProfile* profile = Current();
    if (!profile) return;
    const int i = FindMissionResult(a, b);
    if (i >= 0)
    {
        // An existing value only ever decreases: stored 120 then set to 90 gives 90, while stored
        // 120 then set to 150 keeps 120.
        if (value < profile->results[i].value) profile->results[i].value = value;
        return;
    }
    // A new pair is added by copying into an array one entry longer. memcpy suffices because
    // TMissionResult holds only plain integers.
    TMissionResult* grown = new TMissionResult[profile->resultCount + 1];
    if (profile->resultCount)
        std::memcpy(grown, profile->results, sizeof(TMissionResult) * profile->resultCount);
    grown[profile->resultCount] = {a, b, value};
    delete[] profile->results;
    profile->results = grown;
    profile->resultCount++;
}

int CPlayerProfiles::GetCurrentCampaignId() const
{
    const TPlayerProfile* profile = Current();
    return profile ? profile->campaignId : -1;
}

void CPlayerProfiles::SetCurrentCampaignId(int id)
{
    if (TPlayerProfile* profile = Current()) profile->campaignId = id;
}

CCampaign* CPlayerProfiles::GetCurrentCampaign() const
{
    const TPlayerProfile* profile = Current();
    return profile ? FindCampaign(profile->campaignId) : nullptr;
}

// ---- Saved games ----------------------------------------------------------------------------------

void CPlayerProfiles::SaveGame(CSaveGame* stream)
{
    // With no current profile an empty name, no results and no campaign are written.
    const TPlayerProfile* profile = Current();
    const char* name = profile ? profile->name.c_str() : "";
    // The length counts the terminator, so an empty name writes length 1 and a single zero byte.
    const uint32_t length = static_cast<uint32_t>(std::strlen(name)) + 1;
    stream->WriteUInt32(length);
    stream->Write(name, static_cast<int>(length));
    stream->WriteUInt32(profile ? profile->resultCount : 0);
    for (uint32_t i = 0; profile && i < profile->resultCount; i++)
    {
        stream->WriteUInt32(profile->results[i].a);
        stream->WriteUInt32(profile->results[i].b);
        stream->WriteUInt32(profile->results[i].value);
    }
    stream->WriteInt32(profile ? profile->campaignId : -1);
}

bool CPlayerProfiles::LoadGame(CSaveGame* stream)
{
    // The bytes still unread, or 0 once position has passed size. It bounds the lengths below
    // before anything is allocated.
    auto left = [stream]()
    { return static_cast<uint32_t>(stream->size > stream->position ? stream->size - stream->position : 0); };
    const uint32_t length = stream->ReadUInt32();
    // Length 0 is refused, because even an empty name carries its terminator.
    if (stream->error || length < 1 || length > left())
    {
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    }
    std::string name(length, '\0');
    stream->Read(name.data(), static_cast<int>(length));
    const uint32_t results = stream->ReadUInt32();
    // The results must fit with 4 bytes left for the campaign id. With 39 bytes left, 3 results
    // (36 bytes) leave only 3 and are refused; 40 bytes allow them.
    if (stream->error || results > left() / 12 || left() - results * 12 < 4)
    {
        stream->Fail(CSaveGame::StatusReadError);
        return false;
    }
    std::vector<TMissionResult> saved(results);
    for (TMissionResult& result : saved)
    {
        result.a = stream->ReadUInt32();
        result.b = stream->ReadUInt32();
        result.value = stream->ReadUInt32();
    }
    const int32_t campaign = stream->ReadInt32();
    // `loaded` changes only after every field has been read, so a refused section leaves the
    // earlier stash as it was.
    if (stream->error) return false;
    loaded.read = name[0] != '\0'; // saved with no profile: nothing to apply
    loaded.name = name.c_str();
    loaded.results = std::move(saved);
    loaded.campaignId = campaign;
    return true;
}

void CPlayerProfiles::ApplyLoadedGame()
{
    if (!loaded.read) return;
    // The lookup ignores ASCII case, so a saved "ann" reuses a stored "Ann".
    const int found = FindProfile(loaded.name.c_str());
    if (found >= 0)
        current = found; // keeps its own results
    else
    {
        TPlayerProfile profile;
        profile.name = loaded.name.c_str();
        profile.resultCount = static_cast<uint32_t>(loaded.results.size());
        profile.results = profile.resultCount ? new TMissionResult[profile.resultCount] : nullptr;
        if (profile.resultCount)
            std::memcpy(profile.results, loaded.results.data(), sizeof(TMissionResult) * profile.resultCount);
        // Append makes the new profile current, so the line below writes to it.
        Append(profile);
    }
    // In both cases the saved campaign id replaces the stored one.
    profiles[current].campaignId = loaded.campaignId;
    // Dropping the stash makes a second call do nothing.
    DropLoadedGame();
}

void CPlayerProfiles::DropLoadedGame()
{
    // Sets read back to false and releases the stashed name and results.
    loaded = TLoadedProfile();
}
