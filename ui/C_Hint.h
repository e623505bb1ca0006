// Command hints (for now: the table exists, its records stay empty).
#pragma once

class CHint
{
  public:
    void Free() {}
};

constexpr int CommandHintCount = 118;
extern CHint CommandHints[CommandHintCount];

void InitCommandHints();
