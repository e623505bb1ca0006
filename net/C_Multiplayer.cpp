/*
 * Connects the game to the generic network layer: the global CMultiplayer starts hosting, a LAN
 * search or a join on the configured port, logs and stores each start code, and routes arriving
 * messages, joins and leaves to the player in its own slot. Unit hits travel as six little-endian
 * words in the payload. On a host, CheckRecord relays text kinds at once, refuses unknown kinds
 * and defers hits to JudgeRecord, which rebuilds the rules from the live Players table each time
 * it runs.
 */
#include "net/C_Multiplayer.h"

#include <cstring>

#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "units/C_UnitClassTable.h"
#include "world/C_Player.h"
#include "world/GlobalFunc_Files.h"

CMultiplayer Multiplayer;

// Fields go in declaration order into payload bytes 0-23 and the rest of the payload stays zero; a
// negative field keeps its two's-complement bits, so -1 is sent as FF FF FF FF.
TNetMessage EncodeUnitHit(int32_t address, const TNetUnitHit& hit)
{
    TNetMessage message = {};
    message.address = address;
    message.kind = NETKIND_UNITHIT;
    const int32_t words[6] = {hit.attackerOwner, hit.attackerIndex, hit.targetOwner,
                              hit.targetIndex,   hit.damage,        hit.kind};
    for (int i = 0; i < 6; ++i)
        PutU32LE(message.payload + 4 * i, static_cast<uint32_t>(words[i]));
    return message;
}

// Reads the same six words in the same order without looking at kind, so callers must check the
// kind first.
TNetUnitHit DecodeUnitHit(const TNetMessage& message)
{
    int32_t words[6];
    for (int i = 0; i < 6; ++i)
        words[i] = static_cast<int32_t>(GetU32LE(message.payload + 4 * i));
    return {words[0], words[1], words[2], words[3], words[4], words[5]};
}

static_assert(NetMaxPlayers == PlayerCount, "a network slot is a player");

// A player without a unit list counts as having zero units, so any index into that player's units
// is refused as no such unit.
TNetHitRules CurrentHitRules()
{
    TNetHitRules rules;
    for (int p = 0; p < PlayerCount; ++p)
    {
        rules.playerKind[p] = Players[p].kind;
        rules.unitCount[p] = Players[p].unitList ? Players[p].unitCount : 0;
    }
    rules.maxDamage = MaxUnitHitDamage();
    return rules;
}

// The checks run in order and the first one that fails gives the reason. Example: sender 2 reports
// attacker (2, 5) hitting target (1, 9) while player 1 has 4 units; this fails as no such unit
// because 9 >= 4. A damage exactly equal to maxDamage passes.
const char* UnitHitRefusal(const TNetUnitHit& hit, int sender, const TNetHitRules& rules)
{
    auto kindOf = [&](int player) { return IsPlayerIndex(player) ? rules.playerKind[player] : 0; };
    auto listed = [&](int player, int index) { return index >= 0 && index < rules.unitCount[player]; };
    if (hit.attackerOwner != sender || kindOf(sender) != PLAYER_MULTIPLAYER)
        return "the attacker is not the sender's";
    if ((kindOf(hit.targetOwner) != PLAYER_LOCAL && kindOf(hit.targetOwner) != PLAYER_MULTIPLAYER) ||
        hit.targetOwner == hit.attackerOwner)
        return "the target is not another human's";
    if (!listed(hit.attackerOwner, hit.attackerIndex) || !listed(hit.targetOwner, hit.targetIndex))
        return "no such unit";
    if (hit.damage < 0 || hit.damage > rules.maxDamage)
        return "a damage no unit deals";
    if (!IsUnitHitKind(hit.kind))
        return "a kind of hit no unit deals";
    return nullptr;
}

void LogRefusedRecord(const TNetMessage& message, int sender, const char* why)
{
    TheLog.Write(("Network record refused (kind " + std::to_string(message.kind) + " from player " +
                  std::to_string(sender) + "): " + why)
                     .c_str());
}

// mode becomes 1 only on success, while lastError takes the code either way, so a good start
// clears an earlier failure.
bool CMultiplayer::InitAsHost()
{
    TheLog.Write("Initializing HOST player");
    const int code = StartHost(0, Config.WinsockPort, "Host");
    ReportError("CMultiplayer::InitAsHost()", code);
    lastError = code;
    if (code != 0)
        return false;
    mode = 1;
    return true;
}

