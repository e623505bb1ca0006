// The in-game forms driven through a recording controller: game menu and options, question,
// end of game, objectives, dialog history, script message, save and load forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/GlobalFunc_Screen.h"
#include "tests/support/TestFiles.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_Mission.h"
#include "ui/F_EndGame.h"
#include "ui/F_GameMenu.h"
#include "ui/F_GameOptions.h"
#include "ui/F_MissionObjectives.h"
#include "ui/F_Question.h"
#include "ui/F_SaveLoadGame.h"
#include "world/C_Player.h"

namespace test_F_GameForms
{
// Records the keys the forms send; keeps the stack of the base.
struct RecordingController : CCtrlBase
{
    // Each key the forms send to their owner is appended in order, so a test can compare the whole
    // sequence; a resume shows up as the single code 19.
    void OnKeyDown(uint32_t key) override { keys.push_back(static_cast<int>(key)); }
    std::vector<int> keys;
};

// Makes layout predictable: text width comes from FixedWidth, every game font gets a 16-pixel line
// height, and forms belong to the recording controller. TearDown puts back each global that SetUp
// changed.
struct Forms : ::testing::Test
{
    void SetUp() override
    {
        // Kept so TearDown can restore it; otherwise later tests in the same process would go on
        // measuring with FixedWidth.
        savedMeasure = GlobalFunc::MeasureTextWidth;
        GlobalFunc::MeasureTextWidth = FixedWidth;
        for (int f = 0; f < GameFontCount; ++f)
        {
            savedHeights[f] = GameFonts[f].lineHeight;
            // A fixed height keeps wrapped text and rows at known sizes whatever fonts are loaded.
            GameFonts[f].lineHeight = 16;
        }
        savedOwner = FormOwner;
        // Forms opened by helpers such as OpenScriptMessage go onto FormOwner's stack, so the
        // tests find them on ctrl.
        FormOwner = &ctrl;
        // Objectives, records, saveName and autosave permission start fresh for each test.
        TheMission.Reset();
    }
    void TearDown() override
    {
        // Closes any forms a failed assertion left open before the owner pointer is handed back.
        ctrl.DestroyAllForms();
        FormOwner = savedOwner;
        GlobalFunc::MeasureTextWidth = savedMeasure;
        for (int f = 0; f < GameFontCount; ++f)
            GameFonts[f].lineHeight = savedHeights[f];
        TheMission.Reset();
    }
    // A left click in the middle of a control of the top form.
    void Click(int index)
    {
        // Sends move, press and release at the control's centre, the move first so the form knows
        // the pointer is over the control before the press.
        GUIInterface* form = ctrl.TopForm();
        ASSERT_NE(form, nullptr);
        ASSERT_LT(index, form->count);
        CGUIControl* c = form->controls[index];
        // For a control at absolute x 100 with width 60, px is 130.
        const int px = c->GetAbsX() + c->w / 2, py = c->GetAbsY() + c->h / 2;
        form->OnMouseMove(px, py);
        form->OnMouseButtonDown(px, py);
        // A press can close the form or push another on top; the release then goes only to a form
        // still on top.
        if (ctrl.TopForm() == form)
            form->OnMouseButtonUp(px, py);
    }
    RecordingController ctrl;
    int (*savedMeasure)(int, const char*) = nullptr;
    int savedHeights[GameFontCount] = {};
    CCtrlBase* savedOwner = nullptr;
};
} // namespace test_F_GameForms
using namespace test_F_GameForms;

