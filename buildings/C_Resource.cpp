// Trees, rocks and gold mines.
#include "buildings/C_Resource.h"

#include "buildings/C_BuildingRender.h"
#include "effects/C_Particles.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Random.h"
#include "ui/C_MessageLog.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_SaveGame.h"

#include <mutex>
#include <new>
#include <sanitizer/asan_interface.h>

namespace
{
// ---- Slot pool ----------------------------------------------------------------------------------
// Each thread keeps a list of free slots and carves new ones from chunks; a slot freed on another
// thread joins that thread's list. Chunks are never given back: they stay linked from one global
// list, so the memory stays reachable.
constexpr size_t RoundUp16(size_t n) { return (n + 15) / 16 * 16; }
// A slot must hold the largest of the three resource classes, rounded to 16 bytes; for example a
// 40-byte largest class gives (40 + 15) / 16 * 16 = 48.
constexpr size_t Larger(size_t a, size_t b) { return a > b ? a : b; }
constexpr size_t ResourceSlot =
    RoundUp16(Larger(sizeof(CResourceTree), Larger(sizeof(CResourceRock), sizeof(CResourceGoldMine))));
// With 48-byte slots a chunk takes 16 + 256 * 48 = 12304 bytes from the global heap.
constexpr size_t SlotsPerChunk = 256;
// This header keeps the first slot 16 bytes into the chunk, so every slot sits at a multiple of 16
// bytes from the chunk's start.
constexpr size_t ChunkHeader = 16; // the link to the previous chunk

// A free slot's first bytes are reused as the link to the next free slot of the same thread.
struct TFreeSlot
{
    TFreeSlot* next;
};

// Guards only the global chunk list; the free list and the carving state are per thread and need
// no lock.
std::mutex chunkLock;
void* lastChunk = nullptr;
thread_local TFreeSlot* freeSlots = nullptr;
thread_local char* carveAt = nullptr;
thread_local size_t carveLeft = 0;

// Reuses the most recently freed slot of this thread first, then carves the current chunk, and
// starts a new chunk when it runs out.
void* TakeSlot()
{
    if (TFreeSlot* slot = freeSlots)
    {
        // The slot is unpoisoned before its link is read, because GiveSlot poisoned it after
        // writing the link.
        ASAN_UNPOISON_MEMORY_REGION(slot, ResourceSlot);
        freeSlots = slot->next;
        return slot;
    }
    if (carveLeft == 0)
    {
        // One allocation holds the header and 256 slots; it is linked into the global list under
        // the lock and never freed.
        char* chunk = static_cast<char*>(::operator new(ChunkHeader + SlotsPerChunk * ResourceSlot));
        {
            std::lock_guard<std::mutex> lock(chunkLock);
            *reinterpret_cast<void**>(chunk) = lastChunk;
            lastChunk = chunk;
        }
        carveAt = chunk + ChunkHeader;
        carveLeft = SlotsPerChunk;
        // The whole uncarved area is poisoned, and each slot is unpoisoned as it is handed out.
        ASAN_POISON_MEMORY_REGION(carveAt, SlotsPerChunk * ResourceSlot);
    }
    void* slot = carveAt;
    carveAt += ResourceSlot;
    carveLeft--;
    ASAN_UNPOISON_MEMORY_REGION(slot, ResourceSlot);
    return slot;
}

// Pushes the slot onto the calling thread's free list, whichever thread carved it.
void GiveSlot(void* p)
{
    TFreeSlot* slot = static_cast<TFreeSlot*>(p);
    slot->next = freeSlots;
    freeSlots = slot;
    // The link is written before poisoning, so the slot is inaccessible under the address
    // sanitizer only while it is free.
    ASAN_POISON_MEMORY_REGION(slot, ResourceSlot);
}

// An amount outside 0..limit is reported through the stream's status, not through the return value
// of the loader that calls this; the value read stays in the object.
void RefuseAmount(CSaveGame* stream, int32_t amount, int32_t limit)
{
    if (amount < 0 || amount > limit) stream->Fail(CSaveGame::StatusReadError);
}
} // namespace

