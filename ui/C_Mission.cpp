/*
 * Keeps the global mission record TheMission. Objectives and dialog records live in vectors grown
 * 16 at a time, each with its own count of used slots, and a new objective can be announced in the
 * message log. SaveGame writes the start fields, the objectives with their two texts, the hint
 * text, the new-objective flag and the dialog records in one fixed order, and LoadGame reads them
 * back in that order. LoadGame checks every count against the bytes left and every text's length
 * and terminator, and on the first bad value it fails the stream with "Error reading file".
 */
#include "ui/C_Mission.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/GlobalFunc.h"
#include "frontend/C_Campaign.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_MessageLog.h"
#include "world/C_SaveGame.h"

CMission TheMission;

namespace
{
const char* const ErrorReadingFile = "Error reading file";

// The first "%s" of a locale text replaced by a text taken as it is.
CStr ReplaceFirst(const char* pattern, const char* value)
{
    // A null pattern gives an empty text, and a pattern without %s comes back unchanged; "A %s B"
    // with "x" gives "A x B".
    const std::string p = pattern ? pattern : "";
    const size_t at = p.find("%s");
    if (at == std::string::npos)
        return CStr(p.c_str());
    return CStr((p.substr(0, at) + (value ? value : "") + p.substr(at + 2)).c_str());
}

// A longer text is cut to what the reader takes.
void WriteText(CSaveGame* stream, const CStr& text)
{
    // The stored length counts the zero: "abc" is written as 4, then a, b, c and 0. A text over
    // MaxTextLength - 1 characters is cut to that many.
    const uint32_t characters = std::min<uint32_t>(static_cast<uint32_t>(text.Length()), CMission::MaxTextLength - 1);
    stream->WriteUInt32(characters + 1);
    stream->Write(text.c_str(), static_cast<int>(characters));
    stream->WriteUInt8(0);
}

// A length 1..MaxTextLength whose last byte is the zero, and no more than the body holds.
bool ReadText(CSaveGame* stream, CStr& out)
{
    const uint32_t length = stream->ReadUInt32();
    // A length of 0, one over MaxTextLength, or one that runs past the stream's end fails before
    // anything is allocated.
    if (stream->error || length < 1 || length > CMission::MaxTextLength ||
        static_cast<int64_t>(length) > stream->size - stream->position)
        return false;
    std::vector<char> buffer(length);
    stream->Read(buffer.data(), static_cast<int>(length));
    // The last byte must be the zero that WriteText put there.
    if (stream->error || buffer[length - 1] != 0)
        return false;
    out = buffer.data();
    return true;
}
} // namespace

CMission::CMission()
{
    Reset();
}

// Both vectors are refilled with GrowStep default elements, so capacity starts over at 16.
void CMission::Reset()
{
    startMode = 0;
    missionResult = 0;
    setupValue = 0;
    campaignId = -1;
    missionId = 0;
    objectives.assign(GrowStep, TMissionObjective());
    objectiveCount = 0;
    missionText = "";
    records.assign(GrowStep, TDialogRecord());
    dialogCount = 0;
    autosaveAllowed = 1;
    newObjective = 0;
    saveName = "";
    missionOver = 0;
    continueAtOnce = 0;
    defeatText = "";
}

CCampaign* CMission::GetCampaign() const
{
    return FindCampaign(campaignId);
}

CCampaignScenario* CMission::GetMissionRecord() const
{
    CCampaign* campaign = GetCampaign();
    // No campaign means no mission record.
    return campaign ? campaign->FindScenario(missionId) : nullptr;
}

void CMission::AddObjective(int id, const char* text, const char* secondText, bool announce)
{
    // A full vector grows by GrowStep default objectives, so objectiveCount is always the index of
    // the next free slot.
    if (objectiveCount >= ObjectiveCapacity())
        objectives.resize(objectives.size() + GrowStep);
    TMissionObjective& o = objectives[objectiveCount++];
    o.id = id;
    o.done = 0;
    o.text = text ? text : "";
    o.secondText = secondText ? secondText : "";
    // The objective text is put into the locale pattern, and the result is logged in cyan.
    if (announce)
        MessageLog.Add(ReplaceFirst(LocaleText("MSG_NEWMISSIONOBJECTIVE"), o.text.c_str()).c_str(), 0x00FFFF);
}

