// Decorations: ownerless scenery of cast 18 that may animate, burn, open or spout water.
#pragma once

#include "buildings/C_Building.h"

// Holds its footprint in width, height and mask, and only SetFootprint replaces them.
class CDecoration : public CBuilding
{
  public:
    // Footprint and mask come from the class's table for the subtype.
    CDecoration(int subtype, uint32_t model, const char* className);

    const char* GetName() override { return className; }
    int GetBuildingCast() override { return 18; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int GetSubtype() override { return subtype; }
    bool IsFootprintBlockSet(int fx, int fy) override;
    // Decorations are left off the minimap.
    bool ShowsOnMinimap() override { return false; }
    // Every damage kind gets a factor of 0.
    float GetDamageFactor(int) override { return 0.0f; }
    void GetDebrisPair(int* stones, int* woods) override;
    void OnHitEffect(int kind) override;
    bool Animate(int ticks) override;
    void Activate(int state) override;
    void Render(float sink) override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    // Width x height characters '0'/'1', x fastest; "" when the subtype has no footprint.
    virtual const char* GetFootprintMask() { return mask; }
    // The map's can-be-picked test.
    virtual bool IsPickable() { return true; }

    // Saved with the record and checked against this value on load.
    int32_t subtype;
    // Frames per tick; 0 stands still and a negative value plays backward.
    float animSpeed = 0.0f;
    // When nonzero, the base Animate keeps running past the last frame instead of stopping there.
    uint8_t stopFlag = 0;

  protected:
    // Sets the footprint from a mask table row.
    void SetFootprint(int w, int h, const char* footprintMask);
    // Gives the model's last frame index, or 0.
    int LastFrame();

    const char* className;
    // Gives a 1x1 filled footprint until SetFootprint runs.
    int width = 1, height = 1;
    const char* mask = "1";
};

class CDecorationMill : public CDecoration
{
  public:
    CDecorationMill();
    // The Mill constructor always passes subtype 1.
    int GetSubtype() override { return 1; }
    void GetDebrisPair(int* stones, int* woods) override;
    bool Animate(int ticks) override;
    void Activate(int) override {}
    void Render(float sink) override;
    // The Mill writes no class data and reads none back.
    void SaveClassData(CSaveGame*) override {}
    bool LoadClassData(CSaveGame*) override { return true; }
};

// Decorations that keep only their subtype.
class CDecorationShape : public CDecoration
{
  public:
    CDecorationShape(int subtype, uint32_t model, const char* className, int stones, int woods, int shadowKind,
                     bool pickable);
    void GetDebrisPair(int* s, int* w) override;
    int GetShadowKind() override { return shadowKind; }
    bool IsPickable() override { return pickable; }
    bool Animate(int) override { return true; }
    void Activate(int) override {}
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

  private:
    // The debris counts that GetDebrisPair hands out.
    int stones, woods, shadowKind;
    // What IsPickable returns.
    bool pickable;
};

class CDecorationBranch : public CDecorationShape
{
  public:
    explicit CDecorationBranch(int subtype);
};

class CDecorationRuins : public CDecorationShape
{
  public:
    explicit CDecorationRuins(int subtype);
};

class CDecorationStatue : public CDecorationShape
{
  public:
    explicit CDecorationStatue(int subtype);
};

class CDecorationGrave : public CDecorationShape
{
  public:
    explicit CDecorationGrave(int subtype);
};

class CDecorationCaveEntrance : public CDecorationShape
{
  public:
    explicit CDecorationCaveEntrance(int subtype);
};

class CDecorationCaveWall : public CDecorationShape
{
  public:
    explicit CDecorationCaveWall(int subtype);
};

class CDecorationColumn : public CDecorationShape
{
  public:
    explicit CDecorationColumn(int subtype);
};

class CDecorationAlly : public CDecorationShape
{
  public:
    explicit CDecorationAlly(int subtype);
};

class CDecorationTorch : public CDecoration
{
  public:
    explicit CDecorationTorch(int subtype);
    void GetDebrisPair(int* stones, int* woods) override;
    bool Animate(int) override { return true; }
    void Activate(int) override {}
    void StartEffects() override;
    void OnDestroyed() override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    // -1 while no flame emitter is running.
    int32_t fireParticle = -1;
};

class CDecorationGate : public CDecoration
{
  public:
    explicit CDecorationGate(int subtype);
    int GetShadowKind() override { return 1; }
    void GetDebrisPair(int* stones, int* woods) override;
    bool Animate(int ticks) override;
    void Activate(int state) override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    int32_t gateState = 0; // 0 still, 1 opening, 2 closing

  private:
    // Subtype 37 uses models 296 and 297; any other subtype uses 298 and 299.
    uint32_t ClosedModel() const { return subtype == 37 ? 296u : 298u; }
    uint32_t OpenModel() const { return subtype == 37 ? 297u : 299u; }
    void SetBlocked(uint8_t blocked);
};

class CDecorationFountain : public CDecoration
{
  public:
    CDecorationFountain();
    // Fixed at 70, which is why the fountain's record leaves the subtype out.
    int GetSubtype() override { return 70; }
    void GetDebrisPair(int* stones, int* woods) override;
    bool Animate(int) override { return true; }
    void Activate(int) override {}
    void StartEffects() override;
    void OnDestroyed() override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    // -1 while no water emitter is running.
    int32_t waterParticle = -1;
};

// Cast 18: a decoration by subtype, null for an unknown one.
CBuilding* CreateDecoration(int subtype, bool warn);
