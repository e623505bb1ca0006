// The unit world with models, keeps and a running clock for the ships and the second roster.
#pragma once

#include "tests/units/UnitWorld.h"

#include "buildings/C_Build_Keep.h"
#include "engine/C_3DObject.h"
#include "engine/C_Startup.h"
#include "world/C_SaveGame.h"

#include <cstring>
#include <vector>

class RosterWorld : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        Objects3D = new C3DObject[ModelSlotCount];
    }
    void TearDown() override
    {
        UnitWorld::TearDown();
        delete[] Objects3D;
        Objects3D = nullptr;
    }

    CBuildingKeep* Keep(int owner, int x, int y)
    {
        // Made by the factory, as a loaded one is: the same fire points.
        CBuildingKeep* keep = static_cast<CBuildingKeep*>(Players[owner].CreateBuilding(BC_KEEP, 0, 0, 0));
        keep->x = x;
        keep->y = y;
        buildings.push_back(keep);
        keep->PlaceOnMap();
        return keep;
    }

    // Runs world steps with the clock moving 20 ms a step; stops early when done() holds.
    template <typename Done> int Run(int steps, Done done)
    {
        for (int i = 0; i < steps; i++)
        {
            clock += 20;
            plat::SetTestClock(clock);
            UpdateUnitsAndBuildings(1);
            if (done()) return i + 1;
        }
        return steps;
    }
    int Run(int steps)
    {
        return Run(steps, [] { return false; });
    }

    static std::vector<unsigned char> SaveClass(CUnit* unit)
    {
        CSaveGame out;
        out.OpenForSave(nullptr);
        unit->SaveClassData(&out);
        return std::vector<unsigned char>(out.body, out.body + out.position);
    }
    // Reads class data into the unit; false when the stream refused it.
    static bool LoadClass(CUnit* unit, const std::vector<unsigned char>& bytes)
    {
        CSaveGame in;
        in.mode = 1;
        in.body = new unsigned char[bytes.size() + 1];
        if (!bytes.empty()) std::memcpy(in.body, bytes.data(), bytes.size());
        in.size = static_cast<int>(bytes.size());
        in.position = 0;
        unit->LoadClassData(&in);
        return !in.error && in.position == static_cast<int>(bytes.size());
    }

    uint32_t clock = 1000;
};
