// Network game set-up (for now: no session is ever made).
#pragma once

class CMultiplayer
{
  public:
    void InitAsHost() {}
    void SearchForGames() {}
    void InitAsClient(int) {}
    void Shutdown() {}
    void SendChatText(const char*) {}

    int ownPlayer = 0;
};

extern CMultiplayer Multiplayer;
