// Placement and list-column texts, column sizing, scroll codes and menu
// texts: the rules, as tables.

#include "widgets/ListColumns.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowPlacement.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// Each case checks the clamped rectangle as edges, given as left, top, right, bottom.
TEST(Placement, ParsePutsTheRectangleOnTheScreen)
{
    const struct
    {
        const char* text;
        int screenWidth, screenHeight;
        CRect rect;
        int state;
    } cases[] = {
        {"100:50:800:600:1", 1024, 768, {100, 50, 900, 650}, 1},
        {"1500:50:800:600:0", 1024, 768, {224, 50, 1024, 650}, 0},
        {"", 1024, 768, {0, 0, 819, 614}, 0},
        {"-20:-20:5000:5000:0", 1024, 768, {0, 0, 1024, 768}, 0},
        {"10:20:300:200:-1", 1024, 768, {10, 20, 310, 220}, -1},
        {"10:20", 1024, 768, {10, 20, 829, 634}, 0},       // missing fields read as 0
        {"10:x:300:200:1", 1024, 768, {10, 0, 829, 614}, 0}, // reading stops at x
        {" 5: 6: 7: 8: 1", 1024, 768, {5, 6, 12, 14}, 1},  // blanks before numbers
        {"99999999999:0:100:100:0", 1024, 768, {924, 0, 1024, 100}, 0},
        {"0:0:-99999999999:100:0", 1024, 768, {0, 0, 819, 100}, 0},
        {"100:50:800:600:1", 0, 768, {0, 50, 0, 650}, 1},   // no screen width: horizontal 0
        {"100:50:800:600:1", 1024, -1, {100, 0, 900, 0}, 1},
    };
    for (const auto& c : cases)
    {
        // The state starts at 42 so that each case proves ParsePlacement writes it. An unreadable
        // text writes 0.
        int state = 42;
        // For example, "1500:50:800:600" is too far right, so its left edge moves to 1024 - 800 =
        // 224. Missing or unreadable fields give 0, and a width of 0 or less gets the default of
        // 819 (eight tenths of 1024). A screen size of 0 or less makes that axis 0.
        EXPECT_EQ(ParsePlacement(c.text, c.screenWidth, c.screenHeight, state), c.rect) << c.text;
        EXPECT_EQ(state, c.state) << c.text;
    }
    // IsPlacementMaximized returns the state field as it is, and 0 for text it cannot read.
    EXPECT_EQ(IsPlacementMaximized("1:2:3:4:1"), 1);
    EXPECT_EQ(IsPlacementMaximized("1:2:3:4:-1"), -1);
    EXPECT_EQ(IsPlacementMaximized("garbage"), 0);
}

// A placement is usable at 400x300 or larger, or when it fills the whole room. A room size of 0
// leaves only the 400x300 minimum.
TEST(Placement, APlacementIsUsableOnlyAtTheMinimumSizeOrTheWholeRoom)
{
    const struct
    {
        const char* text;
        int roomWidth, roomHeight;
        bool usable;
    } cases[] = {
        {"10:20:400:300:0", 1024, 768, true},
        {"10:20:5000:5000:1", 1024, 768, true},   // too large: ParsePlacement fits it
        {"-30:-30:400:300:0", 1024, 768, true},   // off the room: ParsePlacement moves it in
        {"10:20:120:28:0", 1024, 768, false},     // collapsed to a title bar
        {"10:20:399:300:0", 1024, 768, false},
        {"10:20:400:299:0", 1024, 768, false},
        {"10:20:0:0:1", 1024, 768, false},
        {"10:20:300", 1024, 768, false},          // fewer than four numbers
        {"", 1024, 768, false},
        {"garbage", 1024, 768, false},
        {"0:0:350:250:0", 350, 250, true},        // the whole of a smaller room
        {"0:0:349:250:0", 350, 250, false},
        {"0:0:400:300:0", 0, 0, true},            // no room known: the minimum alone
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsUsablePlacement(c.text, c.roomWidth, c.roomHeight), c.usable) << c.text;
        // CheckedPlacement returns the text when it is usable and an empty string otherwise.
        EXPECT_EQ(CheckedPlacement(c.text, c.roomWidth, c.roomHeight), c.usable ? c.text : "") << c.text;
    }
}

