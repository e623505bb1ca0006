// Picture windows, their messages, termination requests and message boxes with buttons, headless.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "platform/P_AskBox.h"
#include "platform/P_PictureWindow.h"
#include "platform/P_Window.h"

using namespace plat;

// Two windows made with different flags each keep their own last picture and rectangle. A
// destroyed window reports neither existence nor a picture, and a zero width makes creation return
// 0, which the test treats as failure since valid handles are non-zero.
TEST(PictureWindowHeadless, SeveralWindowsKeepTheirLastPicture)
{
    uint32_t a = CreatePictureWindow("first", 10, 20, 4, 2, PICTURE_DECORATED);
    uint32_t b = CreatePictureWindow("second", -1, -1, 3, 3, PICTURE_ROUNDED);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    // The sizes match the calls below: 4×2 gives 8 pixels and 3×3 gives 9. pa[5] is given a
    // different value so that comparing got with pa checks pixel order, not just the fill colour.
    std::vector<uint32_t> pa(8, 0xFF112233u), pb(9, 0xFF445566u);
    pa[5] = 0xFFABCDEFu;
    PresentPicture(a, pa.data(), 4, 2);
    PresentPicture(b, pb.data(), 3, 3);
    std::vector<uint32_t> got;
    int w = 0, h = 0;
    // LastPicture fills the vector and both sizes, and returns true while the window exists and
    // has been given a picture.
    ASSERT_TRUE(LastPicture(a, &got, &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(got, pa);
    ASSERT_TRUE(LastPicture(b, &got, &w, &h));
    EXPECT_EQ(got, pb);
    int x, y, ww, hh;
    GetPictureWindowRect(a, &x, &y, &ww, &hh);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // Only x is checked after the move; it changes from 10 to 30 because MovePictureWindow sets
    // the position reported by GetPictureWindowRect.
    MovePictureWindow(a, 30, 40);
    GetPictureWindowRect(a, &x, &y, &ww, &hh);
    EXPECT_EQ(x, 30);
    ShowPictureWindow(b, false);
    EXPECT_FALSE(IsPictureWindowShown(b));
    DestroyPictureWindow(a);
    EXPECT_FALSE(PictureWindowExists(a));
    EXPECT_FALSE(LastPicture(a, &got, &w, &h));
    DestroyPictureWindow(b);
    EXPECT_EQ(CreatePictureWindow("bad", 0, 0, 0, 5, 0), 0u);
}

// Messages posted with PostWindowMessageTo carry that window's id, while PostWindowMessage carries
// 0. The queue keeps posting order, and a termination request makes waiting end without a message.
TEST(PictureWindowHeadless, MessagesCarryTheirWindowAndWaitEndsOnTermination)
{
    ClearMessageQueue();
    PostWindowMessageTo(7, WM_MOUSEMOVE, 0, MakeMouseLParam(1, 1));
    PostWindowMessage(WM_MOUSEMOVE, 0, MakeMouseLParam(2, 2));
    PostWindowMessageTo(7, WM_CLOSE, 0, 0);
    Message m;
    ASSERT_TRUE(WaitWindowMessage(&m, 10));
    EXPECT_EQ(m.window, 7u);
    // The window-0 move follows the window-7 move, even though two moves sit next to each other in
    // the queue.
    ASSERT_TRUE(PeekWindowMessage(&m));
    EXPECT_EQ(m.window, 0u); // moves of different windows do not merge
    ASSERT_TRUE(PeekWindowMessage(&m));
    EXPECT_EQ(m.message, (uint32_t)WM_CLOSE);
    EXPECT_EQ(m.window, 7u);
    // The queue is empty here, so the wait times out and returns false.
    EXPECT_FALSE(WaitWindowMessage(&m, 5));

    // The handlers are installed before raising; otherwise SIGTERM's default action would end the
    // test process.
    InstallTerminationHandlers();
    // The flag is cleared first, so the check after raise proves that the signal itself set it.
    SetTerminationRequested(false);
    std::raise(SIGTERM);
    EXPECT_TRUE(IsTerminationRequested());
    EXPECT_FALSE(WaitWindowMessage(&m, 10000)); // returns at once
    SetTerminationRequested(false);
    // SIGHUP is counted as a termination request just like SIGTERM.
    std::raise(SIGHUP);
    EXPECT_TRUE(IsTerminationRequested());
    // The flag is reset so later tests do not start with a termination pending.
    SetTerminationRequested(false);
}

// A queued answer is used once. After that, each headless box returns its Escape answer: No for
// BOX_YESNO, OK for BOX_OK, Cancel for BOX_RETRYCANCEL.
TEST(PictureWindowHeadless, BoxesTakeQueuedAnswersElseTheEscapeAnswer)
{
    // This call drops boxes recorded by earlier tests, so the count of 4 covers only this test.
    TakeShownBoxes();
    QueueBoxAnswer(ANSWER_YES);
    EXPECT_EQ(AskMessageBox(0, "Dravonetser", "Abort Setup?", BOX_YESNO, BOX_ICON_QUESTION), ANSWER_YES);
    // Headless, nothing queued: Escape's answer.
    EXPECT_EQ(AskMessageBox(0, "Uninstall", "Remove application?", BOX_YESNO, BOX_ICON_QUESTION), ANSWER_NO);
    EXPECT_EQ(AskMessageBox(0, "Error", "line one\r\nline two", BOX_OK, BOX_ICON_STOP), ANSWER_OK);
    EXPECT_EQ(AskMessageBox(0, "Failed to copy file", "CANT COPY x", BOX_RETRYCANCEL, BOX_ICON_STOP), ANSWER_CANCEL);
    std::vector<TShownBox> boxes = TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].caption, "Dravonetser");
    EXPECT_EQ(boxes[0].text, "Abort Setup?");
    EXPECT_EQ(boxes[1].buttons, BOX_YESNO);
    EXPECT_EQ(boxes[2].text, "line one\nline two");
    EXPECT_EQ(boxes[3].buttons, BOX_RETRYCANCEL);
    // TakeShownBoxes empties the record it returns.
    EXPECT_TRUE(TakeShownBoxes().empty());
}
