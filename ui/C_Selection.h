// The player's selection (for now: the operations the in-game controller calls, with the groups
// they touch).
#pragma once

#include <cstdint>

class CSelection
{
  public:
    void Clear();
    void SelectGroup(int group);
    void AssignGroup(int group);
    void UpdateCursor();

    int pendingCommand = 0;       // the panel command waiting for a map click (6 = build along a line)
    uint32_t selectedGroups = 0;  // bit n: group n was added to the selection
    uint32_t assignedGroups = 0;  // bit n: the selection became group n
};

extern CSelection Selection;
