// The player's part of network play: chat texts, unit hits from other machines, joins and leaves.
#include "world/C_Player.h"

#include "engine/C_Log.h"
#include "net/C_Multiplayer.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit.h"

#include <cstring>
#include <string>

namespace
{
constexpr uint32_t NetworkTextColour = 0xFFFFFF; // white

// The player a hit came from. A host's record names its sender; a client's names the client itself
// (the host stamps each record with its receiver), and a host passes a hit on only from the network
// player whose unit attacks, so any other hit is the host's own.
int HitSender(const TNetMessage& message, const TNetUnitHit& hit, int receiver, const TNetHitRules& rules)
{
    if (message.address != receiver) return message.address;
    const int attacker = hit.attackerOwner;
    const bool passedOn =
        IsPlayerIndex(attacker) && attacker != receiver && rules.playerKind[attacker] == PLAYER_MULTIPLAYER;
    return passedOn ? attacker : 0;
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
        const TNetUnitHit hit = DecodeUnitHit(message);
        const TNetHitRules rules = CurrentHitRules();
        const int from = HitSender(message, hit, index, rules);
        if (const char* why = UnitHitRefusal(hit, from, rules))
        {
            LogRefusedRecord(message, from, why);
            return;
        }
        CUnit* attacker = Players[hit.attackerOwner].unitList[hit.attackerIndex];
        CUnit* target = Players[hit.targetOwner].unitList[hit.targetIndex];
        // A unit that died here meanwhile is no refusal.
        if (!attacker->IsAlive() || !target->IsAlive()) return;
        const int before = target->GetHitPoints();
        target->ApplyHit(attacker, hit.damage, hit.kind, 1);
        LogNetworkHit("Network hit applied", attacker, target, before);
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

void LogNetworkHit(const char* what, CUnit* attacker, CUnit* target, int hitPointsBefore)
{
    const std::string line = std::string(what) + ": unit " + std::to_string(target->owner) + "/" +
                             std::to_string(target->listIndex) + " by " + std::to_string(attacker->owner) + "/" +
                             std::to_string(attacker->listIndex) + ", hit points " +
                             std::to_string(hitPointsBefore) + " -> " + std::to_string(target->GetHitPoints());
    TheLog.Write(line.c_str());
}

void CPlayer::SendUnitHitMessage(CUnit* attacker, CUnit* target, int valueA, int valueB)
{
    Multiplayer.Send(
        EncodeUnitHit(-1, {attacker->owner, attacker->listIndex, target->owner, target->listIndex, valueA, valueB}));
}