// Objects no larger than a slot come from the pool and anything larger from the global heap;
// operator delete makes the same size test, so the two must stay in step.
void* CResource::operator new(size_t size)
{
    return size <= ResourceSlot ? TakeSlot() : ::operator new(size);
}

void CResource::operator delete(void* p, size_t size)
{
    // Deleting null does nothing, and no slot is pushed.
    if (!p)
        return;
    if (size <= ResourceSlot)
        GiveSlot(p);
    else
        ::operator delete(p);
}

// The new resource has no owner and is fully built, and the caller owns it. Only trees use
// treeCast; trees and rocks take their angle from draws when it is given.
CBuilding* CreateResource(int resourceKind, int treeCast, bool warn, CRandomRun* draws)
{
    CBuilding* resource = nullptr;
    switch (resourceKind)
    {
    // Kinds 1 and 4 both make a gold mine, matching GetResourceKind, which reports 4 while the
    // mine holds gold and 1 once it is empty.
    case 1:
    case 4: resource = new CResourceGoldMine(); break;
    case 2: resource = new CResourceTree(treeCast, draws); break;
    case 3: resource = new CResourceRock(draws); break;
    default:
        if (warn) LogAssert("#DEBUG: Building factory: Unknown resource type", __LINE__, "C_Player_Factory");
        return nullptr;
    }
    // Resources stand complete from the start.
    resource->buildProgress = 100.0f;
    return resource;
}

// ---- Gold mine ----------------------------------------------------------------------------------

int CResourceGoldMine::Harvest()
{
    // An empty mine yields nothing; otherwise each call takes one unit and yields 1, including the
    // call that empties it.
    if (amount <= 0) return 0;
    // The model changes only on the step that reaches exactly zero, so the message is shown once.
    if (--amount == 0)
    {
        model = 231;
        // The centre of the 4 x 5 footprint is x + 2, y + 2, because 5 / 2 is 2 in integer
        // division.
        const int cx = x + GetWidth() / 2, cy = y + GetHeight() / 2;
        // The marker and message appear only when a valid local player's fog level at the centre
        // block is above zero.
        if (LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount && TheMap.IsOnMap(cx, cy) &&
            Players[LocalPlayerIndex].GetFogOfWarLevel(cx, cy) > 0)
        {
            Particles.AddMinimapMarker(cx, cy, 0xFFFF00);
            const char* text = TheLocalizer.GetText("MSG_GOLDMINE_CLOSED", false);
            MessageLog.Add(text ? text : "MSG_GOLDMINE_CLOSED", 0xFFFFFF);
        }
    }
    return 1;
}

bool CResourceGoldMine::Animate(int ticks)
{
    // The frame grows by 0.3 per tick with no wrap at this level.
    animFrame += 0.3f * static_cast<float>(ticks);
    return true;
}

void CResourceGoldMine::OnHitEffect(int kind)
{
    // Hit kinds other than 2, 3, 4, 9, 7 and 8 play no sound.
    if (kind == 2 || kind == 3)
        PlaySound(169, 4, false);
    else if (kind == 4 || kind == 9)
        PlaySound(173, 4, false);
    else if (kind == 7 || kind == 8)
        PlaySound(179, 1, false);
}

void CResourceGoldMine::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(amount);
}

bool CResourceGoldMine::LoadClassData(CSaveGame* stream)
{
    amount = stream->ReadInt32();
    // The amount is checked after reading; the return is true whatever the check finds.
    RefuseAmount(stream, amount, 1000000);
    return true;
}

// ---- Rock ---------------------------------------------------------------------------------------

CResourceRock::CResourceRock(CRandomRun* draws) : CResource(800)
{
    model = 226;
    // Eight steps of 45 degrees: a draw of 5 gives 225.
    angle = static_cast<float>((draws ? draws->NextPowerOfTwo(8) : RandomInt(8)) * 45);
}

void CResourceRock::GetDebrisPair(int* stones, int* woods)
{
    *stones = 3;
    *woods = 0;
}

int CResourceRock::Harvest()
{
    // A rock starts at 800 and takes 800 harvests; at 600, 400 and 200 it switches to models 227,
    // 228 and 229, and at zero it is destroyed.
    --amount;
    if (amount == 600)
        model = 227;
    else if (amount == 400)
        model = 228;
    else if (amount == 200)
        model = 229;
    else if (amount <= 0)
        Destroy();
    return 1;
}