// SearchLan reports at most its first valid answer, so foundCount ends as 0 or 1. A timeout is
// logged as an error, yet the call still returns true and lastError keeps its old value.
bool CMultiplayer::SearchForGames()
{
    TheLog.Write("Searching for local network game servers");
    for (int i = 0; i < foundCount; ++i)
        foundGames[i] = TFoundGame();
    foundCount = 0;
    const int code = SearchLan(0, Config.WinsockPort);
    ReportError("CMultiplayer::SearchForGames()", code);
    if (foundCount == 0)
        TheLog.Write("No network game found");
    return true;
}

// An index outside the results of the last search sets NetNoGameFound without touching the
// network.
bool CMultiplayer::InitAsClient(int game)
{
    TheLog.Write("Initializing CLIENT player");
    if (game < 0 || game >= foundCount)
    {
        TheLog.Write("Invalid game number");
        lastError = NetNoGameFound;
        return false;
    }
    const TFoundGame& g = foundGames[game];
    const int code =
        ConnectToHost(Config.WinsockPort, g.address[0], g.address[1], g.address[2], g.address[3], "Client");
    ReportError("CMultiplayer::InitAsClient()", code);
    lastError = code;
    if (code != 0)
        return false;
    mode = 2;
    return true;
}

// The event queue is cleared even when nothing is running, so events raised before the close are
// never dispatched.
bool CMultiplayer::Shutdown()
{
    TheLog.Write("-- Shutdown WinSock --");
    if (mode != 0)
    {
        CloseConnections();
        Cleanup();
        mode = 0;
    }
    ClearEvents();
    return true;
}

// Each piece lands in a zeroed 64-byte payload, so its last byte stays 0. Example: 130 characters
// go out as pieces of 63, 63 and 4 bytes, then the kind-2 record; an empty text sends only the
// kind-2 record.
void CMultiplayer::SendChatText(int target, const char* text)
{
    if (mode == 0 || !text)
        return;
    const size_t length = std::strlen(text);
    for (size_t at = 0; at < length; at += 63)
    {
        TNetMessage m = {};
        m.address = target;
        m.kind = 1;
        const size_t part = length - at < 63 ? length - at : 63;
        std::memcpy(m.payload, text + at, part);
        Send(m);
    }
    TNetMessage end = {};
    end.address = target;
    end.kind = 2;
    Send(end);
}

void CMultiplayer::OnGameHostFound(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const char* name,
                                   uint32_t playersInUse, uint32_t maxPlayers)
{
    TheLog.Write((std::string("GameHost found :") + name).c_str());
    if (foundCount >= MaxFoundGames)
        return;
    TFoundGame& g = foundGames[foundCount++];
    g.address[0] = a;
    g.address[1] = b;
    g.address[2] = c;
    g.address[3] = d;
    g.name = name;
    g.playersInUse = playersInUse;
    g.maxPlayers = maxPlayers;
}

void CMultiplayer::OnMessage(const TNetMessage& message)
{
    if (ownSlot >= 0 && ownSlot < PlayerCount)
        Players[ownSlot].OnNetworkMessage(message);
}

void CMultiplayer::OnPlayerJoined(int slot, const char* name)
{
    if (ownSlot >= 0 && ownSlot < PlayerCount)
        Players[ownSlot].OnNetworkPlayerJoined(slot, name);
}

void CMultiplayer::OnPlayerLeft(int slot)
{
    if (ownSlot >= 0 && ownSlot < PlayerCount)
        Players[ownSlot].OnNetworkPlayerLeft(slot);
}

// Looks only at the kind, so it needs no world state on the receive thread. Kinds from
// NETKIND_TEXT up to just before NETKIND_UNITHIT are relayed at once.
ERecordCheck CMultiplayer::CheckRecord(const TNetMessage& message, int sender)
{
    if (message.kind == NETKIND_UNITHIT)
        return ERecordCheck::Judge;
    if (message.kind >= NETKIND_TEXT && message.kind < NETKIND_UNITHIT)
        return ERecordCheck::Accept;
    LogRefusedRecord(message, sender, "a kind the game does not send");
    return ERecordCheck::Refuse;
}

// Runs from DispatchEvents through PassOnHere, so the rules are read at dispatch time; a false
// result stops both local delivery and relaying.
bool CMultiplayer::JudgeRecord(const TNetMessage& message, int sender)
{
    const char* why = message.kind == NETKIND_UNITHIT
                          ? UnitHitRefusal(DecodeUnitHit(message), sender, CurrentHitRules())
                          : "a kind the game does not send";
    if (!why)
        return true;
    LogRefusedRecord(message, sender, why);
    return false;
}
