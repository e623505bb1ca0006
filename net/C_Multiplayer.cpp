#include "net/C_Multiplayer.h"

CMultiplayer Multiplayer;
