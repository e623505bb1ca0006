/*
 * Builds the options form from two tables, ten label/slider rows and seven check boxes, and writes
 * each change straight into Config as it happens. Create copies Config into saved. Cancel copies
 * saved back and re-applies music volume and the gamma ramp, while OK only re-applies the gamma
 * ramp and closes. Control indices are fixed: 0 is the title, 1 is Cancel, 2 is OK, 3 to 22 are
 * the label/slider pairs and 23 to 29 are the check boxes.
 */
#include "ui/F_GameOptions.h"

#include <cmath>

#include "effects/C_Music.h"
#include "engine/C_D3D8Game.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_GameOptions.h"

FGameOptions GameOptionsForm;

namespace
{
struct TSliderRow
{
    const char* label;
    int y;
    int minimum, maximum;
    // Rows with shown false are still created, hidden, so every later control keeps its index.
    bool shown;
};

// Label and slider pairs at indices 3 .. 22.
const TSliderRow Sliders[10] = {
    {"DIALOG_OP_MUSICVOLUME", 0, 0, 100, false},      {"DIALOG_OP_SOUNDVOLUME", 150, 0, 100, true},
    {"DIALOG_OP_UNITVOLUME", 0, 0, 100, false},       {"DIALOG_OP_GAMMA", 185, 10, 200, true},
    {"DIALOG_OP_BRIGHTNESS", 220, 10, 200, true},     {"DIALOG_OP_PARTICLEDETAIL", 255, 0, 2, true},
    {"DIALOG_OP_WATERDETAIL", 290, 0, 3, true},       {"DIALOG_OP_WEATHERDETAIL", 325, 0, 2, true},
    {"DIALOG_OP_BUILDSHADOW", 360, 0, 2, true},       {"DIALOG_OP_CORPSETIME", 395, 0, 2, true},
};

const char* const CheckBoxes[7] = {"DIALOG_OP_UNITSHADOW",     "DIALOG_OP_UNITDAMAGE",    "DIALOG_OP_BLOOD",
                                   "DIALOG_OP_BLOODMARKS",     "DIALOG_OP_ENVIRONMENTSND", "DIALOG_OP_MOUSESCROLL",
                                   "DIALOG_OP_HOOVERHINT"};

// Maps a slider row to its integer setting. Rows 3 and 4, gamma and brightness, return nullptr
// because they are floats, so every caller must handle those rows before dereferencing.
int* SliderSetting(int row)
{
    switch (row)
    {
    case 0: return &Config.MusicVolume;
    case 1: return &Config.SoundVolume;
    case 2: return &Config.UnitSpeechVolume;
    case 5: return &Config.ParticleDetail;
    case 6: return &Config.WaterDetail;
    case 7: return &Config.WeatherDetail;
    case 8: return &Config.BuildingShadow;
    case 9: return &Config.CorpseFray;
    default: return nullptr;
    }
}

// Row must be 0 to 6. The array is rebuilt on each call and the index is not checked.
uint8_t* CheckBoxSetting(int row)
{
    uint8_t* const switches[7] = {&Config.UnitShadow,         &Config.UnitDamage,     &Config.Blood,
                                  &Config.BloodMarks,         &Config.EnvironmentEffects, &Config.MouseScrolling,
                                  &Config.HooverHint};
    return switches[row];
}

// Gamma and brightness are stored as floats and shown as percents; for example 1.25 gives slider
// value 125.
int SliderStart(int row)
{
    if (row == 3)
        return static_cast<int>(std::lround(Config.Gamma * 100.0f));
    if (row == 4)
        return static_cast<int>(std::lround(Config.Brightness * 100.0f));
    return *SliderSetting(row);
}
} // namespace

float GammaFromSlider(int value)
{
    // For example, 125 gives 1.25, 5 gives 0.05, which is raised to 0.1, and 250 gives 2.5, which
    // is lowered to 2.0.
    const float v = static_cast<float>(value) * 0.01f;
    return v < 0.1f ? 0.1f : (v > 2.0f ? 2.0f : v);
}

void FGameOptions::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, "InGame\\Menus\\options.tga", 740, 560);
    Init(30);
    // This is a copy of the shared button look, so setting its disabled field does not touch other
    // forms.
    GUIColourScheme look = FormButtonLook();
    look.disabled = 0;
    AddLabel(370, 30, LocaleText("DIALOG_GAMEOPTIONS"), 3, 0xFFFFFFu, 2);
    AddButton(500, 470, 100, 40, LocaleText("DIALOG_BTN_CANCEL"), &look);
    AddButton(620, 470, 100, 40, LocaleText("DIALOG_BTN_OK"), &look);
    // Row r adds label 3 + 2r and then slider 4 + 2r; OnControlClicked recovers the row from that
    // numbering.
    for (int row = 0; row < 10; ++row)
    {
        const TSliderRow& s = Sliders[row];
        const int label = AddLabel(30, s.y, LocaleText(s.label), 0, 0xFFFF00u, 0);
        const int slider = AddSlider(200, s.y, 150, 25, s.minimum, s.maximum, SliderStart(row));
        controls[label]->visible = s.shown;
        controls[slider]->visible = s.shown;
    }
    for (int row = 0; row < 7; ++row)
        AddCheckBox(400, 150 + 35 * row, 0, LocaleText(CheckBoxes[row]), *CheckBoxSetting(row) != 0);
    // Init(30) equals the 3 + 20 + 7 controls added above. Enter means OK and Escape means Cancel.
    enterControl = 2;
    escapeControl = 1;
    // The snapshot taken here is what Cancel restores.
    GameOptions::Assign(saved, Config);
}

void FGameOptions::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

void FGameOptions::OnControlClicked(int index)
{
    if (index == 1 || index == 2)
    {
        if (index == 1)
        {
            GameOptions::Assign(Config, saved);
            TheMusic.SetVolume(Config.MusicVolume);
        }
        TheGame.SetGammaRamp();
        closeRequest = 1;
        return;
    }
    // Only slider indices pass this test: index 4 is row 0, and index 22 gives (22 − 3) / 2 = 9,
    // which is row 9. Clicks on labels are ignored.
    if (index >= 3 && index <= 22 && (index - 3) % 2 == 1)
    {
        const int row = (index - 3) / 2;
        const int value = controls[index]->GetIntValue();
        // Gamma and brightness are converted and applied to the screen at once; every other row is
        // written directly.
        if (row == 3 || row == 4)
        {
            (row == 3 ? Config.Gamma : Config.Brightness) = GammaFromSlider(value);
            TheGame.SetGammaRamp();
        }
        else
            *SliderSetting(row) = value;
        // Music volume is pushed to the player at once, so it can be heard while the slider moves.
        if (row == 0)
            TheMusic.SetVolume(Config.MusicVolume);
        return;
    }
    // Check box index 23 + r maps to CheckBoxSetting(r) and is stored as 0 or 1.
    if (index >= 23 && index <= 29)
        *CheckBoxSetting(index - 23) = controls[index]->GetBoolValue() ? 1 : 0;
}
