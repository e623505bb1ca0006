/*
 * Loads every texture, model and interface image the game screen draws with, by walking one table
 * of rows in loading order. The row kind selects the loader. Unit models get eight player-coloured
 * textures. Plain models get a ';' list of textures. Building models get player colours, a ground
 * shadow and a blocked-placement mark. Marker textures and interface images have loaders of their
 * own. A row whose source is a slot number borrows that slot's textures instead of reading a
 * picture, so the source row has to be loaded earlier in the table. LoadGameResources advances the
 * loading screen once per row, remembers the detail settings and reloads only when they change;
 * UnloadGameResources releases every slot.
 */
#include "ui/C_CtrlGame.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_LoadingScreen.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/C_TGA.h"
#include "engine/C_Texture.h"
#include "platform/P_System.h"
#include "script/C_Script.h"
#include "ui/C_BuildingShadows.h"
#include "ui/C_InterfaceTextures.h"

namespace
{
// Row kinds; LoadGameResources switches on them, and ListBuildingModels and GameInterfaceImageFile
// filter the table by them.
enum : uint8_t
{
    R_EMPTY,    // slot = number of steps that load nothing
    R_TEXTURE,  // one of the in-game textures
    R_UNIT,     // LoadUnitModel
    R_MODEL,    // LoadModel
    R_BUILDING, // LoadBuildingShadows
    R_IMAGE,    // an interface image
};

// Row flags, combined with '|'. MIP is read only for model rows and PLAYER only for building rows;
// NOSHADE and NOSTEP are applied to any row after its loader.
enum : uint8_t
{
    MIP = 1,     // keep the mip-map chain
    NOSHADE = 2, // drawn without lighting
    // GameResourceStepCount leaves these rows out, so its count matches the steps
    // LoadGameResources takes.
    NOSTEP = 4,  // shares the step of the next row
    PLAYER = 8,  // player-coloured building textures
};

// The colour key most rows pass; with a key the unit and building loaders choose texture code 15,
// without one code 16.
constexpr uint32_t RED = 0xFF0000;
// Rows with no colour key; for interface images it is written into the image unless the row uses
// KEEP.
constexpr uint32_t NONE = NoColorKey;
// Only the key argument of IM is tested against KEEP: such rows get scale 0, and LoadImage then
// writes neither alpha nor key, so the alpha argument is not used.
constexpr int KEEP = -1000; // image alpha or key left as the image holds it

// One table row. The fields serve each kind differently, and the helper functions below fill them.
struct TResourceRow
{
    // One of the R_ kinds; it selects the loader and which fields mean anything.
    uint8_t kind;
    // The index into MarkerTextures, Objects3D or Images2D, depending on the kind.
    int16_t slot;
    const char* mesh; // or the image or texture file
    // The texture file, or for model rows the ';' list; null when the model has none or borrows
    // from source.
    const char* texture;
    // When this is 0 or more, any picture in texture is not read, and the textures are copied from
    // that slot at load time.
    int16_t source;   // model slot whose textures are shared, -1 none
    uint32_t colorKey;
    // Read only for model and image rows; the other helpers store 255.
    int16_t alpha;
    uint8_t flags;
    // A mesh scale for unit rows. For image rows it is 0 when the image keeps its own alpha and
    // key, and 1 when the row sets them.
    float scale;
    // The building footprint; it sizes the ground shadow and is reported by ListBuildingModels.
    uint8_t width, height;
};

// Texture rows carry only the slot and file; LoadGameTexture chooses the settings by slot.
constexpr TResourceRow TX(int slot, const char* file) { return {R_TEXTURE, (int16_t)slot, file, nullptr, -1, NONE, 255, 0, 1.0f, 0, 0}; }
// Unit rows always use alpha 255 and no flags; the scale is applied when it is not 1.
constexpr TResourceRow UN(float scale, int slot, const char* mesh, const char* texture, int source, uint32_t key)
{
    return {R_UNIT, (int16_t)slot, mesh, texture, (int16_t)source, key, 255, 0, scale, 0, 0};
}
// Model rows keep alpha as given; an alpha of -1 becomes 255 in LoadModel.
constexpr TResourceRow MD(int slot, const char* mesh, const char* textures, int source, uint32_t key, int alpha, int flags)
{
    return {R_MODEL, (int16_t)slot, mesh, textures, (int16_t)source, key, (int16_t)alpha, (uint8_t)flags, 1.0f, 0, 0};
}
// Building rows record their footprint as bytes, so sizes stay within 0-255.
constexpr TResourceRow BS(int slot, const char* mesh, const char* texture, int source, uint32_t key, int w, int h, int flags)
{
    return {R_BUILDING, (int16_t)slot, mesh, texture, (int16_t)source, key, 255, (uint8_t)flags, 1.0f, (uint8_t)w, (uint8_t)h};
}
// The key is taken as long long so that both KEEP and any 32-bit colour key fit. A KEEP key turns
// into key 0 and scale 0, which LoadImage takes as "leave the image's alpha and key alone".
constexpr TResourceRow IM(int index, const char* file, int alpha, long long key, int flags)
{
    return {R_IMAGE, (int16_t)index, file, nullptr, -1, key == KEEP ? 0u : (uint32_t)key, (int16_t)alpha, (uint8_t)flags,
            key == KEEP ? 0.0f : 1.0f, 0, 0};
}

// Everything the game screen draws with, in loading order; one loading-screen step a row.
const TResourceRow GameResourceRows[] = {
    // Textures.
    TX(0, "InGame\\unitmarker.tga"),
    TX(5, "InGame\\minimap_sign_custom.tga"),
    TX(1, "InGame\\unitmarker_big.tga"),
    TX(2, "InGame\\unitshadow.tga"),
    TX(3, "InGame\\grid_zigzag.tga"),
    // Units.
    UN(0.8f, 0, "Units\\Worker\\stand.qjx", "Units\\Worker\\texture.tga", -1, NONE),
    UN(0.8f, 1, "Units\\Worker\\walk.qjx", nullptr, 0, NONE),
    UN(0.8f, 3, "Units\\Worker\\stand-wood.qjx", nullptr, 0, NONE),
    UN(0.8f, 6, "Units\\Worker\\walk-wood.qjx", nullptr, 0, NONE),
    UN(0.8f, 4, "Units\\Worker\\stand-stone.qjx", nullptr, 0, NONE),
    UN(0.8f, 7, "Units\\Worker\\walk-stone.qjx", nullptr, 0, NONE),
    UN(0.8f, 5, "Units\\Worker\\stand-gold.qjx", nullptr, 0, NONE),
    UN(0.8f, 8, "Units\\Worker\\walk-gold.qjx", nullptr, 0, NONE),
    UN(0.8f, 9, "Units\\Worker\\chop-tree.qjx", nullptr, 0, NONE),
    UN(0.8f, 10, "Units\\Worker\\mine.qjx", nullptr, 0, NONE),
    UN(0.8f, 2, "Units\\Worker\\build-repair.qjx", nullptr, 0, NONE),
    UN(0.8f, 11, "Units\\Worker\\die.qjx", nullptr, 0, NONE),
    UN(0.8f, 12, "Units\\Worker\\corpse.qjx", "Units\\Worker\\corpse.tga", -1, RED),
    UN(0.8f, 13, "Units\\Warrior\\stand.qjx", "Units\\Warrior\\texture.tga", -1, RED),
    UN(0.8f, 14, "Units\\Warrior\\walk.qjx", nullptr, 13, RED),
    UN(0.8f, 15, "Units\\Warrior\\attack.qjx", nullptr, 13, RED),
    UN(0.8f, 16, "Units\\Warrior\\die.qjx", nullptr, 13, RED),
    UN(0.8f, 17, "Units\\Warrior\\corpse.qjx", "Units\\Warrior\\corpse.tga", -1, RED),
    UN(1.0f, 23, "Units\\Catapult\\stand.qjx", "Units\\Catapult\\texture.tga", -1, NONE),
    UN(1.0f, 24, "Units\\Catapult\\go.qjx", nullptr, 23, NONE),
    UN(1.0f, 25, "Units\\Catapult\\attack.qjx", nullptr, 23, NONE),
    UN(1.0f, 27, "Units\\Catapult\\reload.qjx", nullptr, 23, NONE),
    UN(1.0f, 26, "Units\\Catapult\\die.qjx", nullptr, 23, NONE),
    UN(0.9f, 18, "Units\\Archer\\stand.qjx", "Units\\Archer\\texture.tga", -1, RED),
    UN(0.9f, 19, "Units\\Archer\\walk.qjx", nullptr, 18, RED),
    UN(0.9f, 21, "Units\\Archer\\die.qjx", nullptr, 18, RED),
    UN(0.9f, 20, "Units\\Archer\\attack.qjx", nullptr, 18, RED),
    UN(0.9f, 22, "Units\\Archer\\corpse.qjx", "Units\\Archer\\corpse.tga", -1, RED),
    UN(1.0f, 34, "Units\\LightCavalry\\stand.qjx", "Units\\LightCavalry\\texture.tga", -1, RED),
    UN(1.0f, 35, "Units\\LightCavalry\\walk.qjx", nullptr, 34, RED),
    UN(1.0f, 36, "Units\\LightCavalry\\attack.qjx", nullptr, 34, RED),
    UN(1.0f, 37, "Units\\LightCavalry\\die.qjx", nullptr, 34, RED),
    UN(1.0f, 38, "Units\\LightCavalry\\corpse.qjx", "Units\\LightCavalry\\corpse.tga", -1, RED),
    UN(1.0f, 44, "Units\\TransportShip\\sail.qjx", "Units\\TransportShip\\texture.tga", -1, RED),
    UN(1.0f, 45, "Units\\TransportShip\\sink.qjx", nullptr, 44, RED),
    UN(0.8f, 28, "Units\\Priest\\stand.qjx", "Units\\Priest\\texture.tga", -1, NONE),
    UN(0.8f, 29, "Units\\Priest\\walk.qjx", nullptr, 28, NONE),
    UN(0.8f, 30, "Units\\Priest\\spell.qjx", nullptr, 28, NONE),
    UN(0.8f, 31, "Units\\Priest\\attack.qjx", nullptr, 28, NONE),
    UN(0.8f, 32, "Units\\Priest\\die.qjx", nullptr, 28, NONE),
    UN(0.8f, 33, "Units\\Priest\\corpse.qjx", "Units\\Priest\\corpse.tga", -1, RED),
    UN(0.9f, 46, "Units\\Crossbowman\\stand.qjx", "Units\\Crossbowman\\texture.tga", -1, RED),
    UN(0.9f, 47, "Units\\Crossbowman\\walk.qjx", nullptr, 46, RED),
    UN(0.9f, 48, "Units\\Crossbowman\\attack.qjx", nullptr, 46, RED),
    UN(0.9f, 49, "Units\\Crossbowman\\die.qjx", nullptr, 46, RED),
    UN(0.9f, 50, "Units\\Crossbowman\\corpse.qjx", "Units\\Crossbowman\\corpse.tga", -1, RED),
    UN(0.9f, 51, "Units\\Knight\\stand.qjx", "Units\\Knight\\texture.tga", -1, RED),
    UN(0.9f, 52, "Units\\Knight\\walk.qjx", nullptr, 51, RED),
    UN(0.9f, 53, "Units\\Knight\\attack.qjx", nullptr, 51, RED),
    UN(0.9f, 54, "Units\\Knight\\die.qjx", nullptr, 51, RED),
    UN(0.9f, 55, "Units\\Knight\\corpse.qjx", "Units\\Knight\\corpse.tga", -1, RED),
    UN(1.0f, 56, "Units\\WarGalley\\sail.qjx", "Units\\WarGalley\\texture.tga", -1, RED),
    UN(1.0f, 57, "Units\\WarGalley\\sink.qjx", nullptr, 56, RED),
    UN(0.8f, 58, "Units\\DemolishMan\\stand.qjx", "Units\\DemolishMan\\texture.tga", -1, NONE),
    UN(0.8f, 59, "Units\\DemolishMan\\walk.qjx", nullptr, 58, NONE),
    UN(0.8f, 60, "Units\\DemolishMan\\attack.qjx", nullptr, 58, NONE),
    UN(1.0f, 39, "Units\\HeavyCavalry\\stand.qjx", "Units\\HeavyCavalry\\texture.tga", -1, RED),
    UN(1.0f, 40, "Units\\HeavyCavalry\\walk.qjx", nullptr, 39, RED),
    UN(1.0f, 41, "Units\\HeavyCavalry\\attack.qjx", nullptr, 39, RED),
    UN(1.0f, 42, "Units\\HeavyCavalry\\die.qjx", nullptr, 39, RED),
    UN(1.0f, 43, "Units\\HeavyCavalry\\corpse.qjx", "Units\\HeavyCavalry\\corpse.tga", -1, RED),
    UN(1.0f, 61, "UniqueUnits\\King\\stand.qjx", "UniqueUnits\\King\\texture.tga", -1, RED),
    UN(1.0f, 62, "UniqueUnits\\King\\walk.qjx", nullptr, 61, RED),
    UN(1.0f, 63, "UniqueUnits\\King\\die.qjx", nullptr, 61, RED),
    UN(1.0f, 64, "UniqueUnits\\King\\corpse.qjx", "UniqueUnits\\King\\corpse.tga", -1, RED),
    UN(1.0f, 69, "Units\\Settler\\stand.qjx", "Units\\Settler\\texture.tga", -1, RED),
    UN(1.0f, 70, "Units\\Settler\\walk.qjx", nullptr, 69, RED),
    UN(1.0f, 71, "Units\\Settler\\die.qjx", nullptr, 69, RED),
    UN(1.0f, 96, "UniqueUnits\\Giant\\stand.qjx", "UniqueUnits\\Giant\\texture.tga", -1, RED),
    UN(1.0f, 97, "UniqueUnits\\Giant\\walk.qjx", nullptr, 96, RED),
    UN(1.0f, 98, "UniqueUnits\\Giant\\attack.qjx", nullptr, 96, RED),
    UN(1.0f, 99, "UniqueUnits\\Giant\\die.qjx", nullptr, 96, RED),
    UN(1.0f, 100, "UniqueUnits\\Giant\\corpse.qjx", "UniqueUnits\\Giant\\corpse.tga", -1, RED),
    UN(1.0f, 101, "UniqueUnits\\Demon\\stand.qjx", "UniqueUnits\\Demon\\texture.tga", -1, RED),
    UN(1.0f, 102, "UniqueUnits\\Demon\\attack.qjx", nullptr, 101, RED),
    UN(1.0f, 103, "UniqueUnits\\Demon\\spell.qjx", nullptr, 101, RED),
    UN(1.0f, 104, "UniqueUnits\\Undead\\stand.qjx", "UniqueUnits\\Undead\\texture.tga", -1, RED),
    UN(1.0f, 105, "UniqueUnits\\Undead\\walk.qjx", nullptr, 104, RED),
    UN(1.0f, 106, "UniqueUnits\\Undead\\attack.qjx", nullptr, 104, RED),
    UN(1.0f, 107, "UniqueUnits\\Undead\\die.qjx", nullptr, 104, RED),
    IM(45, "Objects\\Units\\Settler\\icon.tga", KEEP, KEEP, 0),
    IM(18, "Objects\\UniqueUnits\\Tezko\\bubble1.tga", 255, RED, 0),
    IM(19, "Objects\\UniqueUnits\\Tezko\\bubble2.tga", 255, RED, 0),
    IM(20, "Objects\\UniqueUnits\\Tezko\\bubble3.tga", 255, RED, 0),
    UN(1.0f, 82, "UniqueUnits\\Hero-Cavalry\\stand.qjx", "UniqueUnits\\Hero-Cavalry\\texture.tga", -1, RED),
    UN(1.0f, 83, "UniqueUnits\\Hero-Cavalry\\walk.qjx", nullptr, 82, RED),
    UN(1.0f, 84, "UniqueUnits\\Hero-Cavalry\\attack.qjx", nullptr, 82, RED),
    UN(1.0f, 85, "UniqueUnits\\Hero-Cavalry\\die.qjx", nullptr, 82, RED),
    UN(1.0f, 86, "UniqueUnits\\Hero-Cavalry\\corpse.qjx", "UniqueUnits\\Hero-Cavalry\\corpse.tga", -1, RED),
    UN(1.0f, 87, "UniqueUnits\\Tezko\\stand.qjx", "UniqueUnits\\Tezko\\texture.tga", -1, RED),
    UN(1.0f, 88, "UniqueUnits\\Tezko\\walk.qjx", nullptr, 87, RED),
    UN(1.0f, 89, "UniqueUnits\\Tezko\\attack.qjx", nullptr, 87, RED),
    UN(1.0f, 90, "UniqueUnits\\Brutok\\stand.qjx", "UniqueUnits\\Brutok\\texture.tga", -1, RED),
    UN(1.0f, 91, "UniqueUnits\\Brutok\\walk.qjx", nullptr, 90, RED),
    UN(1.0f, 92, "UniqueUnits\\Brutok\\attack.qjx", nullptr, 90, RED),
    UN(1.0f, 93, "UniqueUnits\\Varlock\\stand.qjx", "UniqueUnits\\Varlock\\texture.tga", -1, RED),
    UN(1.0f, 94, "UniqueUnits\\Varlock\\walk.qjx", nullptr, 93, RED),
    UN(1.0f, 95, "UniqueUnits\\Varlock\\attack.qjx", nullptr, 93, RED),
    IM(21, "Objects\\UniqueUnits\\Tezko\\bubble4.tga", 255, RED, 0),
    IM(22, "Objects\\UniqueUnits\\Tezko\\bubble5.tga", 255, RED, 0),
    IM(23, "Objects\\UniqueUnits\\Tezko\\bubble6.tga", 255, RED, 0),
    // Buildings.
    BS(130, "Buildings\\House\\build0.qjx", "Buildings\\House\\finished.tga", -1, NONE, 3, 2, PLAYER),
    BS(131, "Buildings\\House\\build25.qjx", "Buildings\\House\\build25.tga", -1, NONE, 3, 2, PLAYER),
    BS(132, "Buildings\\House\\build50.qjx", nullptr, 130, NONE, 3, 2, PLAYER),
    BS(133, "Buildings\\House\\build75.qjx", nullptr, 130, NONE, 3, 2, PLAYER),
    BS(129, "Buildings\\House\\finished.qjx", nullptr, 130, NONE, 3, 2, PLAYER),
    MD(134, "Buildings\\!Winter!\\house.qjx", "Buildings\\!Winter!\\texture.tga", -1, RED, 255, MIP),
    BS(109, "Buildings\\Castle\\build0.qjx", "Buildings\\Castle\\finished.tga", -1, NONE, 7, 7, PLAYER),
    BS(110, "Buildings\\Castle\\build25.qjx", nullptr, 109, NONE, 7, 7, PLAYER),
    BS(111, "Buildings\\Castle\\build50.qjx", nullptr, 109, NONE, 7, 7, PLAYER),
    BS(112, "Buildings\\Castle\\build75.qjx", nullptr, 109, NONE, 7, 7, PLAYER),
    BS(108, "Buildings\\Castle\\finished.qjx", nullptr, 109, NONE, 7, 7, PLAYER),
    MD(113, "Buildings\\!Winter!\\castle.qjx", nullptr, 134, RED, 255, MIP),
    BS(144, "Buildings\\Storage\\build0.qjx", "Buildings\\Storage\\finished.tga", -1, RED, 2, 2, PLAYER),
    BS(145, "Buildings\\Storage\\build25.qjx", nullptr, 144, RED, 2, 2, PLAYER),
    BS(146, "Buildings\\Storage\\build50.qjx", nullptr, 144, RED, 2, 2, PLAYER),
    BS(147, "Buildings\\Storage\\build75.qjx", nullptr, 144, RED, 2, 2, PLAYER),
    BS(143, "Buildings\\Storage\\finished.qjx", nullptr, 144, RED, 2, 2, PLAYER),
    MD(148, "Buildings\\!Winter!\\storage.qjx", nullptr, 134, RED, 255, MIP),
    BS(158, "Buildings\\Monastery\\build0.qjx", "Buildings\\Monastery\\build75.tga", -1, RED, 4, 5, PLAYER),
    BS(159, "Buildings\\Monastery\\build25.qjx", nullptr, 158, RED, 4, 5, PLAYER),
    BS(160, "Buildings\\Monastery\\build50.qjx", nullptr, 158, RED, 4, 5, PLAYER),
    BS(161, "Buildings\\Monastery\\build75.qjx", nullptr, 158, RED, 4, 5, PLAYER),
    BS(157, "Buildings\\Monastery\\finished.qjx", "Buildings\\Monastery\\finished.tga", -1, NONE, 4, 5, PLAYER),
    MD(162, "Buildings\\!Winter!\\monastery.qjx", nullptr, 134, RED, 255, MIP),
    BS(116, "Buildings\\Barracks\\build0.qjx", "Buildings\\Barracks\\finished.tga", -1, RED, 5, 6, PLAYER),
    BS(117, "Buildings\\Barracks\\build25.qjx", nullptr, 116, RED, 5, 6, PLAYER),
    BS(118, "Buildings\\Barracks\\build50.qjx", nullptr, 116, RED, 5, 6, PLAYER),
    BS(119, "Buildings\\Barracks\\build75.qjx", nullptr, 116, RED, 5, 6, PLAYER),
    BS(115, "Buildings\\Barracks\\finished.qjx", nullptr, 116, RED, 5, 6, PLAYER),
    MD(120, "Buildings\\!Winter!\\barracks.qjx", nullptr, 134, RED, 255, MIP),
    BS(137, "Buildings\\Tower\\build0.qjx", "Buildings\\Tower\\finished.tga", -1, RED, 2, 2, PLAYER),
    BS(138, "Buildings\\Tower\\build25.qjx", nullptr, 137, RED, 2, 2, PLAYER),
    BS(139, "Buildings\\Tower\\build50.qjx", nullptr, 137, RED, 2, 2, PLAYER),
    BS(140, "Buildings\\Tower\\build75.qjx", nullptr, 137, RED, 2, 2, PLAYER),
    BS(136, "Buildings\\Tower\\finished.qjx", nullptr, 137, RED, 2, 2, PLAYER),
    MD(141, "Buildings\\!Winter!\\tower.qjx", nullptr, 134, RED, 255, MIP),
    BS(151, "Buildings\\Blacksmith\\build0.qjx", "Buildings\\Blacksmith\\build50.tga", -1, RED, 4, 4, PLAYER),
    BS(152, "Buildings\\Blacksmith\\build25.qjx", nullptr, 151, RED, 4, 4, PLAYER),
    BS(153, "Buildings\\Blacksmith\\build50.qjx", nullptr, 151, RED, 4, 4, PLAYER),
    BS(154, "Buildings\\Blacksmith\\build75.qjx", "Buildings\\Blacksmith\\finished.tga", -1, RED, 4, 4, PLAYER),
    BS(150, "Buildings\\Blacksmith\\finished.qjx", nullptr, 154, RED, 4, 4, PLAYER),
    MD(155, "Buildings\\!Winter!\\blacksmith.qjx", nullptr, 134, RED, 255, MIP),
    // The docks, in the steps the table keeps free for them.
    BS(204, "Buildings\\Docks\\build0.qjx", "Buildings\\Docks\\finished.tga", -1, RED, 6, 6, PLAYER),
    BS(205, "Buildings\\Docks\\build25.qjx", nullptr, 204, RED, 6, 6, PLAYER),
    BS(206, "Buildings\\Docks\\build50.qjx", nullptr, 204, RED, 6, 6, PLAYER),
    BS(207, "Buildings\\Docks\\build75.qjx", nullptr, 204, RED, 6, 6, PLAYER),
    BS(203, "Buildings\\Docks\\finished.qjx", nullptr, 204, RED, 6, 6, PLAYER),
    MD(208, "Buildings\\!Winter!\\docks.qjx", nullptr, 134, RED, 255, MIP),
    BS(201, "Buildings\\Trap\\finished.qjx", "Buildings\\Trap\\finished.tga", -1, RED, 1, 1, PLAYER),
    BS(202, "Buildings\\Trap\\attack.qjx", nullptr, 201, RED, 1, 1, PLAYER),
    BS(165, "Buildings\\Keep\\build0.qjx", "Buildings\\Keep\\finished.tga", -1, NONE, 4, 4, PLAYER),
    BS(166, "Buildings\\Keep\\build25.qjx", nullptr, 165, NONE, 4, 4, PLAYER),
    BS(167, "Buildings\\Keep\\build50.qjx", nullptr, 165, NONE, 4, 4, PLAYER),
    BS(168, "Buildings\\Keep\\build75.qjx", nullptr, 165, NONE, 4, 4, PLAYER),
    BS(164, "Buildings\\Keep\\finished.qjx", nullptr, 165, NONE, 4, 4, PLAYER),
    BS(171, "Buildings\\Keep\\upgrade.qjx", nullptr, 165, NONE, 4, 4, PLAYER),
    MD(169, "Buildings\\!Winter!\\keep.qjx", nullptr, 134, RED, 255, MIP),
    BS(173, "Buildings\\Stronghold\\build0.qjx", "Buildings\\Stronghold\\finished.tga", -1, NONE, 4, 4, PLAYER),
    BS(174, "Buildings\\Stronghold\\build25.qjx", nullptr, 173, NONE, 4, 4, PLAYER),
    BS(175, "Buildings\\Stronghold\\build50.qjx", nullptr, 173, NONE, 4, 4, PLAYER),
    BS(176, "Buildings\\Stronghold\\build75.qjx", nullptr, 173, NONE, 4, 4, PLAYER),
    BS(172, "Buildings\\Stronghold\\finished.qjx", nullptr, 173, NONE, 4, 4, PLAYER),
    MD(177, "Buildings\\!Winter!\\stronghold.qjx", nullptr, 134, RED, 255, MIP),
    BS(123, "Buildings\\Alchemy\\build0.qjx", "Buildings\\Alchemy\\finished.tga", -1, RED, 5, 5, PLAYER),
    BS(124, "Buildings\\Alchemy\\build25.qjx", nullptr, 123, RED, 5, 5, PLAYER),
    BS(125, "Buildings\\Alchemy\\build50.qjx", nullptr, 123, RED, 5, 5, PLAYER),
    BS(126, "Buildings\\Alchemy\\build75.qjx", nullptr, 123, RED, 5, 5, PLAYER),
    BS(122, "Buildings\\Alchemy\\finished.qjx", nullptr, 123, RED, 5, 5, PLAYER),
    MD(127, "Buildings\\!Winter!\\alchemy.qjx", nullptr, 134, RED, 255, MIP),
    // The dark altar, likewise.
    BS(180, "Buildings\\DarkAltar\\build0.qjx", "Buildings\\DarkAltar\\finished.tga", -1, RED, 4, 5, PLAYER),
    BS(181, "Buildings\\DarkAltar\\build25.qjx", nullptr, 180, RED, 4, 5, PLAYER),
    BS(182, "Buildings\\DarkAltar\\build50.qjx", nullptr, 180, RED, 4, 5, PLAYER),
    BS(183, "Buildings\\DarkAltar\\build75.qjx", nullptr, 180, RED, 4, 5, PLAYER),
    BS(179, "Buildings\\DarkAltar\\finished.qjx", nullptr, 180, RED, 4, 5, PLAYER),
    MD(184, "Buildings\\!Winter!\\darkaltar.qjx", nullptr, 134, RED, 255, MIP),
    BS(197, "Buildings\\Wall\\Corner\\build0.qjx", "Buildings\\Wall\\finished.tga", -1, NONE, 1, 1, PLAYER),
    BS(196, "Buildings\\Wall\\Corner\\finished.qjx", nullptr, 197, NONE, 1, 1, PLAYER),
    BS(200, "Buildings\\Wall\\Corner\\rumble1.qjx", nullptr, 197, NONE, 1, 1, PLAYER),
    MD(198, "Buildings\\!Winter!\\wall_corner.qjx", nullptr, 134, RED, 255, MIP),
    BS(187, "Buildings\\Wall\\Horizontal\\build0.qjx", nullptr, 197, NONE, 1, 1, PLAYER),
    BS(186, "Buildings\\Wall\\Horizontal\\finished.qjx", nullptr, 197, NONE, 1, 1, PLAYER),
    BS(190, "Buildings\\Wall\\Horizontal\\rumble1.qjx", nullptr, 197, NONE, 1, 1, PLAYER),
    MD(188, "Buildings\\!Winter!\\wall_horizontal.qjx", nullptr, 134, RED, 255, MIP),
    BS(192, "Buildings\\Wall\\Vertical\\build0.qjx", nullptr, 197, NONE, 1, 1, PLAYER),
    BS(191, "Buildings\\Wall\\Vertical\\finished.qjx", nullptr, 197, NONE, 1, 1, PLAYER),
    BS(195, "Buildings\\Wall\\Vertical\\rumble1.qjx", nullptr, 197, NONE, 1, 1, PLAYER),
    MD(193, "Buildings\\!Winter!\\wall_vertical.qjx", nullptr, 134, RED, 255, MIP),
    // Flag, rally point, propeller, trees, mines.
    BS(233, "Misc\\flag.qjx", "Misc\\flag.tga", -1, NONE, 1, 1, PLAYER),
    UN(1.0f, 234, "Misc\\rallypoint.qjx", "Misc\\rallypoint.tga", -1, RED),
    MD(235, "Buildings\\Alchemy\\propeller.qjx", "Buildings\\Alchemy\\finished.tga", -1, NONE, 255, MIP),
    MD(210, "Tree\\pine1.qjx", "Objects\\Tree\\pine1-1.tga;Objects\\Tree\\pine1-2.tga;Objects\\Tree\\pine1-3.tga;Objects\\Tree\\pine1-4.tga", -1, RED, 255, MIP),
    MD(211, "Tree\\pine1-fall.qjx", nullptr, 210, RED, 255, MIP),
    MD(212, "Tree\\pine2.qjx", "Objects\\Tree\\pine2-1.tga;Objects\\Tree\\pine2-2.tga;Objects\\Tree\\pine2-3.tga;Objects\\Tree\\pine2-4.tga", -1, RED, 255, MIP),
    MD(213, "Tree\\pine2-fall.qjx", nullptr, 212, RED, 255, MIP),
    MD(214, "Tree\\oak1.qjx", "Objects\\Tree\\oak1-1.tga;Objects\\Tree\\oak1-2.tga;Objects\\Tree\\oak1-3.tga;Objects\\Tree\\oak1-4.tga", -1, RED, 255, 0),
    MD(215, "Tree\\oak1-fall.qjx", nullptr, 214, RED, 255, 0),
    MD(216, "Tree\\oak2.qjx", "Objects\\Tree\\oak2-1.tga;Objects\\Tree\\oak2-1.tga;Objects\\Tree\\oak2-1.tga;Objects\\Tree\\oak2-1.tga", -1, RED, 255, 0),
    MD(217, "Tree\\oak2-fall.qjx", nullptr, 216, RED, 255, 0),
    MD(218, "Tree\\palm1.qjx", "Objects\\Tree\\palm1-1.tga;Objects\\Tree\\palm1-2.tga;Objects\\Tree\\palm1-3.tga;Objects\\Tree\\palm1-4.tga", -1, RED, 255, 0),
    MD(219, "Tree\\palm1-fall.qjx", nullptr, 218, RED, 255, 0),
    MD(220, "Tree\\dead1.qjx", "Objects\\Tree\\dead1-1.tga;Objects\\Tree\\dead1-1.tga;Objects\\Tree\\dead1-1.tga;Objects\\Tree\\dead1-1.tga", -1, RED, 255, 0),
    MD(221, "Tree\\dead1-fall.qjx", nullptr, 220, RED, 255, 0),
    MD(222, "Tree\\plane1.qjx", "Objects\\Tree\\plane1-1.tga;Objects\\Tree\\plane1-2.tga;Objects\\Tree\\plane1-3.tga;Objects\\Tree\\plane1-4.tga", -1, RED, 255, 0),
    MD(223, "Tree\\plane1-fall.qjx", nullptr, 222, RED, 255, 0),
    MD(224, "Tree\\swamp1.qjx", "Objects\\Tree\\swamp1-1.tga;Objects\\Tree\\swamp1-2.tga;Objects\\Tree\\swamp1-3.tga;Objects\\Tree\\swamp1-4.tga", -1, RED, 255, 0),
    MD(225, "Tree\\swamp1-fall.qjx", nullptr, 224, RED, 255, 0),
    BS(226, "StoneMine\\stone-100.qjx", "StoneMine\\texture.tga", -1, NONE, 1, 1, 0),
    BS(227, "StoneMine\\stone-75.qjx", nullptr, 226, NONE, 1, 1, 0),
    BS(228, "StoneMine\\stone-50.qjx", nullptr, 226, NONE, 1, 1, 0),
    BS(229, "StoneMine\\stone-25.qjx", nullptr, 226, NONE, 1, 1, 0),
    BS(230, "GoldMine\\goldmine.qjx", "GoldMine\\texture.tga", -1, RED, 4, 5, 0),
    BS(231, "GoldMine\\goldmine-closed.qjx", nullptr, 230, RED, 4, 5, 0),
    MD(232, "Buildings\\!Winter!\\goldmine.qjx", nullptr, 134, RED, 255, MIP),
    // Interface images.
    IM(27, "Objects\\Units\\Worker\\icon.tga", KEEP, KEEP, 0),
    IM(28, "Objects\\Units\\Warrior\\icon.tga", KEEP, KEEP, 0),
    IM(31, "Objects\\Units\\Catapult\\icon.tga", KEEP, KEEP, 0),
    IM(29, "Objects\\Units\\Archer\\icon.tga", KEEP, KEEP, 0),
    IM(30, "Objects\\Units\\TowerArcher\\icon.tga", KEEP, KEEP, 0),
    IM(33, "Objects\\Units\\LightCavalry\\icon.tga", KEEP, KEEP, 0),
    IM(34, "Objects\\Units\\TransportShip\\icon.tga", KEEP, KEEP, 0),
    IM(32, "Objects\\Units\\Priest\\icon.tga", KEEP, KEEP, 0),
    IM(35, "Objects\\Units\\Crossbowman\\icon.tga", KEEP, KEEP, 0),
    IM(36, "Objects\\Units\\Knight\\icon.tga", KEEP, KEEP, 0),
    IM(37, "Objects\\Units\\WarGalley\\icon.tga", KEEP, KEEP, 0),
    IM(38, "Objects\\Units\\DemolishMan\\icon.tga", KEEP, KEEP, 0),
    IM(39, "Objects\\Units\\HeavyCavalry\\icon.tga", KEEP, KEEP, 0),
    IM(40, "Objects\\UniqueUnits\\Tezko\\icon.tga", KEEP, KEEP, 0),
    IM(41, "Objects\\UniqueUnits\\Brutok\\icon.tga", KEEP, KEEP, 0),
    IM(42, "Objects\\UniqueUnits\\Varlock\\icon.tga", KEEP, KEEP, 0),
    IM(43, "Objects\\UniqueUnits\\King\\icon.tga", KEEP, KEEP, 0),
    IM(48, "Objects\\UniqueUnits\\Hero-Cavalry\\icon.tga", KEEP, KEEP, 0),
    IM(49, "Objects\\UniqueUnits\\Giant\\icon.tga", KEEP, KEEP, 0),
    IM(50, "Objects\\UniqueUnits\\Demon\\icon.tga", KEEP, KEEP, 0),
    IM(51, "Objects\\UniqueUnits\\Undead\\icon.tga", KEEP, KEEP, 0),
    IM(52, "Objects\\Buildings\\Castle\\icon.tga", KEEP, KEEP, 0),
    IM(57, "Objects\\Buildings\\Storage\\icon.tga", KEEP, KEEP, 0),
    IM(53, "Objects\\Buildings\\House\\icon.tga", KEEP, KEEP, 0),
    IM(59, "Objects\\Buildings\\Monastery\\icon.tga", KEEP, KEEP, 0),
    IM(54, "Objects\\Buildings\\Barracks\\icon.tga", KEEP, KEEP, 0),
    IM(62, "Objects\\Buildings\\Wall\\icon.tga", KEEP, KEEP, 0),
    IM(56, "Objects\\Buildings\\Tower\\icon.tga", KEEP, KEEP, 0),
    IM(58, "Objects\\Buildings\\Blacksmith\\icon.tga", KEEP, KEEP, 0),
    IM(63, "Objects\\Buildings\\Trap\\icon.tga", KEEP, KEEP, 0),
    IM(64, "Objects\\Buildings\\Docks\\icon.tga", KEEP, KEEP, 0),
    IM(60, "Objects\\Buildings\\Keep\\icon.tga", KEEP, KEEP, 0),
    IM(61, "Objects\\Buildings\\Stronghold\\icon.tga", KEEP, KEEP, 0),
    IM(55, "Objects\\Buildings\\Alchemy\\icon.tga", KEEP, KEEP, 0),
    IM(65, "Objects\\Buildings\\DarkAltar\\icon.tga", KEEP, KEEP, 0),
    IM(66, "Objects\\Tree\\pine1-icon.tga", KEEP, KEEP, 0),
    IM(67, "Objects\\Tree\\pine2-icon.tga", KEEP, KEEP, 0),
    IM(68, "Objects\\Tree\\oak1-icon.tga", KEEP, KEEP, 0),
    IM(69, "Objects\\Tree\\oak2-icon.tga", KEEP, KEEP, 0),
    IM(70, "Objects\\Tree\\palm1-icon.tga", KEEP, KEEP, 0),
    IM(71, "Objects\\Tree\\dead1-icon.tga", KEEP, KEEP, 0),
    IM(72, "Objects\\Tree\\plane1-icon.tga", KEEP, KEEP, 0),
    IM(73, "Objects\\Tree\\swamp1-icon.tga", KEEP, KEEP, 0),
    IM(75, "Objects\\StoneMine\\icon.tga", KEEP, KEEP, 0),
    IM(74, "Objects\\GoldMine\\icon.tga", KEEP, KEEP, 0),
    IM(87, "InGame\\resicon_wood.tga", 255, RED, 0),
    IM(88, "InGame\\resicon_stone.tga", 255, RED, 0),
    IM(89, "InGame\\resicon_gold.tga", 255, RED, 0),
    IM(90, "InGame\\resicon_house.tga", 255, RED, 0),
    IM(91, "InGame\\resicon_wood_small.tga", 255, RED, 0),
    IM(92, "InGame\\resicon_stone_small.tga", 255, RED, 0),
    IM(93, "InGame\\resicon_gold_small.tga", 255, RED, 0),
    IM(76, "InGame\\armyicon_hp.tga", 255, RED, 0),
    IM(77, "InGame\\armyicon_attack.tga", 255, RED, 0),
    IM(78, "InGame\\armyicon_range.tga", 255, RED, 0),
    IM(79, "InGame\\armyicon_defense.tga", 255, RED, 0),
    IM(109, "InGame\\stance_agressive.tga", KEEP, KEEP, 0),
    IM(110, "InGame\\stance_defensive.tga", KEEP, KEEP, 0),
    IM(111, "InGame\\stance_standground.tga", KEEP, KEEP, 0),
    IM(94, "InGame\\CommandIcons\\cancel.tga", KEEP, KEEP, 0),
    IM(95, "InGame\\CommandIcons\\build.tga", KEEP, KEEP, 0),
    IM(96, "InGame\\CommandIcons\\build-advanced.tga", KEEP, KEEP, 0),
    IM(97, "InGame\\CommandIcons\\repair.tga", KEEP, KEEP, 0),
    IM(98, "InGame\\CommandIcons\\harvest.tga", KEEP, KEEP, 0),
    IM(99, "InGame\\CommandIcons\\attack.tga", KEEP, KEEP, 0),
    IM(102, "InGame\\CommandIcons\\attack-ground.tga", KEEP, KEEP, 0),
    IM(103, "InGame\\CommandIcons\\attack-priest.tga", KEEP, KEEP, 0),
    IM(100, "InGame\\CommandIcons\\patrol.tga", KEEP, KEEP, 0),
    IM(101, "InGame\\CommandIcons\\defend.tga", KEEP, KEEP, 0),
    IM(104, "InGame\\CommandIcons\\ungarrison-ship.tga", KEEP, KEEP, 0),
    IM(106, "InGame\\CommandIcons\\rallypoint.tga", KEEP, KEEP, 0),
    IM(107, "InGame\\CommandIcons\\heal.tga", KEEP, KEEP, 0),
    IM(108, "InGame\\CommandIcons\\stop.tga", KEEP, KEEP, 0),
    IM(105, "InGame\\CommandIcons\\garrison-building.tga", KEEP, KEEP, 0),
    IM(0, "InGame\\buildprogressframe.tga", 255, RED, 0),
    IM(1, "InGame\\buildprogressstripe1.tga", KEEP, KEEP, 0),
    IM(5, "InGame\\CommandIcons\\icon-hoover.tga", -1, NONE, 0),
    IM(6, "InGame\\CommandIcons\\icon-marker.tga", -1, NONE, 0),
    IM(9, "InGame\\CommandIcons\\minimap-hoover.tga", -1, RED, 0),
    IM(7, "InGame\\CommandIcons\\minimap-bright.tga", 255, RED, 0),
    IM(8, "InGame\\CommandIcons\\minimap-dark.tga", 255, RED, 0),
    IM(10, "InGame\\CommandIcons\\minimap-all.tga", 255, RED, 0),
    IM(11, "InGame\\CommandIcons\\minimap-onlyunits.tga", 255, RED, 0),
    IM(12, "InGame\\CommandIcons\\unitcommand-show.tga", 255, RED, 0),
    IM(13, "InGame\\CommandIcons\\unitcommand-hide.tga", 255, RED, 0),
    IM(14, "InGame\\CommandIcons\\minimap-onlyfow-on.tga", 255, RED, 0),
    IM(15, "InGame\\CommandIcons\\minimap-onlyfow-off.tga", 255, RED, 0),
    IM(16, "InGame\\CommandIcons\\game-menu.tga", 255, RED, 0),
    IM(17, "InGame\\CommandIcons\\game-menu-hoover.tga", 255, RED, 0),
    IM(2, "InGame\\life-stripe1-green.tga", KEEP, KEEP, 0),
    IM(3, "InGame\\life-stripe1-red.tga", KEEP, KEEP, 0),
    IM(4, "InGame\\life-stripe1-yellow.tga", KEEP, KEEP, 0),
    IM(80, "InGame\\UnitActionIcons\\moveto.tga", 255, RED, NOSTEP),
    IM(81, "InGame\\UnitActionIcons\\harvest.tga", 255, RED, NOSTEP),
    IM(82, "InGame\\UnitActionIcons\\build-repair.tga", 255, RED, NOSTEP),
    IM(83, "InGame\\UnitActionIcons\\patrol.tga", 255, RED, NOSTEP),
    IM(84, "InGame\\UnitActionIcons\\attack.tga", 255, RED, NOSTEP),
    IM(85, "InGame\\UnitActionIcons\\magic.tga", 255, RED, NOSTEP),
    IM(86, "InGame\\UnitActionIcons\\unknown.tga", 255, RED, 0),
    IM(116, "InGame\\TechnologyIcons\\harvest_wood_1.tga", KEEP, KEEP, 0),
    IM(117, "InGame\\TechnologyIcons\\harvest_wood_2.tga", KEEP, KEEP, 0),
    IM(118, "InGame\\TechnologyIcons\\harvest_wood_3.tga", KEEP, KEEP, 0),
    IM(119, "InGame\\TechnologyIcons\\harvest_stone_gold_1.tga", KEEP, KEEP, 0),
    IM(120, "InGame\\TechnologyIcons\\harvest_stone_gold_2.tga", KEEP, KEEP, 0),
    IM(121, "InGame\\TechnologyIcons\\carry_resources_1.tga", KEEP, KEEP, 0),
    IM(122, "InGame\\TechnologyIcons\\carry_resources_2.tga", KEEP, KEEP, 0),
    IM(123, "InGame\\TechnologyIcons\\carry_resources_3.tga", KEEP, KEEP, 0),
    IM(124, "InGame\\TechnologyIcons\\stronghold.tga", KEEP, KEEP, 0),
    IM(125, "InGame\\TechnologyIcons\\build_speed_1.tga", KEEP, KEEP, 0),
    IM(126, "InGame\\TechnologyIcons\\build_speed_2.tga", KEEP, KEEP, 0),
    IM(127, "InGame\\TechnologyIcons\\close_attack_1.tga", KEEP, KEEP, 0),
    IM(128, "InGame\\TechnologyIcons\\close_attack_2.tga", KEEP, KEEP, 0),
    IM(129, "InGame\\TechnologyIcons\\close_attack_3.tga", KEEP, KEEP, 0),
    IM(130, "InGame\\TechnologyIcons\\close_defense_1.tga", KEEP, KEEP, 0),
    IM(131, "InGame\\TechnologyIcons\\close_defense_2.tga", KEEP, KEEP, 0),
    IM(132, "InGame\\TechnologyIcons\\close_defense_3.tga", KEEP, KEEP, 0),
    IM(133, "InGame\\TechnologyIcons\\range_defense_1.tga", KEEP, KEEP, 0),
    IM(134, "InGame\\TechnologyIcons\\range_defense_2.tga", KEEP, KEEP, 0),
    IM(135, "InGame\\TechnologyIcons\\range_defense_3.tga", KEEP, KEEP, 0),
    IM(136, "InGame\\TechnologyIcons\\arrow_attack_1.tga", KEEP, KEEP, 0),
    IM(137, "InGame\\TechnologyIcons\\arrow_attack_2.tga", KEEP, KEEP, 0),
    IM(138, "InGame\\TechnologyIcons\\arrow_attack_3.tga", KEEP, KEEP, 0),
    IM(139, "InGame\\TechnologyIcons\\archer_range_1.tga", KEEP, KEEP, 0),
    IM(140, "InGame\\TechnologyIcons\\archer_range_2.tga", KEEP, KEEP, 0),
    IM(141, "InGame\\TechnologyIcons\\archer_range_3.tga", KEEP, KEEP, 0),
    IM(142, "InGame\\TechnologyIcons\\club_attack_1.tga", KEEP, KEEP, 0),
    IM(143, "InGame\\TechnologyIcons\\club_attack_2.tga", KEEP, KEEP, 0),
    IM(144, "InGame\\TechnologyIcons\\club_attack_3.tga", KEEP, KEEP, 0),
    IM(145, "InGame\\TechnologyIcons\\advanced_ironwork.tga", KEEP, KEEP, 0),
    IM(146, "InGame\\TechnologyIcons\\horse_riding.tga", KEEP, KEEP, 0),
    IM(147, "InGame\\TechnologyIcons\\crossbow.tga", KEEP, KEEP, 0),
    IM(155, "InGame\\TechnologyIcons\\machine_defense_1.tga", KEEP, KEEP, 0),
    IM(156, "InGame\\TechnologyIcons\\machine_defense_2.tga", KEEP, KEEP, 0),
    IM(157, "InGame\\TechnologyIcons\\machine_defense_3.tga", KEEP, KEEP, 0),
    IM(158, "InGame\\TechnologyIcons\\catapult_attack_1.tga", KEEP, KEEP, 0),
    IM(159, "InGame\\TechnologyIcons\\catapult_attack_2.tga", KEEP, KEEP, 0),
    IM(161, "InGame\\TechnologyIcons\\catapult_range_1.tga", KEEP, KEEP, 0),
    IM(160, "InGame\\TechnologyIcons\\mercenary_force.tga", KEEP, KEEP, 0),
    IM(162, "InGame\\TechnologyIcons\\building_defense_1.tga", KEEP, KEEP, 0),
    IM(163, "InGame\\TechnologyIcons\\building_defense_2.tga", KEEP, KEEP, 0),
    IM(164, "InGame\\TechnologyIcons\\fortified_wall.tga", KEEP, KEEP, 0),
    IM(169, "InGame\\TechnologyIcons\\advanced_build.tga", KEEP, KEEP, 0),
    IM(172, "InGame\\TechnologyIcons\\ballistics.tga", KEEP, KEEP, 0),
    IM(173, "InGame\\TechnologyIcons\\curved_shoot.tga", KEEP, KEEP, 0),
    IM(170, "InGame\\TechnologyIcons\\pyrotechnics.tga", KEEP, KEEP, 0),
    IM(171, "InGame\\TechnologyIcons\\explosives.tga", KEEP, KEEP, 0),
    IM(174, "InGame\\TechnologyIcons\\flamearrow.tga", KEEP, KEEP, 0),
    IM(175, "InGame\\TechnologyIcons\\hideout.tga", KEEP, KEEP, 0),
    IM(176, "InGame\\TechnologyIcons\\bloodlust.tga", KEEP, KEEP, 0),
    IM(165, "InGame\\TechnologyIcons\\priest_defense_1.tga", KEEP, KEEP, 0),
    IM(166, "InGame\\TechnologyIcons\\priest_attack_1.tga", KEEP, KEEP, 0),
    IM(167, "InGame\\TechnologyIcons\\anger_of_god.tga", KEEP, KEEP, 0),
    IM(168, "InGame\\TechnologyIcons\\magic_firerain.tga", KEEP, KEEP, 0),
    IM(148, "InGame\\TechnologyIcons\\wargalley.tga", KEEP, KEEP, 0),
    IM(149, "InGame\\TechnologyIcons\\ship_speed_1.tga", KEEP, KEEP, 0),
    IM(150, "InGame\\TechnologyIcons\\ship_speed_2.tga", KEEP, KEEP, 0),
    IM(153, "InGame\\TechnologyIcons\\ship_range_1.tga", KEEP, KEEP, 0),
    IM(154, "InGame\\TechnologyIcons\\ship_range_2.tga", KEEP, KEEP, 0),
    IM(151, "InGame\\TechnologyIcons\\ship_attack_1.tga", KEEP, KEEP, 0),
    IM(152, "InGame\\TechnologyIcons\\ship_attack_2.tga", KEEP, KEEP, 0),
    // Decorations.
    MD(236, "Decoration\\mushroom-1.qjx", "Decoration\\mushroom.tga", -1, NONE, 255, MIP),
    MD(237, "Decoration\\mushroom-2.qjx", nullptr, 236, NONE, 255, MIP),
    MD(238, "Decoration\\mushroom-3.qjx", nullptr, 236, NONE, 255, MIP),
    MD(239, "Decoration\\grass-1.qjx", "Decoration\\grass.tga", -1, RED, 160, 0),
    MD(240, "Decoration\\grass-2.qjx", nullptr, 239, RED, 160, 0),
    MD(241, "Decoration\\waterlilly-1.qjx", "Decoration\\waterlilly.tga", -1, RED, 255, MIP|NOSHADE),
    MD(242, "Decoration\\waterlilly-2.qjx", nullptr, 241, RED, 255, MIP|NOSHADE),
    MD(243, "Decoration\\mace-1.qjx", "Decoration\\mace.tga", -1, RED, 255, 0),
    MD(244, "Decoration\\mace-2.qjx", nullptr, 243, RED, 255, 0),
    MD(245, "Decoration\\mace-3.qjx", nullptr, 243, RED, 255, 0),
    MD(246, "Decoration\\wheet-1.qjx", "Decoration\\wheet.tga", -1, RED, 255, NOSHADE),
    MD(247, "Decoration\\wheet-2.qjx", nullptr, 246, RED, 255, NOSHADE),
    MD(248, "Decoration\\wheet-3.qjx", nullptr, 246, RED, 255, NOSHADE),
    MD(249, "Decoration\\flower-1.qjx", "Decoration\\flower.tga", -1, RED, 255, 0),
    MD(250, "Decoration\\flower-2.qjx", nullptr, 249, RED, 255, 0),
    MD(251, "Decoration\\flower-3.qjx", nullptr, 249, RED, 255, 0),
    MD(252, "Decoration\\weed-1.qjx", "Decoration\\weed.tga", -1, RED, 255, 0),
    MD(253, "Decoration\\weed-2.qjx", nullptr, 252, RED, 255, 0),
    MD(255, "Decoration\\weed2-1.qjx", "Decoration\\weed2.tga", -1, RED, 255, NOSHADE),
    MD(256, "Decoration\\weed2-2.qjx", nullptr, 255, RED, 255, NOSHADE),
    MD(257, "Decoration\\weed2-3.qjx", nullptr, 255, RED, 255, NOSHADE),
    MD(258, "Decoration\\weed2-4.qjx", nullptr, 255, RED, 255, NOSHADE),
    MD(254, "Tree\\pine1-chopped.qjx", "Tree\\pine1-1.tga", -1, NONE, 255, MIP),
    MD(259, "Buildings\\!Destroy!\\bdruins-1.qjx", "Buildings\\Decoration\\ruins.tga", -1, NONE, 255, 0),
    MD(260, "Buildings\\!Destroy!\\bdruins-2.qjx", nullptr, 259, NONE, 255, 0),
    MD(261, "Buildings\\!Destroy!\\bdruins-3.qjx", nullptr, 259, NONE, 255, 0),
    MD(262, "Buildings\\!Destroy!\\bdruins-4.qjx", nullptr, 259, NONE, 255, 0),
    MD(263, "Buildings\\!Destroy!\\bdruins-5.qjx", nullptr, 259, NONE, 255, 0),
    MD(264, "Buildings\\!Destroy!\\bdruins-6.qjx", nullptr, 259, NONE, 255, 0),
    MD(265, "Buildings\\!Destroy!\\bdruins-7.qjx", nullptr, 259, NONE, 255, 0),
    BS(266, "Buildings\\Decoration\\mill.qjx", "Buildings\\Decoration\\mill.tga", -1, NONE, 5, 6, 0),
    MD(267, "Buildings\\Decoration\\mill-propeller.qjx", nullptr, 266, NONE, 255, MIP),
    BS(268, "Buildings\\Decoration\\snowman-1.qjx", "Buildings\\Decoration\\snowman.tga", -1, NONE, 1, 1, 0),
    BS(269, "Buildings\\Decoration\\snowman-2.qjx", nullptr, 268, NONE, 1, 1, 0),
    BS(270, "Buildings\\Decoration\\snowman-3.qjx", nullptr, 268, NONE, 1, 1, 0),
    BS(271, "Buildings\\Decoration\\snowman-4.qjx", nullptr, 268, NONE, 1, 1, 0),
    BS(272, "Buildings\\Decoration\\logpile-1.qjx", "Buildings\\Decoration\\logpile.tga", -1, NONE, 3, 1, 0),
    BS(273, "Buildings\\Decoration\\logpile-2.qjx", nullptr, 272, NONE, 3, 2, 0),
    BS(274, "Buildings\\Decoration\\logpile-3.qjx", nullptr, 272, NONE, 2, 3, 0),
    BS(275, "Buildings\\Decoration\\table-1.qjx", "Buildings\\Decoration\\table.tga", -1, NONE, 1, 1, 0),
    BS(276, "Buildings\\Decoration\\table-2.qjx", nullptr, 275, NONE, 1, 1, 0),
    BS(277, "Buildings\\Decoration\\ruins-1.qjx", nullptr, 259, NONE, 5, 6, 0),
    BS(278, "Buildings\\Decoration\\ruins-2.qjx", nullptr, 259, NONE, 5, 4, 0),
    BS(279, "Buildings\\Decoration\\ruins-3.qjx", nullptr, 259, NONE, 3, 2, 0),
    BS(280, "Buildings\\Decoration\\ruins-4.qjx", nullptr, 259, NONE, 5, 3, 0),
    BS(281, "Buildings\\Decoration\\rocks-1.qjx", "Buildings\\Decoration\\rocks.tga", -1, NONE, 1, 1, 0),
    BS(282, "Buildings\\Decoration\\rocks-2.qjx", nullptr, 281, NONE, 1, 1, 0),
    BS(283, "Buildings\\Decoration\\rocks-3.qjx", nullptr, 281, NONE, 1, 1, 0),
    BS(284, "Buildings\\Decoration\\rocks-4.qjx", nullptr, 281, NONE, 1, 1, 0),
    BS(285, "Buildings\\Decoration\\Statues\\warrior.qjx", "Buildings\\Decoration\\Statues\\warrior.tga", -1, NONE, 2, 2, 0),
    BS(286, "Buildings\\Decoration\\Statues\\cavalry.qjx", "Buildings\\Decoration\\Statues\\cavalry.tga", -1, NONE, 2, 2, 0),
    BS(287, "Buildings\\Decoration\\Statues\\knight.qjx", "Buildings\\Decoration\\Statues\\knight.tga", -1, NONE, 2, 5, 0),
    BS(288, "Buildings\\Decoration\\trap-warning-1.qjx", "Buildings\\Decoration\\trap-warning.tga", -1, NONE, 1, 1, 0),
    BS(289, "Buildings\\Decoration\\trap-warning-2.qjx", nullptr, 288, NONE, 1, 1, 0),
    BS(290, "Buildings\\Decoration\\chest-1.qjx", "objects\\Buildings\\Decoration\\chest-1.tga", -1, NONE, 1, 1, 0),
    BS(300, "Buildings\\Decoration\\chest-1-open.qjx", nullptr, 290, NONE, 1, 1, 0),
    BS(291, "Buildings\\Decoration\\torch-1.qjx", "objects\\Buildings\\Decoration\\torch-1.tga", -1, NONE, 1, 1, 0),
    BS(292, "Buildings\\Decoration\\torch-2.qjx", "objects\\Buildings\\Decoration\\torch-2.tga", -1, NONE, 2, 2, 0),
    BS(293, "Buildings\\Decoration\\torch-3.qjx", nullptr, 291, NONE, 1, 1, 0),
    BS(294, "Buildings\\Decoration\\torch-4.qjx", nullptr, 164, NONE, 1, 1, 0),
    BS(295, "Buildings\\Decoration\\torch-5.qjx", nullptr, 292, NONE, 1, 1, 0),
    BS(342, "Buildings\\Decoration\\torch-6-u.qjx", nullptr, 291, NONE, 1, 1, 0),
    BS(343, "Buildings\\Decoration\\torch-6-d.qjx", nullptr, 291, NONE, 1, 1, 0),
    BS(344, "Buildings\\Decoration\\torch-6-l.qjx", nullptr, 291, NONE, 1, 1, 0),
    BS(345, "Buildings\\Decoration\\torch-6-r.qjx", nullptr, 291, NONE, 1, 1, 0),
    BS(296, "Buildings\\Decoration\\Gates\\gate_x_closed.qjx", "Buildings\\Decoration\\Gates\\texture.tga", -1, NONE, 5, 1, 0),
    BS(297, "Buildings\\Decoration\\Gates\\gate_x_open.qjx", nullptr, 296, NONE, 5, 1, 0),
    BS(298, "Buildings\\Decoration\\Gates\\gate_y_closed.qjx", nullptr, 296, NONE, 1, 5, 0),
    BS(299, "Buildings\\Decoration\\Gates\\gate_y_open.qjx", nullptr, 296, NONE, 1, 5, 0),
    BS(301, "Buildings\\Decoration\\cave-entrance-1.qjx", "Buildings\\Decoration\\cave-entrance-1.tga", -1, NONE, 4, 1, 0),
    BS(302, "Buildings\\Decoration\\cave-entrance-2.qjx", nullptr, 301, NONE, 1, 4, 0),
    BS(303, "Buildings\\Decoration\\CaveWall\\wall-1-u.qjx", "Buildings\\Decoration\\CaveWall\\wall-1.tga", -1, NONE, 4, 1, 0),
    BS(304, "Buildings\\Decoration\\CaveWall\\wall-1-d.qjx", nullptr, 303, NONE, 4, 1, 0),
    BS(305, "Buildings\\Decoration\\CaveWall\\wall-1-l.qjx", nullptr, 303, NONE, 1, 4, 0),
    BS(306, "Buildings\\Decoration\\CaveWall\\wall-1-r.qjx", nullptr, 303, NONE, 1, 4, 0),
    BS(307, "Buildings\\Decoration\\CaveWall\\wall-2-u.qjx", nullptr, 303, NONE, 4, 1, 0),
    BS(308, "Buildings\\Decoration\\CaveWall\\wall-2-d.qjx", nullptr, 303, NONE, 4, 1, 0),
    BS(309, "Buildings\\Decoration\\CaveWall\\wall-2-l.qjx", nullptr, 303, NONE, 1, 4, 0),
    BS(310, "Buildings\\Decoration\\CaveWall\\wall-2-r.qjx", nullptr, 303, NONE, 1, 4, 0),
    BS(311, "Buildings\\Decoration\\CaveWall\\wall-1-ul.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(312, "Buildings\\Decoration\\CaveWall\\wall-1-ur.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(313, "Buildings\\Decoration\\CaveWall\\wall-1-dl.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(314, "Buildings\\Decoration\\CaveWall\\wall-1-dr.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(315, "Buildings\\Decoration\\CaveWall\\wall-2-ul.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(316, "Buildings\\Decoration\\CaveWall\\wall-2-ur.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(317, "Buildings\\Decoration\\CaveWall\\wall-2-dl.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(318, "Buildings\\Decoration\\CaveWall\\wall-2-dr.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(319, "Buildings\\Decoration\\CaveWall\\wall-1-u-1.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(320, "Buildings\\Decoration\\CaveWall\\wall-1-d-1.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(321, "Buildings\\Decoration\\CaveWall\\wall-1-l-1.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(322, "Buildings\\Decoration\\CaveWall\\wall-1-r-1.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(323, "Buildings\\Decoration\\CaveWall\\wall-1-u-2.qjx", nullptr, 303, NONE, 2, 1, 0),
    BS(324, "Buildings\\Decoration\\CaveWall\\wall-1-d-2.qjx", nullptr, 303, NONE, 2, 1, 0),
    BS(325, "Buildings\\Decoration\\CaveWall\\wall-1-l-2.qjx", nullptr, 303, NONE, 1, 2, 0),
    BS(326, "Buildings\\Decoration\\CaveWall\\wall-1-r-2.qjx", nullptr, 303, NONE, 1, 2, 0),
    BS(327, "Buildings\\Decoration\\CaveWall\\column-1.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(328, "Buildings\\Decoration\\CaveWall\\column-2.qjx", nullptr, 303, NONE, 2, 2, 0),
    BS(329, "Buildings\\Decoration\\CaveWall\\column-3.qjx", nullptr, 303, NONE, 3, 3, 0),
    BS(330, "Buildings\\Decoration\\CaveWall\\cone-1.qjx", nullptr, 303, NONE, 1, 1, 0),
    BS(331, "Buildings\\Decoration\\CaveWall\\cone-2.qjx", nullptr, 303, NONE, 3, 2, 0),
    BS(332, "Buildings\\Decoration\\grave-1.qjx", nullptr, 259, NONE, 1, 2, 0),
    BS(333, "Buildings\\Decoration\\grave-2.qjx", nullptr, 259, NONE, 1, 1, 0),
    BS(334, "Buildings\\Decoration\\grave-3.qjx", nullptr, 259, NONE, 2, 1, 0),
    BS(335, "Buildings\\Decoration\\grave-4.qjx", nullptr, 259, NONE, 1, 2, 0),
    BS(336, "Buildings\\Decoration\\fountain-1.qjx", "Buildings\\Decoration\\fountain.tga", -1, NONE, 2, 2, 0),
    BS(337, "Buildings\\Decoration\\lever-1.qjx", nullptr, 291, NONE, 1, 1, 0),
    BS(338, "Buildings\\Decoration\\column-1.qjx", "Buildings\\Decoration\\column.tga", -1, NONE, 1, 1, 0),
    BS(339, "Buildings\\Decoration\\column-2.qjx", nullptr, 338, NONE, 2, 2, 0),
    BS(340, "Buildings\\Decoration\\ally-x.qjx", nullptr, 338, NONE, 6, 2, 0),
    BS(341, "Buildings\\Decoration\\ally-y.qjx", nullptr, 338, NONE, 2, 6, 0),
};

// "Objects\" in front unless the path already names its top folder.
std::string ObjectPath(const char* path)
{
    if (strncasecmp(path, "InGame\\", 7) == 0 || strncasecmp(path, "Objects\\", 8) == 0)
        return path;
    return std::string("Objects\\") + path;
}

// Detail halvings for POOR/LOW 0, 1, 2, 3 ... in the order of the setting's values; others unchanged.
int UnitDetailHalvings(int setting, int current)
{
    // Setting 0 gives 3 halvings and setting 3 gives none; settings below 0 or above 3 keep the
    // texture's current detail.
    static const int halvings[4] = {3, 2, 1, 0};
    return setting >= 0 && setting < 4 ? halvings[setting] : current;
}

// Reads a picture into the shared canvas; false when it is missing.
bool ReadCanvas(const char* path, CTGA& canvas)
{
    // Every picture read is logged, including ones that turn out to be missing.
    TheLog.Write(std::string("Loading texture file:").append(path).c_str());
    return canvas.Load(path, false);
}

// Rebuilds a marker picture as pure white whose alpha comes from the low byte of each source
// pixel. When the file is missing, the texture is left as it was.
void LoadMarkerTexture(int slot, const char* path)
{
    CTexture& t = MarkerTextures[slot];
    CTGA canvas;
    if (!ReadCanvas(path, canvas))
        return;
    // The pixels are copied so that the canvas itself stays unchanged.
    std::vector<uint32_t> pixels(canvas.pixels, canvas.pixels + (size_t)canvas.width * canvas.height);
    for (uint32_t& p : pixels)
    {
        uint32_t a = p & 0xFF;
        if (slot == 5)
            a /= 2;
        // The colour bits are all set, so only the alpha carries the picture.
        p = (a << 24) | 0xFFFFFF;
    }
    // The format is set before CreateFromMem, which builds the texture from these fields and the
    // pixels.
    t.code = 12;
    t.alpha = PerPixelAlpha;
    t.colorKey = 0;
    t.playerColor = NoPlayerColor;
    t.singleLevel = 1;
    t.CreateFromMem(canvas.width, canvas.height, pixels.data());
}

void LoadGameTexture(const TResourceRow& row)
{
    const int slot = row.slot;
    // Slots 0, 1 and 5 are built by hand. Slot 5 is also published as ScriptSignTexture, which
    // UnloadGameResources clears before the textures are released.
    if (slot == 0 || slot == 1 || slot == 5)
    {
        LoadMarkerTexture(slot, row.mesh);
        if (slot == 5)
            ScriptSignTexture = &MarkerTextures[5];
        return;
    }
    // The other texture slots are loaded from their file; only slot 2 has its code, alpha, key and
    // player colour set first.
    CTexture& t = MarkerTextures[slot];
    t.singleLevel = 1;
    if (slot == 2)
    {
        t.code = 12;
        t.alpha = -1;
        t.colorKey = NoColorKey;
        t.playerColor = NoPlayerColor;
    }
    t.Load(row.mesh);
}

// Copies texture handles from source for as many slots as both models have. Any texture the model
// loaded itself is released first, and each copied slot is marked with clone.
void CloneTextures(C3DObject& model, const C3DObject& source)
{
    for (int i = 0; i < model.slotCount && i < source.slotCount; ++i)
    {
        model.textures[i].Release();
        model.textures[i].texture = source.textures[i].texture;
        model.textures[i].width = source.textures[i].width;
        model.textures[i].height = source.textures[i].height;
        model.textures[i].clone = 1;
    }
}

void LoadImage(const TResourceRow& row)
{
    C2DImage& image = Images2D[row.slot];
    // A scale of 0 marks a KEEP row; the image's alpha and key are then left unchanged. Any
    // negative alpha is stored as -1.
    if (row.scale != 0.0f) // alpha and key named by the row
    {
        image.alpha = row.alpha < 0 ? -1 : row.alpha;
        image.colorKey = row.colorKey;
    }
    // The file path is passed as written in the table, without ObjectPath.
    image.Load(row.mesh);
}
} // namespace

// A unit's model: 8 textures, one per player colour, from one picture.
void LoadUnitModel(float scale, int slot, const char* mesh, const char* texture, int source, uint32_t colorKey)
{
    // A picture is read only for a row that has its own texture and no source. When the row has a
    // source, the texture argument is ignored.
    C3DObject& model = Objects3D[slot];
    CTGA canvas;
    bool havePicture = false;
    if (source < 0 && texture)
        havePicture = ReadCanvas(ObjectPath(texture).c_str(), canvas);
    std::vector<uint32_t> pixels;
    if (havePicture)
        pixels.assign(canvas.pixels, canvas.pixels + (size_t)canvas.width * canvas.height);
    // The mesh is loaded with eight texture slots, one for each player colour.
    model.Load(ObjectPath(mesh).c_str(), 8);
    if (scale != 1.0f)
        model.Scale(scale);
    // Without eight slots nothing is coloured or shared, but the scaled mesh stays loaded.
    if (!model.textures || model.slotCount < 8)
        return;
    for (int i = 0; i < 8; ++i)
    {
        CTexture& t = model.textures[i];
        t.singleLevel = 1;
        t.alpha = 255;
        t.colorKey = colorKey;
        // Slot i gets PlayerColorTable[i], so the texture index equals the player index.
        t.playerColor = PlayerColorTable[i];
        if (source >= 0)
        {
            const C3DObject& from = Objects3D[source];
            // If the source slot has no textures, the texture gets only the clone flag and no
            // handle.
            if (from.textures && i < from.slotCount)
            {
                t.texture = from.textures[i].texture;
                t.width = from.textures[i].width;
                t.height = from.textures[i].height;
            }
            t.clone = 1;
            continue;
        }
        // With UnitTextureDetail 1 each colour is built with 2 halvings; with 3, at full detail.
        t.detail = UnitDetailHalvings(Config.UnitTextureDetail, t.detail);
        t.code = colorKey != NoColorKey ? 15 : 16;
        // A missing picture leaves the textures configured but never created.
        if (havePicture)
        {
            std::vector<uint32_t> copy = pixels; // each colour from the unchanged picture
            t.CreateFromMem(canvas.width, canvas.height, copy.data());
        }
    }
}

// A plain model: its textures from a ';' list (at most ten) or shared with another slot.
void LoadModel(int slot, const char* mesh, const char* textures, int source, uint32_t colorKey, int alpha, bool mipMaps)
{
    // -1 means full alpha; the grass rows pass 160, which is kept.
    if (alpha == -1)
        alpha = 255;
    C3DObject& model = Objects3D[slot];
    // A model with a source loads its mesh with as many texture slots as the source has, at least
    // one, and borrows all of them.
    if (source >= 0)
    {
        const C3DObject& from = Objects3D[source];
        model.Load(ObjectPath(mesh).c_str(), from.slotCount > 0 ? from.slotCount : 1);
        model.alpha = alpha;
        model.colorKey = colorKey;
        model.playerColor = NoPlayerColor;
        if (model.textures)
            CloneTextures(model, from);
        return;
    }
    // The list is split at ';', and at most ten names are kept. "a;b" gives two names and a
    // trailing ';' adds none, but ";;" gives an empty name. A null list gives no names, so the
    // mesh is loaded with one slot and no texture file is read.
    std::string names[10];
    int count = 0;
    for (const char* p = textures ? textures : ""; *p && count < 10;)
    {
        const char* end = strchr(p, ';');
        const size_t n = end ? (size_t)(end - p) : strlen(p);
        names[count++].assign(p, n);
        p += n;
        if (*p == ';')
            ++p;
    }
    model.Load(ObjectPath(mesh).c_str(), count > 0 ? count : 1);
    model.alpha = alpha;
    model.colorKey = colorKey;
    model.playerColor = NoPlayerColor;
    if (!model.textures)
        return;
    // Slots beyond the mesh's slot count are skipped, as are names beyond the count.
    for (int i = 0; i < count && i < model.slotCount; ++i)
    {
        CTexture& t = model.textures[i];
        // Without MIP each texture keeps a single level; with MIP the texture's own setting is
        // left alone.
        if (!mipMaps)
            t.singleLevel = 1;
        // A repeated name borrows the first slot that loaded it. The oak2 row lists one file four
        // times, so it is read once and slots 1-3 share slot 0.
        int same = -1;
        for (int j = 0; j < i && same < 0; ++j)
            if (names[j] == names[i])
                same = j;
        if (same >= 0)
        {
            t.texture = model.textures[same].texture;
            t.width = model.textures[same].width;
            t.height = model.textures[same].height;
            t.clone = 1;
        }
        else
            model.LoadTexture(i, ObjectPath(names[i].c_str()).c_str());
    }
}

namespace
{
// Texture halvings for BUILDINGTEXTUREDETAIL 0, 1, 2; others unchanged.
int BuildingDetailHalvings(int setting, int current)
{
    // Setting 0 gives 2 halvings, 1 gives 1 and 2 gives none; any other setting keeps the
    // texture's current detail.
    static const int halvings[3] = {2, 1, 0};
    return setting >= 0 && setting < 3 ? halvings[setting] : current;
}

// Borrows texture index from the model in slot source. The clone flag is set even when the source
// has no such texture.
void ShareTexture(CTexture& t, int source, int index)
{
    const C3DObject& from = Objects3D[source];
    if (from.textures && index < from.slotCount)
    {
        t.texture = from.textures[index].texture;
        t.width = from.textures[index].width;
        t.height = from.textures[index].height;
    }
    t.clone = 1;
}

} // namespace

// A building, resource or decoration model with its ten textures: 0-7 the player colours (only 0
// for neutral models), 8 the ground shadow, 9 the red mark of a blocked placement.
void LoadBuildingShadows(int width, int height, int slot, const char* mesh, const char* texture, int source,
                         uint32_t colorKey, bool neutral)
{
    // The picture is read only for rows without a source, as in LoadUnitModel.
    C3DObject& model = Objects3D[slot];
    CTGA canvas;
    bool havePicture = false;
    if (source < 0 && texture)
        havePicture = ReadCanvas(ObjectPath(texture).c_str(), canvas);
    // The mesh path is kept because the shadow builder below reads it again.
    const std::string meshPath = ObjectPath(mesh);
    model.Load(meshPath.c_str(), 10);
    // Without ten slots no colour, mark or shadow is made, but the mesh stays loaded.
    if (!model.textures || model.slotCount < 10)
        return;
    // Each texture either borrows the same index from source or is built from the picture at
    // BuildingTextureDetail. A fresh copy of the canvas is made for every call: up to eight
    // colours plus the mark.
    auto fill = [&](CTexture& t, int index) {
        if (source >= 0)
        {
            ShareTexture(t, source, index);
            return;
        }
        t.detail = BuildingDetailHalvings(Config.BuildingTextureDetail, t.detail);
        t.code = colorKey != NoColorKey ? 15 : 16;
        if (havePicture)
        {
            std::vector<uint32_t> copy(canvas.pixels, canvas.pixels + (size_t)canvas.width * canvas.height);
            t.CreateFromMem(canvas.width, canvas.height, copy.data());
        }
    };
    // Neutral rows (no PLAYER flag) fill only slot 0; slots 1-7 are left as Load made them.
    const int colours = neutral ? 1 : 8;
    model.alpha = 255;
    model.colorKey = colorKey;
    for (int i = 0; i < colours; ++i)
    {
        CTexture& t = model.textures[i];
        t.alpha = 255;
        t.colorKey = colorKey;
        t.playerColor = neutral ? NoPlayerColor : PlayerColorTable[i];
        fill(t, i);
    }
    // The mark comes from the same picture, set to grey with a red tint. Rows with a source borrow
    // the source's slot 9 instead.
    CTexture& mark = model.textures[9];
    mark.alpha = 255;
    mark.colorKey = colorKey;
    mark.playerColor = NoPlayerColor;
    mark.grey = 1;
    mark.tintColor = 0xFF0000;
    fill(mark, 9);

    // The shadow is never borrowed: each row builds one from its own mesh and footprint, even when
    // the row has a source.
    const int size = BuildingShadowSize(width, height);
    CTexture& shadow = model.textures[8];
    shadow.code = 12;
    shadow.alpha = 80;
    shadow.colorKey = 0;
    shadow.playerColor = NoPlayerColor;
    shadow.singleLevel = 1;
    std::vector<uint8_t> bytes;
    GetBuildingShadow(model, meshPath.c_str(), width, height, bytes);
    std::vector<uint32_t> grey(bytes.size());
    // Each shadow byte becomes a grey pixel with equal channels: 0x40 gives 0x404040.
    for (size_t i = 0; i < bytes.size(); ++i)
        grey[i] = bytes[i] * 0x010101u;
    shadow.Create(size, size);
    shadow.SetImageFromMem(size, size, grey.data());
}

// Lists the building rows in table order with their slot, mesh and footprint.
std::vector<TBuildingModelRow> ListBuildingModels()
{
    std::vector<TBuildingModelRow> rows;
    for (const TResourceRow& row : GameResourceRows)
        if (row.kind == R_BUILDING)
            rows.push_back({row.slot, row.mesh, row.width, row.height});
    return rows;
}

// The first image row with this index wins, and its path is returned as written in the table. An
// index without an image row, such as 46, gives null.
const char* GameInterfaceImageFile(int index)
{
    for (const TResourceRow& row : GameResourceRows)
        if (row.kind == R_IMAGE && row.slot == index)
            return row.mesh;
    return nullptr;
}

// Exposes ObjectPath outside this file.
std::string GameObjectPath(const char* path)
{
    return ObjectPath(path);
}

void CCtrlGame::UnloadGameResources()
{
    // A second call, or a call before any load, does nothing.
    if (!ResourcesLoaded)
        return;
    // Cleared first because it points into MarkerTextures, which are released next.
    ScriptSignTexture = nullptr;
    for (int i = 0; i < MarkerTextureCount; ++i)
        MarkerTextures[i].Release();
    for (int i = 0; i < ModelSlotCount; ++i)
        Objects3D[i].Release();
    for (int i = 0; i < InterfaceImageCount; ++i)
        Images2D[i].Release();
    // The interface textures are loaded again after the game's slots are released.
    LoadInterfaceTextures();
    ResourcesLoaded = false;
}

int GameResourceStepCount()
{
    // Starts at 1 for the step LoadGameResources takes before the first row. Each row then adds
    // one step, except R_EMPTY rows, which add their slot value, and NOSTEP rows, which add none.
    int steps = 1;
    for (const TResourceRow& row : GameResourceRows)
        steps += row.kind == R_EMPTY ? row.slot : (row.flags & NOSTEP) ? 0 : 1;
    return steps;
}

void CCtrlGame::LoadGameResources()
{
    // If any slot array is missing, nothing is loaded and ResourcesLoaded stays false.
    if (!Objects3D || !MarkerTextures || !Images2D)
        return;
    if (ResourcesLoaded)
    {
        // A loaded set is kept unless one of the three detail settings has changed.
        // TerrainTextureDetail is compared too, although no loader here reads it.
        if (LoadedSettings.unitTextureDetail == Config.UnitTextureDetail &&
            LoadedSettings.buildingTextureDetail == Config.BuildingTextureDetail &&
            LoadedSettings.terrainTextureDetail == Config.TerrainTextureDetail)
            return;
        UnloadGameResources();
    }
    // The start tick feeds the load time written to the log at the end.
    const uint32_t start = plat::GetTickCount();
    LoadFileList("game.fls");
    // The settings are recorded before loading, so the next call compares against the values these
    // textures were built with.
    LoadedSettings.unitTextureDetail = Config.UnitTextureDetail;
    LoadedSettings.buildingTextureDetail = Config.BuildingTextureDetail;
    LoadedSettings.terrainTextureDetail = Config.TerrainTextureDetail;
    CLoadingScreen screen;
    screen.Begin(3, 484);
    // This is the extra step GameResourceStepCount counts before the rows.
    screen.Step();
    for (const TResourceRow& row : GameResourceRows)
    {
        switch (row.kind)
        {
        case R_EMPTY:
            for (int i = 0; i < row.slot; ++i)
                screen.Step();
            // continue skips the NOSHADE mark and the usual single step below.
            continue;
        case R_TEXTURE: LoadGameTexture(row); break;
        case R_UNIT: LoadUnitModel(row.scale, row.slot, row.mesh, row.texture, row.source, row.colorKey); break;
        case R_MODEL:
            LoadModel(row.slot, row.mesh, row.texture, row.source, row.colorKey, row.alpha, (row.flags & MIP) != 0);
            break;
        case R_BUILDING:
            LoadBuildingShadows(row.width, row.height, row.slot, row.mesh, row.texture, row.source, row.colorKey,
                                (row.flags & PLAYER) == 0);
            break;
        case R_IMAGE: LoadImage(row); break;
        }
        // The NOSHADE mark is set on the Objects3D slot after its loader has run.
        if (row.flags & NOSHADE)
            Objects3D[row.slot].noShade = 1;
        // NOSTEP rows (the unit action icons 80-85) share one step with the row that follows them.
        if (!(row.flags & NOSTEP))
            screen.Step();
    }
    TheCursors.Set(0);
    screen.End();
    LoadFileList("game.fls");
    // The set counts as loaded even if some files were missing, since the loaders skip pictures
    // they cannot read without reporting it.
    ResourcesLoaded = true;
    char text[64];
    // The elapsed ticks are formatted as seconds with truncated hundredths: 12345 ms gives
    // "12.34".
    FormatLoadTime(plat::GetTickCount() - start, text, sizeof text);
    TheLog.Write((std::string("Game files loaded:") + text + " sec").c_str());
}