// Each menu button is pressed on a fresh stack. The case gives the form left on top, how many
// forms are stacked, whether the resume code was sent and, for the three questions, their yes and
// no commands.
TEST_F(Forms, GameMenuButtons)
{
    struct Case
    {
        int button;
        GUIInterface* top; // the form open afterwards
        int formCount;
        bool resumed;
        int yes, no; // the question's commands, 0 when none is asked
    };
    // Button 4 leaves two forms because options open over the menu; the other forms replace it,
    // and button 0 closes everything and resumes.
    const Case cases[] = {
        {0, nullptr, 0, true, 0, 0},
        {1, &SaveGameForm, 1, false, 0, 0},
        {2, &LoadGameForm, 1, false, 0, 0},
        {3, &MissionObjectives, 1, false, 0, 0},
        {4, &GameOptionsForm, 2, false, 0, 0},
        {5, &Question, 1, false, GAMECOMMAND_SUMMARY, GAMECOMMAND_PAUSEKEY},
        {6, &Question, 1, false, GAMECOMMAND_RESTART, GAMECOMMAND_PAUSEKEY},
        {7, &Question, 1, false, GAMECOMMAND_MAINMENU, GAMECOMMAND_PAUSEKEY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        // Reset between cases so formCount and keys reflect this button alone.
        ctrl.DestroyAllForms();
        ctrl.keys.clear();
        ASSERT_TRUE(ctrl.PushForm(&GameMenu));
        // Clicks go by control index, so the eight-control layout is checked before the index is
        // trusted.
        EXPECT_EQ(GameMenu.count, 8);
        Click(c.button);
        EXPECT_EQ(ctrl.TopForm(), c.top);
        EXPECT_EQ(ctrl.formCount, c.formCount);
        EXPECT_EQ(ctrl.keys, c.resumed ? std::vector<int>{19} : std::vector<int>{});
        if (c.yes)
        {
            EXPECT_EQ(Question.yesCommand, c.yes);
            EXPECT_EQ(Question.noCommand, c.no);
            EXPECT_EQ(Question.yesController, &ctrl);
        }
    }
    // Escape clicks Resume; other keys do nothing.
    ctrl.DestroyAllForms();
    ctrl.keys.clear();
    ctrl.PushForm(&GameMenu);
    // Enter and a letter leave the menu open; 27 closes it and sends the same single resume code
    // as the Resume button.
    GameMenu.OnKey(13);
    GameMenu.OnKey('a');
    EXPECT_EQ(ctrl.formCount, 1);
    GameMenu.OnKey(27);
    EXPECT_EQ(ctrl.formCount, 0);
    EXPECT_EQ(ctrl.keys, std::vector<int>{19});
}

TEST_F(Forms, GameMenuSaveAndLoadNeedPermission)
{
    // Without autosave permission the Save and Load buttons leave the menu on top; the menu is
    // then reopened with permission, and Load opens its form.
    TheMission.autosaveAllowed = 0;
    ctrl.PushForm(&GameMenu);
    Click(1);
    Click(2);
    EXPECT_EQ(ctrl.TopForm(), &GameMenu);
    TheMission.autosaveAllowed = 1;
    ctrl.PopForm();
    ctrl.PushForm(&GameMenu);
    Click(2);
    EXPECT_EQ(ctrl.TopForm(), &LoadGameForm);
}

TEST_F(Forms, QuestionAnswers)
{
    // Each yes command is answered by Enter and by Escape. Enter posts the yes command to ctrl and
    // nothing to other; Escape posts the no command to other and nothing to ctrl; either way the
    // question closes.
    const std::pair<int, int> pairs[] = {{3, 7}, {8, 7}, {4, 7}, {11, 7}, {10, 7}};
    for (auto [yes, no] : pairs)
        for (int key : {13, 27})
        {
            // Packs both loop values into one tag, e.g. yes 8 with key 27 reads 827.
            SCOPED_TRACE(yes * 100 + key);
            RecordingController other;
            Question.Ask("Sure?", &ctrl, yes, &other, no);
            // Cleared so an earlier iteration's yes command cannot satisfy this one's check.
            ctrl.pendingGameCommand = 0;
            ASSERT_TRUE(ctrl.PushForm(&Question));
            EXPECT_EQ(Question.count, 3);
            ctrl.TopForm()->OnKey(key);
            EXPECT_EQ(ctrl.formCount, 0);
            EXPECT_EQ(ctrl.pendingGameCommand, key == 13 ? yes : 0);
            EXPECT_EQ(other.pendingGameCommand, key == 13 ? 0 : no);
        }
}

TEST_F(Forms, EndGameAnswers)
{
    struct Case
    {
        int victory, key, command;
    };
    // After a victory both keys post 5; after a defeat Enter posts 6 and Escape 8. The key only
    // sets closeRequest, and the form leaves the stack on the next UpdateForms.
    for (const Case& c : {Case{1, 27, 5}, Case{1, 13, 5}, Case{0, 13, 6}, Case{0, 27, 8}})
    {
        SCOPED_TRACE(c.victory * 100 + c.key);
        EndGame.victory = static_cast<uint8_t>(c.victory);
        EndGame.text = "";
        ctrl.pendingGameCommand = 0;
        ASSERT_TRUE(ctrl.PushForm(&EndGame));
        EndGame.OnKey(c.key);
        EXPECT_EQ(ctrl.pendingGameCommand, c.command);
        EXPECT_EQ(EndGame.closeRequest, 1);
        ctrl.UpdateForms();
        EXPECT_EQ(ctrl.formCount, 0);
    }
    // After a defeat the label shows the script's text when there is one.
    EndGame.victory = 0;
    EndGame.text = "The keep has fallen";
    ctrl.PushForm(&EndGame);
    EXPECT_STREQ(static_cast<CGUILabel*>(EndGame.controls[0])->text.c_str(), "The keep has fallen");
}

TEST_F(Forms, OptionsApplyLiveAndCancelRestores)
{
    // The chained assignment sets the volume and keeps 40 for the check after cancelling.
    const int oldSound = Config.SoundVolume = 40;
    Config.Gamma = 0.05f;
    Config.Brightness = 1.1f;
    ctrl.PushForm(&GameOptionsForm);
    // The checks below use fixed indices: 6 the sound slider, 10 the gamma slider, 12 the
    // brightness value and 23 the unit shadow box; 4 and 8 are hidden.
    ASSERT_EQ(GameOptionsForm.count, 30);
    EXPECT_FALSE(GameOptionsForm.controls[4]->visible);
    EXPECT_FALSE(GameOptionsForm.controls[8]->visible);
    EXPECT_EQ(GameOptionsForm.controls[12]->GetIntValue(), 110); // rounded, not 109
    auto* sound = static_cast<CGUISlider*>(GameOptionsForm.controls[6]);
    auto* gamma = static_cast<CGUISlider*>(GameOptionsForm.controls[10]);
    sound->value = 90;
    // Changes apply live: OnControlClicked copies the slider into Config at once.
    GameOptionsForm.OnControlClicked(6);
    EXPECT_EQ(Config.SoundVolume, 90);
    // The gamma slider at its minimum gives 0.1f, not the 0.05f set above.
    gamma->value = gamma->minimum;
    GameOptionsForm.OnControlClicked(10);
    EXPECT_FLOAT_EQ(Config.Gamma, 0.1f);
    Click(23); // unit shadow box
    // Read after the click so the cancel check can show the toggle was undone.
    const uint8_t shadow = Config.UnitShadow;
    EXPECT_EQ(shadow, static_cast<CGUICheckBox*>(GameOptionsForm.controls[23])->checked);
    // Escape cancels; once UpdateForms closes the form, sound, gamma and shadow are back at their
    // values from before the form opened.
    GameOptionsForm.OnKey(27);
    ctrl.UpdateForms();
    EXPECT_EQ(ctrl.formCount, 0);
    EXPECT_EQ(Config.SoundVolume, oldSound);
    EXPECT_FLOAT_EQ(Config.Gamma, 0.05f);
    EXPECT_NE(Config.UnitShadow, shadow);

    ctrl.PushForm(&GameOptionsForm);
    static_cast<CGUISlider*>(GameOptionsForm.controls[6])->value = 75;
    GameOptionsForm.OnControlClicked(6);
    // Enter on the second opening keeps the live change, so 75 remains.
    GameOptionsForm.OnKey(13);
    ctrl.UpdateForms();
    EXPECT_EQ(Config.SoundVolume, 75);
    // Config is global, so its values are put back for later tests.
    Config.SoundVolume = oldSound;
    Config.Gamma = 1.0f;
    Config.Brightness = 1.0f;
}

TEST_F(Forms, ScriptMessagePictureAndSecondOpening)
{
    struct Case
    {
        int lineHeight, lines;
        const char* picture;
    };
    // One 31-pixel line takes the first picture, two such lines or ten 25-pixel lines the second,
    // eleven 25-pixel lines the options picture.
    const Case cases[] = {{31, 1, "InGame\\Menus\\message_dialog_1.tga"},
                          {31, 2, "InGame\\Menus\\message_dialog_2.tga"},
                          {25, 10, "InGame\\Menus\\message_dialog_2.tga"},
                          {25, 11, "InGame\\Menus\\options.tga"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lines);
        GameFonts[0].lineHeight = c.lineHeight;
        std::string text;
        for (int i = 0; i < c.lines; ++i)
            text += std::string(i ? " " : "") + std::string(60, 'a'); // 600 pixels: one word a line
        ASSERT_TRUE(OpenScriptMessage(text.c_str()));
        EXPECT_EQ(ScriptMessage.lines.count, c.lines);
        EXPECT_STREQ(ScriptMessage.picture, c.picture);
        // Popped before the next case, since OpenScriptMessage refuses while a message is open.
        ctrl.PopForm();
    }
    ctrl.keys.clear();
    ASSERT_TRUE(OpenScriptMessage("first"));
    // A second message while one is shown is refused and leaves the first text in place.
    EXPECT_FALSE(OpenScriptMessage("second"));
    EXPECT_EQ(ctrl.formCount, 1);
    EXPECT_STREQ(ScriptMessage.message.c_str(), "first");
    ScriptMessage.OnKey(27);
    EXPECT_EQ(ctrl.formCount, 0);
    EXPECT_EQ(ctrl.keys, std::vector<int>{19});
}

TEST_F(Forms, ObjectivesForm)
{
    // No objectives: a row per computer or defeated player; names are shown as they are.
    const std::string folder = MakeTempFolder("locale");
    // A one-line locale file gives the objective format, so rows compare as plain strings.
    WriteText(folder + "/Dialogs.txt", "DIALOG_RNDGAMEOBJECTIVE, \"Defeat %s\"\r\n");
    ASSERT_TRUE(TheLocalizer.LoadFile((folder + "/Dialogs.txt").c_str()));
    // Players is global, so the kinds are saved here and restored below.
    int savedKinds[PlayerCount];
    for (int p = 0; p < PlayerCount; ++p)
        savedKinds[p] = Players[p].kind;
    for (int p = 0; p < PlayerCount; ++p)
        Players[p].kind = PLAYER_DISABLED;
    Players[0].kind = PLAYER_LOCAL;
    Players[2].kind = PLAYER_COMPUTER;
    Players[2].name = "5%s";
    Players[5].kind = PLAYER_DEFEATED;
    Players[5].name = "Mara";
    // Only the computer and the defeated player give rows. The %s inside the name stays as typed,
    // and the second member is false for the computer and true for the defeated player.
    const auto rows = RandomGameObjectiveRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, "Defeat 5%s");
    EXPECT_EQ(rows[1].first, "Defeat Mara");
    // Cleared straight after the rows are built, so no later check sees this locale file.
    TheLocalizer.Clear();
    EXPECT_FALSE(rows[0].second);
    EXPECT_TRUE(rows[1].second);
    for (int p = 0; p < PlayerCount; ++p)
        Players[p].kind = savedKinds[p];

    // Hints wrapped, the new-objective flag cleared, Back closes and resumes.
    TheMission.AddObjective(1, "Hold the ford", "aaaa bbbb cccc", false);
    TheMission.newObjective = 1;
    ctrl.PushForm(&MissionObjectives);
    // Opening the form clears the new-objective flag; the single objective gives one line whose
    // second member is 1.
    EXPECT_EQ(TheMission.newObjective, 0);
    ASSERT_EQ(MissionObjectives.objectiveLines.size(), 1u);
    EXPECT_EQ(MissionObjectives.objectiveLines[0].second, 1);
    EXPECT_FALSE(MissionObjectives.controls[MissionObjectives.dialogsButton]->visible);
    ctrl.keys.clear();
    MissionObjectives.OnKey(27);
    EXPECT_EQ(ctrl.formCount, 0);
    EXPECT_EQ(ctrl.keys, std::vector<int>{19});

    // The dialog history: a record naming no player gives no text and no portrait.
    TheMission.AddRecord(1, 0, 9, 0xFFFFFF, 0);
    ctrl.PushForm(&Dialogs);
    ASSERT_EQ(Dialogs.recordLines.size(), 1u);
    EXPECT_EQ(Dialogs.recordLines[0].second, 0);
    Dialogs.OnKey(27);
    EXPECT_EQ(ctrl.formCount, 0);
}

