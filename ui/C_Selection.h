// The player's selection (for now: the operations the in-game controller calls).
#pragma once

class CSelection
{
  public:
    void Clear();
    void SelectGroup(int group);
    void AssignGroup(int group);
    void UpdateCursor();

    int pendingCommand = 0; // the panel command waiting for a map click (6 = build along a line)
};

extern CSelection Selection;
