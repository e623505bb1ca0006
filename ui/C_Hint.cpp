#include "ui/C_Hint.h"

CHint CommandHints[CommandHintCount];

void InitCommandHints() {}
