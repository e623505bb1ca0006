/*
 * Copies every configuration field listed here from source into target, one assignment per field
 * in a fixed order. Assigning a record to itself returns at once. The include list is rebuilt by
 * clearing the target's list and adding each source entry's text in order. Any CConfig field not
 * named here keeps its old value in target.
 */
#include "ui/C_GameOptionsAssign.h"

#include "engine/C_Config.h"

void GameOptions::Assign(CConfig& target, const CConfig& source)
{
    // Without this guard the Clear below would empty the very list the loop then reads, so a
    // self-assignment would lose every include.
    if (&target == &source)
        return;
    target.DataDir = source.DataDir;
    target.MapsDir = source.MapsDir;
    target.SaveDir = source.SaveDir;
    // Clearing first means no old entries are left in target. After the loop, target holds
    // source.Includes.count entries, in the same order.
    target.Includes.Clear();
    for (int i = 0; i < source.Includes.count; ++i)
        target.Includes.Add(source.Includes.items[i]->c_str());
    // The remaining fields are plain assignments. A field added to CConfig is copied only once a
    // line for it is added to this list.
    target.ScreenWidth = source.ScreenWidth;
    target.ScreenHeight = source.ScreenHeight;
    target.ScreenBpp = source.ScreenBpp;
    target.Windowed = source.Windowed;
    target.Gamma = source.Gamma;
    target.Brightness = source.Brightness;
    target.HardwareCursorSupported = source.HardwareCursorSupported;
    target.MouseCursor = source.MouseCursor;
    target.BuildingShadow = source.BuildingShadow;
    target.Antialiasing = source.Antialiasing;
    target.UnitShadow = source.UnitShadow;
    target.ParticleDetail = source.ParticleDetail;
    target.Corpses = source.Corpses;
    target.UnitDamage = source.UnitDamage;
    target.BloodMarks = source.BloodMarks;
    target.Blood = source.Blood;
    target.CorpseFray = source.CorpseFray;
    target.WaterDetail = source.WaterDetail;
    target.UseHWTnL = source.UseHWTnL;
    target.UnitTextureDetail = source.UnitTextureDetail;
    target.BuildingTextureDetail = source.BuildingTextureDetail;
    target.TerrainTextureDetail = source.TerrainTextureDetail;
    target.WeatherDetail = source.WeatherDetail;
    target.AudioEnabled = source.AudioEnabled;
    target.EnvironmentEffects = source.EnvironmentEffects;
    target.MusicVolume = source.MusicVolume;
    target.SoundVolume = source.SoundVolume;
    target.UnitSpeechVolume = source.UnitSpeechVolume;
    target.ShowGrid = source.ShowGrid;
    target.ShowBlocked = source.ShowBlocked;
    target.SpareFlag1 = source.SpareFlag1;
    target.ShowAlarmBlocks = source.ShowAlarmBlocks;
    target.Logging = source.Logging;
    target.MouseScrolling = source.MouseScrolling;
    target.SpareFlag2 = source.SpareFlag2;
    target.FogOfWarDebugPlayer = source.FogOfWarDebugPlayer;
    target.HooverHint = source.HooverHint;
    target.ShowTimer = source.ShowTimer;
    target.ShowFps = source.ShowFps;
    target.SpareFlag3 = source.SpareFlag3;
    target.SpareFlag4 = source.SpareFlag4;
    target.SpareFlag5 = source.SpareFlag5;
    target.BackupFiles = source.BackupFiles;
    target.ShowUnitActionIcons = source.ShowUnitActionIcons;
    target.FogOfWar = source.FogOfWar;
    target.AutoSave = source.AutoSave;
    target.SpareValue = source.SpareValue;
    target.UnitHealthMultiply = source.UnitHealthMultiply;
    target.DebugMultiplayer = source.DebugMultiplayer;
    target.WinsockPort = source.WinsockPort;
    target.SpareMultiplier1 = source.SpareMultiplier1;
    target.SpareMultiplier2 = source.SpareMultiplier2;
    target.DebugInfo = source.DebugInfo;
    target.SlowDisc = source.SlowDisc;
}