void CResourceRock::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(amount);
    stream->WriteFloat(angle);
}

bool CResourceRock::LoadClassData(CSaveGame* stream)
{
    amount = stream->ReadInt32();
    angle = stream->ReadFloat();
    // The angle is read before the check so that the stream stays in order when the amount is
    // refused.
    RefuseAmount(stream, amount, 1000000);
    return true;
}

// ---- Tree ---------------------------------------------------------------------------------------

CResourceTree::CResourceTree(int cast, CRandomRun* draws) : CResource(100), treeCast(cast)
{
    // Cast 3 gives model 214; a cast outside 1..8 gives model 0.
    model = (cast >= 1 && cast <= 8) ? static_cast<uint32_t>(208 + 2 * cast) : 0u;
    // The angle is drawn before the variant; that order and the two draws match
    // ResourceCreationDraws(2).
    auto turn = [this](CRandomRun& run)
    {
        angle = static_cast<float>(run.Next(360));
        variant = run.NextPowerOfTwo(4);
    };
    if (draws)
        turn(*draws);
    else
    {
        // Without a given run a local one is used, so no caller's run of draws is consumed.
        CRandomRun own(2);
        turn(own);
    }
}

void CResourceTree::GetDebrisPair(int* stones, int* woods)
{
    *stones = 0;
    *woods = 10;
}

int CResourceTree::Harvest()
{
    --amount;
    // The fifth harvest, from 100 down to 95, fells the tree: the model steps to its felled form
    // and the 5 x 5 blocks around it are shaded again.
    if (amount == 95)
    {
        TheMap.UpdateShading(x - 2, y - 2, 5, 5);
        model += 1;
        animFrame = 0.0f;
        if (TheMap.IsOnMap(x, y))
        {
            TMapBlock& block = TheMap.Block(x, y);
            // A tree whose block was not viewed this frame skips its fall and jumps to the last
            // frame of its model.
            if (block.viewStamp != TheMap.frameCounter)
            {
                C3DObject* object = Get3DObject();
                animFrame = object && object->frameCount > 1 ? static_cast<float>(object->frameCount - 1) : 0.0f;
            }
            // The block is freed for movement, and its decoration object is set to 254, the same
            // model as the first decoration type.
            block.decorationObject = 254;
            block.blocked = 0;
        }
        PlaySound(146, 2, false);
    }
    else if (amount <= 0)
        Destroy();
    return 1;
}

bool CResourceTree::Animate(int ticks)
{
    // Below 96 the tree has fallen: it plays its fall 1.2 frames per tick and stops once it
    // reaches frame count minus 2. A standing tree moves 0.6 frames per tick.
    if (amount < 96)
    {
        C3DObject* object = Get3DObject();
        const float last = object ? static_cast<float>(object->frameCount - 2) : 0.0f;
        for (int i = 0; i < ticks; i++)
        {
            if (animFrame >= last) break;
            animFrame += 1.2f;
        }
    }
    else
        animFrame += 0.6f * static_cast<float>(ticks);
    return true;
}

void CResourceTree::OnHitEffect(int kind)
{
    // Once the tree is no longer alive, every hit plays the same sound whatever its kind.
    if (!IsAlive())
        PlaySound(149, 1, false);
    else if (kind == 2 || kind == 3)
        PlaySound(133, 2, false);
    else if (kind == 4 || kind == 9)
        PlaySound(148, 1, false);
}

void CResourceTree::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(amount);
    stream->WriteFloat(angle);
    stream->WriteInt32(variant);
    stream->WriteInt32(treeCast);
}

bool CResourceTree::LoadClassData(CSaveGame* stream)
{
    amount = stream->ReadInt32();
    angle = stream->ReadFloat();
    variant = stream->ReadInt32();
    treeCast = stream->ReadInt32();
    RefuseAmount(stream, amount, 1000000);
    // The variant must lie in 0..3 and the cast in 0..8; a value out of range marks the stream as
    // failed, but the values stay in the object.
    if (variant < 0 || variant > 3 || treeCast < 0 || treeCast > 8) stream->Fail(CSaveGame::StatusReadError);
    return true;
}
