/*
 * Gives each drawing-subsystem call an empty weak definition, so the program links without that
 * subsystem and each call does nothing until a strong definition of the same name is linked in.
 */
#include "engine/C_D3D8Game_Stubs.h"

// Weak, so a real definition elsewhere replaces each one.
__attribute__((weak)) void StandInVXBufferInit(int) {}
__attribute__((weak)) void StandInVXBufferRelease() {}
__attribute__((weak)) void StandInCursorsInit() {}
__attribute__((weak)) void StandInCursorsSelect(int) {}
__attribute__((weak)) void StandInCursorsRender() {}
__attribute__((weak)) void StandInCursorsRefresh() {}
__attribute__((weak)) void StandInCursorsClipToScreen() {}
__attribute__((weak)) void StandInCursorsRelease() {}
__attribute__((weak)) void StandInLoadGameFont(int, const char*, int, int) {}
__attribute__((weak)) void StandInReleaseGameFont(int) {}
