// The game's settings: one global record filled from "vornk.cfg" and written back at exit.
#pragma once

#include <cstdint>
#include <string>

#include "engine/C_Str.h"

class CConfig
{
  public:
    CConfig();
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;

    // Sets every field to its default or start value (folders ".\", no includes); ReadConfig then
    // makes the folders absolute.
    void SetDefaults();

    CStr DataDir;      // DATADIR
    CStr MapsDir;      // MAPSDIR
    CStr SaveDir;      // SAVEDIR
    CStrList Includes; // INCLUDE, one entry per line in file order
    int ScreenWidth;   // RESOLUTION
    int ScreenHeight;
    int ScreenBpp;
    uint8_t Windowed;                // no key, 0
    float Gamma;                     // GAMMA, 0.1 ... 2.0
    float Brightness;                // BRIGHTNESS, 0.1 ... 2.0
    uint8_t HardwareCursorSupported; // set by the device start-up, 0
    int MouseCursor;                 // MOUSECURSOR: MONO 0, COLOR 1, D3D 2, D3D_HW 3
    int BuildingShadow;              // BUILDINGSHADOW: NONE 0, BLOCK 1, ALL 2
    int Antialiasing;                // ANTIALIASING: NONE 0, 2X 2, 3X 3, 4X 4
    uint8_t UnitShadow;              // UNITSHADOW
    int ParticleDetail;              // PARTICLEDETAIL: LOW 0, MEDIUM 1, HIGH 2
    uint8_t Corpses;                 // CORPSES
    uint8_t UnitDamage;              // UNITDAMAGE
    uint8_t BloodMarks;              // BLOODMARKS
    uint8_t Blood;                   // BLOOD
    int CorpseFray;                  // CORPSEFRAY: FAST 0, NORMAL 1, SLOW 2
    int WaterDetail;                 // WATERDETAIL: LOW 0, MEDIUM 1, HIGH 2, FULL 3
    uint8_t UseHWTnL;                // USEHWTNL
    int UnitTextureDetail;           // UNITTEXTUREDETAIL: POOR 0, LOW 1, MEDIUM 2, HIGH 3
    int BuildingTextureDetail;       // BUILDINGTEXTUREDETAIL: LOW 0, MEDIUM 1, HIGH 2
    int TerrainTextureDetail;        // TERRAINTEXTUREDETAIL: LOW 0, MEDIUM 1, HIGH 2
    int WeatherDetail;               // WEATHERDETAIL: NONE 0, MEDIUM 1, FULL 2
    uint8_t AudioEnabled;            // AUDIOENABLED
    uint8_t EnvironmentEffects;      // ENVIRONMENTEFFECTS
    int MusicVolume;                 // MUSICVOLUME, percent
    int SoundVolume;                 // SOUNDVOLUME, percent
    int UnitSpeechVolume;            // UNITSPEECHVOLUME, percent (no default: 0)
    uint8_t ShowGrid;                // "#SHOW GRID", 0
    uint8_t ShowBlocked;             // "#SHOW BLOCKED", 0
    uint8_t SpareFlag1;              // no key, 0
    uint8_t ShowAlarmBlocks;         // "#SHOW ALARM BLOCKS", 0
    uint8_t Logging;                 // LOGGING
    uint8_t MouseScrolling;          // MOUSESCROLLING
    uint8_t SpareFlag2;              // no key, 0
    int FogOfWarDebugPlayer;         // "#SHOW FOG OF WAR" / "#HIDE FOG OF WAR", -1
    uint8_t HooverHint;              // HOOVERHINT
    uint8_t ShowTimer;               // "#SHOW TIMER", 0
    uint8_t ShowFps;                 // "#SHOW FPS", 0
    uint8_t SpareFlag3;              // no key, 0
    uint8_t SpareFlag4;              // no key, 0
    uint8_t SpareFlag5;              // no key, 0
    uint8_t BackupFiles;             // BACKUPFILES
    uint8_t ShowUnitActionIcons;     // SHOWUNITACTIONICONS
    uint8_t FogOfWar;                // no key, 1
    int AutoSave;                    // AUTOSAVE, minutes, -1 = off
    int SpareValue;                  // no key, 2
    uint8_t UnitHealthMultiply;      // UNITHEALTHMULTIPLY
    int DebugMultiplayer;            // #DEBUG_MULTIPLAYER: 0 none, HOST 1, CLIENT 2
    int WinsockPort;                 // WINSOCKPORT
    int SpareMultiplier1;            // no key, 1
    int SpareMultiplier2;            // no key, 1
    uint8_t DebugInfo;               // "#DEBUG INFO", 0
    uint8_t SlowDisc;                // slow-disc emulation, 0
};

extern CConfig Config;

// Index (0-7) of the player at this computer; #DEBUG_PLAYER_ID sets it.
extern int LocalPlayerIndex;

// Fills Config: defaults first, then the values of "vornk.cfg" in the program folder.
void ReadConfig();
// Rewrites "vornk.cfg" through "vornk.cfgnew" with the managed values of Config.
void WriteConfig();
// Copies "Config\default.cfg" from the data files to "vornk.cfg" in the program folder.
bool EnsureConfigFile();

// The folder holding "vornk.cfg" and the base of relative folders: the program folder unless a
// test sets another (an empty or null folder restores the program folder).
void SetConfigFolder(const char* folder);
std::string ConfigFilePath();
