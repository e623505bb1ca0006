#include "world/C_GameMap.h"

#include "world/C_MapFile.h"

// The layout itself lives with the map file reader.
void CGameMap::WriteMapFile(CMemoryBlock* stream) { WriteMapFileTo(*this, stream); }
