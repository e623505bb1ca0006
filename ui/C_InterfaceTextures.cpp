#include "ui/C_InterfaceTextures.h"

// The pictures are loaded once the 2D images exist.
void LoadInterfaceTextures() {}