TMissionObjective* CMission::FindObjective(int id)
{
    for (int i = 0; i < objectiveCount; ++i)
        if (objectives[i].id == id)
            return &objectives[i];
    return nullptr;
}

void CMission::CompleteObjective(int id)
{
    // An unknown id changes nothing, but the completion message is still logged.
    if (TMissionObjective* o = FindObjective(id))
        o->done = 1;
    MessageLog.Add(LocaleText("MSG_OBJECTIVECOMPLETE"), 0x00FF00);
}

void CMission::AddRecord(int seconds, int portrait, int player, int colour, int text)
{
    if (dialogCount >= RecordCapacity())
        records.resize(records.size() + GrowStep);
    records[dialogCount++] = TDialogRecord{seconds, portrait, player, colour, text};
}

// LoadGame reads these fields in exactly this order, so any change here needs the same change
// there.
void CMission::SaveGame(CSaveGame* stream)
{
    stream->WriteInt32(startMode);
    stream->WriteInt32(missionResult);
    stream->WriteInt32(setupValue);
    stream->WriteInt32(campaignId);
    stream->WriteInt32(missionId);
    stream->WriteInt32(objectiveCount);
    for (int i = 0; i < objectiveCount; ++i)
    {
        const TMissionObjective& o = objectives[i];
        stream->WriteInt32(o.id);
        stream->WriteUInt8(o.done);
        WriteText(stream, o.text);
        WriteText(stream, o.secondText);
    }
    WriteText(stream, missionText);
    stream->WriteUInt8(newObjective);
    stream->WriteInt32(dialogCount);
    for (int i = 0; i < dialogCount; ++i)
    {
        const TDialogRecord& r = records[i];
        stream->WriteInt32(r.seconds);
        stream->WriteInt32(r.portrait);
        stream->WriteInt32(r.player);
        stream->WriteInt32(r.colour);
        stream->WriteInt32(r.text);
    }
}

bool CMission::LoadGame(CSaveGame* stream)
{
    // Marks the stream failed and gives false, so each bad check can return in one step.
    auto fail = [stream] {
        stream->Fail(ErrorReadingFile);
        return false;
    };
    startMode = stream->ReadInt32();
    missionResult = stream->ReadInt32();
    setupValue = stream->ReadInt32();
    campaignId = stream->ReadInt32();
    missionId = stream->ReadInt32();
    // The counts restart at 0, so AddObjective and AddRecord fill the vectors from the start.
    objectiveCount = 0;
    dialogCount = 0;
    // The 15 bytes are a 4-byte id, a 1-byte flag and two texts of at least 5 bytes each (a 4-byte
    // length plus the zero).
    const uint32_t count = stream->ReadUInt32();
    // An objective takes 15 bytes at least.
    if (stream->error || count > static_cast<uint32_t>(stream->size - stream->position) / 15)
        return fail();
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t id = stream->ReadInt32();
        const uint8_t done = stream->ReadUInt8();
        CStr text, second;
        // The done flag must be 0 or 1.
        if (done > 1 || !ReadText(stream, text) || !ReadText(stream, second))
            return fail();
        // The objective is added without an announcement, and then the saved done flag is put
        // back, because AddObjective starts it at 0.
        AddObjective(id, text.c_str(), second.c_str(), false);
        objectives[objectiveCount - 1].done = done;
    }
    if (!ReadText(stream, missionText))
        return fail();
    newObjective = stream->ReadUInt8();
    const uint32_t recordCount = stream->ReadUInt32();
    // A dialog record is five 32-bit values, 20 bytes, and that size bounds the count.
    if (stream->error || newObjective > 1 || recordCount > static_cast<uint32_t>(stream->size - stream->position) / 20)
        return fail();
    for (uint32_t i = 0; i < recordCount; ++i)
    {
        TDialogRecord r;
        r.seconds = stream->ReadInt32();
        r.portrait = stream->ReadInt32();
        r.player = stream->ReadInt32();
        r.colour = stream->ReadInt32();
        r.text = stream->ReadInt32();
        AddRecord(r.seconds, r.portrait, r.player, r.colour, r.text);
    }
    // A short read during the records shows only as the stream's error, without the failure
    // message.
    return !stream->error;
}
