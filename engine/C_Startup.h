// The life of the program: global state built before the window opens and released after it.
#pragma once

struct TDecorationType;
class C3DObject;
class CTexture;
class C2DImage;

// Media slots of the game, allocated by InitGame and released by FreeGlobals; what each slot holds
// is fixed by the in-game resource loader.
constexpr int ModelSlotCount = 346;
constexpr int MarkerTextureCount = 6;
constexpr int InterfaceImageCount = 177;
extern C3DObject* Objects3D;      // ModelSlotCount model slots
extern CTexture* MarkerTextures;  // MarkerTextureCount textures
extern C2DImage* Images2D;        // InterfaceImageCount images

// Seeds the generator, opens the log, mounts the data files, loads the locale texts and builds the
// global arrays, the technology tree, the profiles, the memory block and the campaign list. A locale
// syntax error ends the program (exit code 1).
void InitGame();
// Releases what InitGame built and saves the player profiles.
void FreeGlobals();

// The whole run: configuration, InitGame, the application object, FreeGlobals, configuration
// rewrite, leak report, unmount. Returns the exit code.
int WinMain();

// variant := first variant + RandomInt(count); then angle := RandomInt(360), or 0 (no draw) for a
// fixed-angle record.
void GetRandomDecorationVariant(const TDecorationType* type, int* variant, int* angle);
