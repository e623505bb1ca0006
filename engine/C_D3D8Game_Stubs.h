// Calls from the application object into the drawing subsystem (vertex buffer, cursors, fonts).
// Each stand-in does nothing until the subsystem's own operation takes its place.
#pragma once

void StandInVXBufferInit(int vertexCount);          // CVXBuffer::Init
void StandInVXBufferRelease();                      // CVXBuffer::Release
void StandInCursorsInit();                          // CCursors::Init, the 23 loads, cursor 0, ClipToScreen
void StandInCursorsSelect(int cursor);              // select a cursor (0 arrow, 1 wait)
void StandInCursorsRender();                        // CCursors::Render
void StandInCursorsRefresh();                       // CCursors::Refresh
void StandInCursorsClipToScreen();                  // CCursors::ClipToScreen
void StandInCursorsRelease();                       // CCursors::Release
void StandInLoadGameFont(int index, const char* file, int a, int b); // C2DFont::Load into GameFonts
void StandInReleaseGameFont(int index);             // GameFonts[index] release
