/*
 * Runs one hidden trap block from construction to its end. Building it raises dust and, once
 * complete, clears the block so units can step on it. GoOff swaps in the sprung model and blocks
 * the block again. Animate then plays the sprung model's frames and destroys the trap.
 * IsTrapVisibleTo is the single visibility rule that dust, debris and rendering all follow: the
 * owner sees the trap, everyone sees it when ShowAllTraps is on, and everyone sees a sprung trap.
 */
#include "buildings/C_Build_Trap.h"

#include "buildings/C_BuildingCommon.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"

bool CBuildingTrap::ShowAllTraps = false;

bool CBuildingTrap::AddBuildProgress(float amount, bool finishNow)
{
    if (IsComplete()) return false;
    if (finishNow)
        buildProgress = 100.0f;
    else
    {
        // The dust is flagged hidden whenever the local player cannot see this trap.
        RaiseDust(info->dust, !IsTrapVisibleTo(LocalPlayerIndex));
        buildProgress += GetBuildSpeed() * amount;
    }
    // Clamping to exactly 100 matters because IsComplete compares for equality: 95 plus a step of
    // 10 gives 105, which is stored as 100.
    if (buildProgress < 100.0f) return true;
    buildProgress = 100.0f;
    FinishConstruction();
    // Units walk onto a finished trap.
    if (TheMap.IsOnMap(x, y)) TheMap.Block(x, y).blocked = 0;
    // Only a trap the local player finished by building, not one finished instantly, gets the
    // marker, message and sound.
    if (!finishNow && owner == LocalPlayerIndex)
    {
        Particles.AddMinimapMarker(x, y, MessageYellow);
        AddLogMessage("BD_MSG_TRAP", MessageGreen);
        PlaySelectSound();
    }
    return false;
}

void CBuildingTrap::OnHitEffect(int kind)
{
    if (kind == 4) PlaySound(25, 3, false);
}

void CBuildingTrap::GoOff()
{
    animFrame = 0.0f;
    model = SprungModel;
    PlaySound(28, 2, false);
    // A sprung trap blocks its block again until Destroy removes it.
    if (TheMap.IsOnMap(x, y)) TheMap.Block(x, y).blocked = 1;
}

void CBuildingTrap::OnTrapEntered(CUnit*)
{
    PlaySound(25, 3, false);
    const int hidden = IsTrapVisibleTo(LocalPlayerIndex) ? 0 : 1;
    for (int k = 0; k < 30; k++)
    {
        // Each piece of debris lands within 0.8 blocks of the corner: a draw of 0 gives -0.8 and a
        // draw of 30 gives +0.4.
        const float px = static_cast<float>(x) + static_cast<float>(RandomInt(40) - 20) * 0.04f;
        const float py = static_cast<float>(y) + static_cast<float>(RandomInt(40) - 20) * 0.04f;
        Particles.AddSmashDebris(hidden, px, TheMap.GetHeight(px, py), py, PT_SMASH_STONE);
    }
}

bool CBuildingTrap::IsTrapVisibleTo(int player)
{
    return owner == player || ShowAllTraps || model == SprungModel;
}

bool CBuildingTrap::Animate(int ticks)
{
    // Only a sprung trap animates; an armed trap stays still and alive.
    if (model != SprungModel) return true;
    animFrame += static_cast<float>(ticks) * 0.5f;
    int frames = 1;
    // With a model of 10 frames at half a frame per tick, the 20th tick reaches 10, which is
    // clamped to 9; the trap is then destroyed and false is returned.
    if (Objects3D) frames = Objects3D[SprungModel].frameCount;
    if (frames < 1) frames = 1;
    if (animFrame < static_cast<float>(frames)) return true;
    animFrame = static_cast<float>(frames) - 1.0f;
    Destroy();
    return false;
}