// The frame is clamped to the available area, not to the whole screen.
TEST(Placement, TheFrameIsPutOnTheAvailableAreaOfItsScreen)
{
    // A screen with a panel of 30 pixels at its top.
    const QRect available(0, 30, 1024, 738);
    const struct
    {
        const char* text;
        QRect frame;
        int state;
    } cases[] = {
        {"100:80:800:600:1", QRect(100, 80, 800, 600), 1},
        {"0:0:800:600:0", QRect(0, 30, 800, 600), 0},        // the title bar under the panel: moved down
        {"-50:-40:500:350:0", QRect(0, 30, 500, 350), 0},
        {"900:700:500:350:0", QRect(524, 418, 500, 350), 0}, // past the bottom right: moved back
        {"0:0:2000:2000:0", QRect(0, 30, 1024, 738), 0},     // larger than the area
        {"0:0:120:28:0", QRect(0, 30, 1024, 738), 0},        // collapsed: the whole area
        {"", QRect(0, 30, 1024, 738), 0},
    };
    for (const auto& c : cases)
    {
        // The state starts at 42 so that each case proves the call writes it.
        int state = 42;
        // "900:700:500:350" is pushed back to 1024 - 500 = 524 and (30 + 738) - 350 = 418. A
        // collapsed or empty text gets the whole area.
        EXPECT_EQ(FrameRectOnScreen(c.text, available, state), c.frame) << c.text;
        EXPECT_EQ(state, c.state) << c.text;
    }
}

// The edges are written as left:top:width:height with no clamping, so -8..1032 gives a width of
// 1040. A screen size of 0 zeroes that axis, and an empty rectangle gives extents of 0.
TEST(Placement, FormatWritesWhatTheScreenAllows)
{
    const struct
    {
        int left, top, right, bottom, screenWidth, screenHeight, state;
        const char* text;
    } cases[] = {
        {100, 50, 900, 650, 1024, 768, 1, "100:50:800:600:1"},
        {-8, -8, 1032, 776, 1024, 768, 0, "-8:-8:1040:784:0"},
        {100, 50, 900, 650, 0, 768, 0, "0:50:0:600:0"},
        {100, 50, 900, 650, 1024, 0, 0, "100:0:800:0:0"},
        {100, 50, 100, 40, 1024, 768, -1, "100:50:0:0:-1"}, // empty window: no extent
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPlacement(c.left, c.top, c.right, c.bottom, c.screenWidth, c.screenHeight, c.state), c.text);
}