TEST_F(Forms, SaveAndLoadForms)
{
    const std::string folder = MakeTempFolder("saves");
    ASSERT_FALSE(folder.empty());
    CStr savedDir(Config.SaveDir);
    Config.SaveDir = folder.c_str(); // no trailing separator: one is added
    // Only alpha and Beta are listed: x;y is left out, and so is other.txt.
    const std::string names[] = {"alpha", "Beta", "x;y"};
    for (const std::string& n : names)
    {
        WriteText(folder + "/" + n + ".save", "x");
        // Each save gets the same fixed modification time so the listed stamps are predictable;
        // the test needs a shell with touch.
        const std::string cmd = "touch -d '2031-02-03 04:05' '" + folder + "/" + n + ".save'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    WriteText(folder + "/other.txt", "x");
    CStrList listed;
    const CStr items = ListSavedGames(listed);
    // The stamp is built from the same time given to touch, with the year counted from 1900 and
    // the month from 0, and formatted as the listing does.
    std::tm when{};
    when.tm_year = 131;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 4;
    when.tm_min = 5;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%m/%d/%Y  %H:%M", &when);
    EXPECT_EQ(std::string(items.c_str()), std::string("alpha  (") + stamp + ");Beta  (" + stamp + ")");
    EXPECT_EQ(listed.count, 2);
    // SaveItemName drops the two spaces and the bracketed stamp to get back the file name.
    EXPECT_STREQ(SaveItemName("alpha  (02/03/2031  04:05)").c_str(), "alpha");

    // Save: a new name saves at once, sanitised; an existing one asks and no leaves it alone.
    ctrl.PushForm(&SaveGameForm);
    // Focus starts on the name field, control 5, so typed keys go into it.
    EXPECT_EQ(SaveGameForm.focused, 5);
    for (char ch : std::string("my:game"))
        SaveGameForm.OnKey(ch);
    ctrl.pendingGameCommand = 0;
    // Enter saves at once: ':' becomes '_', and the folder, a separator and .save are added.
    SaveGameForm.OnKey(13);
    EXPECT_EQ(ctrl.formCount, 0);
    EXPECT_EQ(ctrl.pendingGameCommand, GAMECOMMAND_SAVE);
    EXPECT_EQ(std::string(TheMission.saveName.c_str()), folder + "/my_game.save");

    ctrl.PushForm(&SaveGameForm);
    auto* list = static_cast<CGUIListBox*>(SaveGameForm.controls[3]);
    // Selecting row 1 copies Beta into the name field.
    list->selected = 1;
    SaveGameForm.OnControlClicked(3);
    EXPECT_STREQ(SaveGameForm.controls[5]->GetTextValue(), "Beta");
    ctrl.pendingGameCommand = 0;
    SaveGameForm.OnKey(13);
    EXPECT_EQ(ctrl.TopForm(), &Question);
    // Beta.save exists, so Enter asks first; Escape answers no, posting the pause-key command and
    // leaving the file's content "x".
    Question.OnKey(27);
    EXPECT_EQ(ctrl.pendingGameCommand, GAMECOMMAND_PAUSEKEY);
    EXPECT_EQ(ReadText(folder + "/Beta.save"), "x");

    // An empty name keeps the form open for a name (closed, the paused game had no way back but
    // the Pause key): by Enter and by the Save button alike; Cancel then resumes.
    ctrl.keys.clear();
    ctrl.pendingGameCommand = 0;
    ctrl.PushForm(&SaveGameForm);
    SaveGameForm.OnKey(13);
    EXPECT_EQ(ctrl.TopForm(), &SaveGameForm);
    Click(2);
    EXPECT_EQ(ctrl.TopForm(), &SaveGameForm);
    EXPECT_EQ(ctrl.pendingGameCommand, 0);
    EXPECT_TRUE(ctrl.keys.empty());
    Click(1);
    EXPECT_EQ(ctrl.formCount, 0);
    EXPECT_EQ(ctrl.keys, std::vector<int>{19});

    // Load: a selection asks to confirm; none closes and resumes.
    ctrl.PushForm(&LoadGameForm);
    // Row 0 is alpha; Enter asks with the load command, and saveName is already set before the
    // answer.
    static_cast<CGUIListBox*>(LoadGameForm.controls[3])->selected = 0;
    LoadGameForm.OnKey(13);
    EXPECT_EQ(ctrl.TopForm(), &Question);
    EXPECT_EQ(Question.yesCommand, GAMECOMMAND_LOAD);
    EXPECT_EQ(std::string(TheMission.saveName.c_str()), folder + "/alpha.save");
    ctrl.PopForm();

    // A folder with no saves gives an empty list; Enter then closes the form and resumes.
    Config.SaveDir = (folder + "/empty/").c_str();
    ctrl.keys.clear();
    ctrl.PushForm(&LoadGameForm);
    EXPECT_EQ(static_cast<CGUIListBox*>(LoadGameForm.controls[3])->items.count, 0);
    LoadGameForm.OnKey(13);
    EXPECT_EQ(ctrl.formCount, 0);
    EXPECT_EQ(ctrl.keys, std::vector<int>{19});
    Config.SaveDir = savedDir;
}
