// The player's part of network play: chat texts, unit hits from other machines, joins and leaves.
#include "world/C_Player.h"

#include "engine/C_Log.h"
#include "net/C_Multiplayer.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit.h"
#include "world/GlobalFunc_Files.h"

#include <cstring>
#include <string>

namespace
{
constexpr uint32_t NetworkTextColour = 0xFFFFFF; // white

int32_t GetWord(const uint8_t* bytes) { return static_cast<int32_t>(GetU32LE(bytes)); }

void PutWord(uint8_t* bytes, int32_t value) { PutU32LE(bytes, static_cast<uint32_t>(value)); }
} // namespace

void CPlayer::OnNetworkMessage(const TNetMessage& message)
{
    const int sender = message.address;
    if (sender < 0 || sender >= PlayerCount) return;
    switch (message.kind)
    {
    case 1:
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
    case 2:
    {
        const std::string line = std::string("Network message:") + networkText[sender].c_str();
        MessageLog.Add(line.c_str(), NetworkTextColour);
        TheLog.Write(line.c_str());
        networkText[sender] = "";
        break;
    }
    case 3:
    {
        const int attackerPlayer = GetWord(message.payload), attackerIndex = GetWord(message.payload + 4);
        const int targetPlayer = GetWord(message.payload + 8), targetIndex = GetWord(message.payload + 12);
        const int valueA = GetWord(message.payload + 16), valueB = GetWord(message.payload + 20);
        if (attackerPlayer < 0 || attackerPlayer >= PlayerCount || targetPlayer < 0 ||
            targetPlayer >= PlayerCount)
            return;
        const CPlayer& from = Players[attackerPlayer];
        const CPlayer& to = Players[targetPlayer];
        if (attackerIndex < 0 || attackerIndex >= from.unitCount || targetIndex < 0 ||
            targetIndex >= to.unitCount)
            return;
        CUnit* attacker = from.unitList[attackerIndex];
        CUnit* target = to.unitList[targetIndex];
        if (!attacker->IsAlive() || !target->IsAlive()) return;
        target->ApplyHit(attacker, valueA, valueB, 1);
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
    TNetMessage message = {};
    message.address = -1;
    message.kind = 3;
    PutWord(message.payload, attacker->owner);
    PutWord(message.payload + 4, attacker->listIndex);
    PutWord(message.payload + 8, target->owner);
    PutWord(message.payload + 12, target->listIndex);
    PutWord(message.payload + 16, valueA);
    PutWord(message.payload + 20, valueB);
    Multiplayer.Send(message);
}