// With state 1, commands 1 and 5 become 3, and with state -1 they become 2. State 0 keeps them,
// command -1 gives 0, and every other command passes through unchanged.
TEST(Placement, ShowCommandFollowsTheStoredState)
{
    const struct
    {
        int command, state, chosen;
    } cases[] = {
        {1, 1, 3}, {5, 1, 3}, {1, -1, 2}, {5, -1, 2}, {1, 0, 1}, {5, 0, 5},
        {-1, 1, 0}, {-1, 0, 0}, {4, 1, 4}, {3, 0, 3}, {2, 1, 2}, {0, 1, 0}, {9, -1, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChoosePlacementShowCommand(c.command, c.state), c.chosen) << c.command << " " << c.state;
}

// The rectangle goes into x, y, cx and cy. Only the minimise and maximise bits are replaced: state
// 1 sets maximise, a negative state sets minimise, and 0 clears both. The other style bits,
// 0x00CF0000, are kept.
TEST(Placement, CreateStructTakesRectangleAndStateBits)
{
    CCreateStruct cs;
    cs.style = 0x00CF0000 | CCreateStruct::kStyleMinimize;
    PlacementToCreateStruct("100:50:800:600:1", cs, 1024, 768);
    EXPECT_EQ(cs.x, 100);
    EXPECT_EQ(cs.y, 50);
    EXPECT_EQ(cs.cx, 800);
    EXPECT_EQ(cs.cy, 600);
    EXPECT_EQ(cs.style, 0x00CF0000u | CCreateStruct::kStyleMaximize);
    PlacementToCreateStruct("1:1:1:1:-3", cs, 1024, 768);
    EXPECT_EQ(cs.style, 0x00CF0000u | CCreateStruct::kStyleMinimize);
    PlacementToCreateStruct("1:1:1:1:0", cs, 1024, 768);
    EXPECT_EQ(cs.style, 0x00CF0000u);
}

// The text holds one width per column, each followed by ':'. A successful read returns 1.
TEST(ListColumns, TextRoundTripAndDamagedTexts)
{
    EXPECT_EQ(FormatListColumns({200, 120, 36}), "200:120:36:");
    EXPECT_EQ(FormatListColumns({}), "");
    EXPECT_EQ(IntToString(-7), "-7");

    const struct
    {
        const char* text;
        int result;
        std::vector<int> widths; // of three columns that start at 50
    } cases[] = {
        {"200:1500:abc", 0, {200, 1000, 50}},
        {"200:120:36:", 1, {200, 120, 36}},
        {"  200:120:36  ", 1, {200, 120, 36}},
        {"200:120", 1, {200, 120, 50}},          // the end gives the last number
        {"200:", 1, {200, 50, 50}},
        {"1:2:3:4:5:", 1, {1, 2, 3}},            // a ':' for a missing column ends with 1
        {"1:2:3:4", 1, {1, 2, 3}},
        {"", 0, {50, 50, 50}},
        {"   ", 0, {50, 50, 50}},
        {"-5:10:", 0, {50, 50, 50}},
        {"7:1x", 0, {7, 50, 50}},                // the number being read is dropped
        {"::", 1, {0, 0, 50}},
        {"99999999999999999999:", 1, {1000, 50, 50}},
    };
    for (const auto& c : cases)
    {
        // Every case starts from three columns of 50, so any column left at 50 was not written.
        std::vector<int> widths = {50, 50, 50};
        // Widths are capped at 1000, and extra numbers are ignored. A negative number returns 0
        // before anything is applied. In "7:1x" the 7 is applied but the half-read 1 is dropped,
        // and "::" sets two columns to 0.
        EXPECT_EQ(ApplyListColumnsText(c.text, widths), c.result) << c.text;
        EXPECT_EQ(widths, c.widths) << c.text;
    }
    std::vector<int> none;
    // Even with no columns, a readable text returns 1.
    EXPECT_EQ(ApplyListColumnsText("5", none), 1);
}

TEST(ListColumns, SizingRules)
{
    // The chosen column's own width is left out of the rest: 500 - (100 + 80) = 320.
    EXPECT_EQ(AutoColumnWidth(500, {100, 50, 80}, 1, 40), 320);
    EXPECT_EQ(AutoColumnWidth(500, {300, 50, 180}, 1, 40), 40) << "rest 20 below the minimum";
    // With a minimum of -1, a rest of 0 returns -1, while a rest of 10 is returned as it is.
    EXPECT_EQ(AutoColumnWidth(500, {300, 50, 200}, 1, -1), -1) << "no rest: size to content";
    EXPECT_EQ(AutoColumnWidth(500, {300, 50, 190}, 1, -1), 10);

    // The last column takes the remainder, 1000 - 800 = 200, rather than its 0.1 share of 100.
    EXPECT_EQ(ProportionalColumnWidths(1000, {0.5, 0.3, 0.1}), (std::vector<int>{500, 300, 200}));
    EXPECT_EQ(ProportionalColumnWidths(100, {0.5, 0.45, 0.05}), (std::vector<int>{50, 45, 5}))
        << "others 95 not below 90: own share";
    // 333 * 0.333 is about 110.9, which truncates to 110, and the last column gets 333 - 110 =
    // 223.
    EXPECT_EQ(ProportionalColumnWidths(333, {0.333, 0.333}), (std::vector<int>{110, 223}));
    EXPECT_TRUE(ProportionalColumnWidths(100, {}).empty());
}

// The arguments are code, thumb, current, min, max, line and page. Here the start is 50 in 0..100,
// with a line of 3 and a page of 20.
TEST(WindowHelpers, ScrollCodes)
{
    const struct
    {
        int code, thumb;
        bool ignoreFinal;
        bool result;
        // A thumb position is rejected when ignoreFinal is set, while thumb tracking is applied
        // either way. kScrollEnd and unknown codes return false, and a track to 500 is clamped to
        // 100.
        int position; // from 50 in 0..100, line 3, page 20
    } cases[] = {
        {kScrollLineUp, 0, false, true, 47},     {kScrollLineDown, 0, false, true, 53},
        {kScrollPageUp, 0, false, true, 30},     {kScrollPageDown, 0, false, true, 70},
        {kScrollThumbPosition, 80, false, true, 80}, {kScrollThumbPosition, 80, true, false, 50},
        {kScrollThumbTrack, 10, true, true, 10}, {kScrollTop, 0, false, true, 0},
        {kScrollBottom, 0, false, true, 100},    {kScrollEnd, 0, false, false, 50},
        {kScrollEnd, 0, true, false, 50},        {99, 0, false, false, 50},
        {kScrollThumbTrack, 500, false, true, 100},
    };
    for (const auto& c : cases)
    {
        int position = 50;
        EXPECT_EQ(ScrollCodePosition(c.code, c.thumb, 50, 0, 100, 3, 20, c.ignoreFinal, position), c.result)
            << c.code;
        EXPECT_EQ(position, c.position) << c.code;
    }
    int position = 0;
    // Paging down by 100 from INT_MAX - 1 stops at INT_MAX instead of overflowing.
    ASSERT_TRUE(ScrollCodePosition(kScrollPageDown, 0, INT_MAX - 1, 0, INT_MAX, 0, 100, false, position));
    EXPECT_EQ(position, INT_MAX);
}

TEST(WindowHelpers, MenuTexts)
{
    const struct
    {
        const char* item;
        const char* wanted;
        bool match;
    } cases[] = {
        {"&Item", "item", true},     {"It.em...", "item", true}, {"&Window", "WINDOW", true},
        {"&Édition", "édition", true}, {"Items", "item", false}, {"I&tem", "It em", false},
        {"", "", true},
    };
    // '&' and '.' are dropped and case is ignored, including for É and é. The whole text must
    // match, so "Items" fails, and a blank is not dropped. Two empty texts match.
    for (const auto& c : cases)
        EXPECT_EQ(MenuTextsMatch(c.item, c.wanted), c.match) << c.item << " / " << c.wanted;
}
} // namespace
