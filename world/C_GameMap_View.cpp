/*
 * CGameMap passes visible-block computation, drawing, camera updates, the minimap and key and
 * character input on to TheMapView. Where TheMapView's handler reports whether it acted, CGameMap
 * returns that result.
 */
#include "world/C_GameMap.h"
#include "world/C_MapView.h"

void CGameMap::ComputeVisibleBlocks() { TheMapView.ComputeVisibleBlocks(); }
void CGameMap::Render() { TheMapView.Render(); }
void CGameMap::UpdateCamera(int ticks) { TheMapView.UpdateCamera(ticks); }
void CGameMap::UpdateMinimap() { TheMapView.UpdateMinimap(); }
void CGameMap::RenderMinimap() { TheMapView.RenderMinimap(); }
bool CGameMap::OnMinimapClick() { return TheMapView.OnMinimapClick(); }
bool CGameMap::OnMinimapRightClick() { return TheMapView.OnMinimapRightClick(); }
bool CGameMap::OnKeyDown(uint32_t key) { return TheMapView.OnKeyDown(key); }
bool CGameMap::OnChar(uint32_t character) { return TheMapView.OnChar(character); }
