// The interface pictures shared by every screen (images 112 to 115).
#pragma once

void LoadInterfaceTextures();
