// The player's part of network play: chat texts, unit hits from other machines, joins and leaves.
#include "world/C_Player.h"

#include "engine/C_Log.h"
#include "net/C_Multiplayer.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit.h"
#include "units/C_UnitClassTable.h"

#include <cstring>
#include <string>

namespace
{
constexpr uint32_t NetworkTextColour = 0xFFFFFF; // white

bool IsHuman(int player)
{
    return IsPlayerIndex(player) && (Players[player].kind == PLAYER_LOCAL || Players[player].kind == PLAYER_MULTIPLAYER);
}

CUnit* ListedUnit(int player, int listIndex)
{
    const CPlayer& p = Players[player];
    if (!p.unitList || listIndex < 0 || listIndex >= p.unitCount)
        return nullptr;
    return p.unitList[listIndex];
}

// Why a hit record is refused; null when it may be applied. The record names its sender (host) or
// the receiver itself (client: the host stamps each record with its receiver, and it passes on a hit
// only from the attacker's own player).
const char* HitRefusal(const TNetUnitHit& hit, int sender, int receiver, CUnit** attacker, CUnit** target)
{
    const bool relayed = sender == receiver;
    if (!IsPlayerIndex(hit.attackerOwner) || Players[hit.attackerOwner].kind != PLAYER_MULTIPLAYER ||
        (!relayed && hit.attackerOwner != sender))
        return "the attacker is not the sender's";
    if (!IsHuman(hit.targetOwner) || hit.targetOwner == hit.attackerOwner)
        return "the target is not another human's";
    *attacker = ListedUnit(hit.attackerOwner, hit.attackerIndex);
    *target = ListedUnit(hit.targetOwner, hit.targetIndex);
    if (!*attacker || !*target)
        return "no such unit";
    if (hit.damage < 0 || hit.damage > MaxUnitHitDamage())
        return "a damage no unit deals";
    if (!IsUnitHitKind(hit.kind))
        return "a kind of hit no unit deals";
    return nullptr;
}
} // namespace

void CPlayer::OnNetworkMessage(const TNetMessage& message)
{
    const int sender = message.address;
    if (sender < 0 || sender >= PlayerCount) return;
    switch (message.kind)
    {
    case NETKIND_TEXT:
    {
        // The text ends at its NUL or at the end of the record; each sender's text stays bounded.
        const size_t length =
            strnlen(reinterpret_cast<const char*>(message.payload), sizeof(message.payload));
        std::string text = networkText[sender].c_str();
        const size_t room = text.size() < MaxNetworkText ? MaxNetworkText - text.size() : 0;
        text.append(reinterpret_cast<const char*>(message.payload), length < room ? length : room);
        networkText[sender] = text.c_str();
        break;
    }
    case NETKIND_SHOWTEXT:
    {
        const std::string line = std::string("Network message:") + networkText[sender].c_str();
        MessageLog.Add(line.c_str(), NetworkTextColour);
        TheLog.Write(line.c_str());
        networkText[sender] = "";
        break;
    }
    case NETKIND_UNITHIT:
    {
        CUnit* attacker = nullptr;
        CUnit* target = nullptr;
        const TNetUnitHit hit = DecodeUnitHit(message);
        if (const char* why = HitRefusal(hit, sender, index, &attacker, &target))
        {
            LogRefusedRecord(message, sender, why);
            return;
        }
        // A unit that died here meanwhile is no refusal.
        if (!attacker->IsAlive() || !target->IsAlive()) return;
        target->ApplyHit(attacker, hit.damage, hit.kind, 1);
        break;
    }
    default:
        break;
    }
}

void CPlayer::OnNetworkPlayerJoined(int slot, const char* playerName)
{
    if (!playerName) return;
    const std::string line = std::string("Player joined") + playerName + " ID=" + std::to_string(slot);
    MessageLog.Add(line.c_str(), NetworkTextColour);
    TheLog.Write(line.c_str());
}

void CPlayer::OnNetworkPlayerLeft(int slot)
{
    if (slot == -1) return;
    const std::string line = "Player leaved" + std::to_string(slot);
    MessageLog.Add(line.c_str(), NetworkTextColour);
    TheLog.Write(line.c_str());
}

void CPlayer::SendUnitHitMessage(CUnit* attacker, CUnit* target, int valueA, int valueB)
{
    Multiplayer.Send(
        EncodeUnitHit(-1, {attacker->owner, attacker->listIndex, target->owner, target->listIndex, valueA, valueB}));
}
