// Copying the configuration record as a whole (the options forms keep one to cancel with).
#pragma once

class CConfig;

namespace GameOptions
{
// Every field in order, strings and the include list copied.
void Assign(CConfig& target, const CConfig& source);
} // namespace GameOptions
