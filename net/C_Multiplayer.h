// The game's one network object: starts hosting, searching or joining for the in-game controller,
// keeps the games found on the local network, and hands what arrives to the player code.
#pragma once

#include "net/C_Network.h"

#include <string>

struct TFoundGame
{
    uint32_t address[4] = {};
    std::string name;
    uint32_t playersInUse = 0;
    uint32_t maxPlayers = 0;
};

constexpr int MaxFoundGames = 32;

// The game's record kinds.
enum : int32_t
{
    NETKIND_TEXT = 1,     // a fragment of a chat text
    NETKIND_SHOWTEXT = 2, // the sender's collected text is shown
    NETKIND_UNITHIT = 3,  // a unit hit
};

// A unit hit (words 2-7 of a kind-3 record): attacker and target by owner and index in the owner's
// unit list, the damage and its kind.
struct TNetUnitHit
{
    int32_t attackerOwner, attackerIndex, targetOwner, targetIndex, damage, kind;
};
TNetMessage EncodeUnitHit(int32_t address, const TNetUnitHit& hit);
TNetUnitHit DecodeUnitHit(const TNetMessage& message);

// What a hit is checked against: each slot's player kind and unit count, and the most damage a unit
// deals. All zero: no game, every hit is refused.
struct TNetHitRules
{
    int32_t playerKind[NetMaxPlayers] = {};
    int32_t unitCount[NetMaxPlayers] = {};
    int32_t maxDamage = 0;
};
// The rules of the game this machine runs (main thread).
TNetHitRules CurrentHitRules();
// Why a hit from the sender breaks the rules, null when it keeps them: the attacker is a unit of the
// sender, a network player; the target a unit of another human; damage and kind what a unit deals.
const char* UnitHitRefusal(const TNetUnitHit& hit, int sender, const TNetHitRules& rules);
// Logs that a record from the player was refused, and why.
void LogRefusedRecord(const TNetMessage& message, int sender, const char* why);

class CMultiplayer : public CNetwork
{
  public:
    // False when the start failed: its three log lines are written, nothing stays open, mode 0.
    bool InitAsHost();
    // Always true; no answer logs "No network game found" and leaves the list empty.
    bool SearchForGames();
    bool InitAsClient(int game);
    bool Shutdown();
    // Kind-1 records of at most 63 characters each, then one kind 2, to target (-1: everyone).
    // Nothing outside a network game.
    void SendChatText(int target, const char* text);

    void OnGameHostFound(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const char* name, uint32_t playersInUse,
                         uint32_t maxPlayers) override;
    void OnMessage(const TNetMessage& message) override;
    void OnPlayerJoined(int slot, const char* name) override;
    void OnPlayerLeft(int slot) override;
    // A host refuses a record of a kind the game does not send, and leaves a hit to JudgeRecord.
    ERecordCheck CheckRecord(const TNetMessage& message, int sender) override;
    // A hit keeps the rules of the game as it stands at this moment.
    bool JudgeRecord(const TNetMessage& message, int sender) override;

    int mode = 0; // 0 none, 1 host, 2 client
    TFoundGame foundGames[MaxFoundGames];
    int foundCount = 0;
    // The code of the last failed start (0 none); -100: no game was found.
    int lastError = 0;
};

constexpr int NetNoGameFound = -100;

extern CMultiplayer Multiplayer;
