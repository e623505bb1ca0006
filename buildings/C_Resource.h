// Trees, rocks and gold mines: ownerless buildings that workers harvest one step at a time.
#pragma once

#include "buildings/C_Building.h"

#include <cstddef>

class CRandomRun;

class CResource : public CBuilding
{
  public:
    CResource(int amount) : CBuilding(-1, -1, -1), amount(amount) {}

    int GetBuildingCast() override { return 10; }
    int GetResourceAmount() override { return amount; }
    bool IsConvertible() override { return false; }
    // Icon, name, and the amount beside its resource icon.
    void RenderResourceDetails(uint32_t icon, const char* name, uint32_t amountIcon);

    int32_t amount;

    // Trees, rocks and mines come and go by the thousand with every map: they live in fixed slots
    // of a pool of their own instead of the general heap (C_Resource.cpp).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
};

class CResourceGoldMine : public CResource
{
  public:
    CResourceGoldMine() : CResource(100) { model = 230; }

    int GetWidth() override { return 4; }
    int GetHeight() override { return 5; }
    int GetResourceKind() override { return amount > 0 ? 4 : 1; }
    int GetClearanceMargin() override { return 1; }
    void SetResourceAmount(int value) override { amount = value; }
    int Harvest() override;
    bool Animate(int ticks) override;
    void OnHitEffect(int kind) override;
    void RenderDetailsOnPanel() override;
    void Render(float sink) override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;
};

class CResourceRock : public CResource
{
  public:
    // Angle: random(8) x 45 degrees, from the run of draws when given.
    explicit CResourceRock(CRandomRun* draws = nullptr);

    int GetResourceKind() override { return 3; }
    int GetShadowKind() override { return 1; }
    void GetDebrisPair(int* stones, int* woods) override;
    int Harvest() override;
    void Render(float sink) override;
    void RenderDetailsOnPanel() override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    float angle;
};

class CResourceTree : public CResource
{
  public:
    // Model 208 + 2 x cast (0 outside 1-8), angle random(360), then variant random(4); from the run
    // of draws when given.
    explicit CResourceTree(int treeCast, CRandomRun* draws = nullptr);

    int GetResourceKind() override { return 2; }
    int GetTreeCast() override { return treeCast; }
    int GetShadowKind() override { return 1; }
    void GetDebrisPair(int* stones, int* woods) override;
    int Harvest() override;
    bool Animate(int ticks) override;
    void OnHitEffect(int kind) override;
    bool CastsShadow() override { return amount >= 96 && treeCast != 4 && treeCast != 5 && treeCast != 6; }
    void RenderDetailsOnPanel() override;
    void Render(float sink) override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    float angle;
    int32_t variant; // texture 0-3
    int32_t treeCast;
};

// Cast 10: a resource by kind (1 or 4 gold mine, 2 tree, 3 rock), null for any other kind. Its
// random numbers come from the run of draws when given (ResourceCreationDraws of them).
CBuilding* CreateResource(int resourceKind, int treeCast, bool warn, CRandomRun* draws = nullptr);
// Draws of the shared generator a resource of the kind takes when made.
constexpr int ResourceCreationDraws(int resourceKind) { return resourceKind == 2 ? 2 : resourceKind == 3 ? 1 : 0; }
