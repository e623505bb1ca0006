// Copies a configuration record as a value: strings and the include list copied.
#pragma once

class CConfig;

namespace GameOptions
{
void Assign(CConfig& target, const CConfig& source);
}
