// Placement, list columns, focus walking and menus on real widgets.

#include "widgets/ListColumns.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowPlacement.h"

#include "foundation/properties/PropertySet.h"
#include "platform/core/Text.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
class PlacementGuiTest : public ::testing::Test
{
protected:
    void SetUp() override { TestApplication(); }
    static QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }
};

// The setting is saved as left:top:width:height:state under a numeric id, and the rectangle is
// clamped and defaulted when it is restored.
TEST_F(PlacementGuiTest, SaveAndRestoreKeepsRectangleAndState)
{
    CPropertySet settings;
    QWidget window;
    window.setGeometry(30, 40, 400, 300);
    // A normal window is written as 30:40:400:300 with state 0, under id 4200.
    SaveWindowPlacement(settings, &window, 4200);
    EXPECT_EQ(settings.GetStringValue(4200), "30:40:400:300:0");

    QWidget other;
    // kShowPlacementOnly applies the geometry but leaves the window hidden.
    RestoreWindowPlacement(settings, &other, 4200, kShowPlacementOnly, false);
    EXPECT_EQ(other.geometry(), QRect(30, 40, 400, 300));
    EXPECT_FALSE(other.isVisible()) << "-1 sets the placement hidden";

    // The width of 5000 is larger than any screen, and state 1 marks the window as maximised.
    settings.SetString(4200, "10:20:5000:300:1");
    RestoreWindowPlacement(settings, &other, 4200, kShowNormal, false);
    EXPECT_TRUE(other.isVisible());
    EXPECT_TRUE(other.isMaximized()) << "a stored maximised state turns show-normal into maximised";
    // The normal rectangle is narrowed to the screen width, and its left edge moves to 0 so that
    // it fits. The saved text on the next line shows this as 0:20.
    EXPECT_EQ(other.normalGeometry().width(), Screen().width()) << "never wider than the screen";
    // Saving a maximised window writes its normal rectangle, not the maximised one, and keeps
    // state 1.
    SaveWindowPlacement(settings, &other, 4201);
    EXPECT_EQ(settings.GetStringValue(4201), Format("0:20:%d:300:1", Screen().width()))
        << "the normal rectangle is saved, with the state";

    // A collapsed window is neither stored nor brought back collapsed.
    QWidget collapsed;
    // A 120x28 window is the collapsed title-bar case, so saving it leaves the stored value empty.
    collapsed.setGeometry(50, 60, 120, 28);
    SaveWindowPlacement(settings, &collapsed, 4202);
    EXPECT_EQ(settings.GetStringValue(4202), "");
    // The collapsed text is written directly so that restoring it can be tested. It yields the
    // default of eight tenths of the screen at the origin, for example 819x614 on a 1024x768
    // screen.
    settings.SetString(4202, "50:60:120:28:0");
    QWidget restored;
    RestoreWindowPlacement(settings, &restored, 4202, kShowPlacementOnly, false);
    EXPECT_EQ(restored.geometry(), QRect(QPoint(0, 0), Screen() * 8 / 10)) << "the default instead";

    QWidget kept;
    kept.resize(123, 45);
    // With keep-size set to true, only the position 7:8 is taken from the text, and the widget
    // keeps its 123x45 size.
    ApplyPlacement("7:8:500:500:0", &kept, kShowHidden, true);
    EXPECT_EQ(kept.geometry(), QRect(7, 8, 123, 45)) << "keep-size moves only";
}

// A window opened over its owner (the help window over the main window)
// lies inside the screen's work area wherever its owner is, centred on the
// owner where there is room, and shrunk when it is larger than the area.
TEST_F(PlacementGuiTest, AWindowPlacedOverItsOwnerStaysInsideTheWorkArea)
{
    // The available geometry leaves out panels, so it can be smaller than Screen().
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        QRect m_owner;
        QSize m_window;
        QRect m_expected;
    };
    // Every case is offset from the area's top-left corner, so the expectations hold on any screen
    // layout.
    const QPoint origin = available.topLeft();
    const Case cases[] = {
        // Room all round: centred on the owner.
        {QRect(origin + QPoint(100, 100), QSize(400, 300)), QSize(200, 100),
         QRect(origin + QPoint(200, 200), QSize(200, 100))},
        // The owner low on the screen: the window comes up to the area's bottom.
        {QRect(origin + QPoint(0, available.height() - 150), QSize(400, 150)), QSize(300, 400),
         QRect(origin + QPoint(50, available.height() - 400), QSize(300, 400))},
        // Larger than the area: the whole area.
        {QRect(origin + QPoint(10, 10), QSize(300, 200)), available.size() + QSize(200, 100), available},
    };
    for (const Case& c : cases)
    {
        // For the first case, the owner's centre is (300, 250), so a 200x100 window centred on it
        // starts at (200, 200) from the origin.
        QWidget owner;
        owner.setGeometry(c.m_owner);
        // Qt::Window makes the child a top-level window of its own, parented to the owner.
        QWidget window(&owner, Qt::Window);
        window.resize(c.m_window);
        PlaceOverOwner(&window, &owner);
        // The owner's y is streamed so that a failure shows which case broke.
        EXPECT_EQ(window.geometry(), c.m_expected) << c.m_owner.y();
        // The frame, including any decoration, must also lie inside the area.
        EXPECT_TRUE(available.contains(window.frameGeometry()));
    }
}

TEST_F(PlacementGuiTest, ListColumnsThroughTheHeader)
{
    CPropertySet settings;
    QTreeWidget list;
    list.setColumnCount(3);
    // With stretching off, the last section keeps its set width of 36 instead of filling the rest
    // of the header.
    list.header()->setStretchLastSection(false);
    list.header()->resizeSection(0, 200);
    list.header()->resizeSection(1, 120);
    list.header()->resizeSection(2, 36);
    SaveListColumns(settings, list.header(), 4300);
    // Each width is followed by a ':', including the last one.
    EXPECT_EQ(settings.GetStringValue(4300), "200:120:36:");

    // Column 0 is set to 10 first so the restore has something to change. The readable prefix is
    // still applied (200, then 1500 capped to 1000), while "abc" makes the call return 0 and
    // column 2 keeps its 36.
    settings.SetString(4300, "200:1500:abc");
    list.header()->resizeSection(0, 10);
    EXPECT_EQ(RestoreListColumns(settings, list.header(), 4300), 0);
    EXPECT_EQ(GetColumnWidths(list.header()), (std::vector<int>{200, 1000, 36}));

    // An empty text also returns 0.
    settings.SetString(4300, "");
    EXPECT_EQ(RestoreListColumns(settings, list.header(), 4300), 0);

    // The list is shown so that its header has a real width for the auto-sizing checks.
    list.resize(600, 300);
    list.show();
    const int client = list.header()->width();
    ASSERT_GT(client, 400);
    list.header()->resizeSection(0, 200);
    list.header()->resizeSection(1, 100);
    // Columns 0 and 1 take 300, so column 2 receives the rest, client - 300, which is above the
    // minimum of 20.
    AutoSizeListColumn(list.header(), 2, 20);
    EXPECT_EQ(list.header()->sectionSize(2), client - 300) << "the rest of the width";
    // Column 1 now fills the whole width, so nothing is left for column 2.
    list.header()->resizeSection(1, client);
    AutoSizeListColumn(list.header(), 2, 60);
    EXPECT_EQ(list.header()->sectionSize(2), 60) << "no rest: the minimum";
    // The fractions apply to the 400 that is passed in, not to the header width: 200, 100 and 100.
    AutoSizeListColumns(list.header(), {0.5, 0.25, 0.25}, 400);
    EXPECT_EQ(GetColumnWidths(list.header()), (std::vector<int>{200, 100, 100}));
}

TEST_F(PlacementGuiTest, FirstColumnWidthsShowTheirHeaderAndATypicalValueWhole)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Content-Type"),
                          QStringLiteral("Status")});
    list.header()->setStretchLastSection(false);
    for (int column = 0; column < 4; ++column)
        list.header()->resizeSection(column, 36);
    // Column 3 already has more than its content needs, so it checks that fitting never shrinks a
    // column.
    list.header()->resizeSection(3, 500); // already wider than it needs
    // An empty typical value means that only the header title decides the width of column 2.
    const std::vector<QString> typical = {QStringLiteral("http://127.0.0.1:8080/docs/index.html"),
                                          QStringLiteral("1,234,567"), QString(), QStringLiteral("404 Not Found")};
    // The last argument is the extra width for column 0's row icon, as the check on the first
    // column shows.
    FitColumnsToContent(list.header(), typical, 20);

    const QFontMetrics cells = list.fontMetrics();
    const QFontMetrics titles = list.header()->fontMetrics();
    // The expected minimum is the typical text width plus 8 of padding plus the 20 for the icon.
    EXPECT_GE(list.header()->sectionSize(0), cells.horizontalAdvance(typical[0]) + 8 + 20) << "with the row icon";
    EXPECT_GE(list.header()->sectionSize(1), cells.horizontalAdvance(typical[1]) + 8);
    EXPECT_GE(list.header()->sectionSize(2), titles.horizontalAdvance(QStringLiteral("Content-Type")))
        << "no typical value: the header alone";
    EXPECT_LT(list.header()->sectionSize(1), list.header()->sectionSize(0));
    EXPECT_EQ(list.header()->sectionSize(3), 500) << "a wider column keeps its width";
}

TEST_F(PlacementGuiTest, FocusWalksTheTabStopsAndWraps)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLineEdit;
    auto* label = new QLabel("not a tab stop");
    auto* disabled = new QLineEdit;
    disabled->setEnabled(false);
    auto* box = new QCheckBox("check");
    auto* last = new QPushButton("OK");
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(label), static_cast<QWidget*>(disabled),
                       static_cast<QWidget*>(box), static_cast<QWidget*>(last)})
        layout->addWidget(w);

    // With false, FocusFirstDlgItem picks the first tab stop, and with true it picks the last one.
    ASSERT_TRUE(FocusFirstDlgItem(&dialog, false));
    EXPECT_EQ(dialog.focusWidget(), first);
    ASSERT_TRUE(FocusNextDlgItem(&dialog, false));
    // The label takes no focus and the disabled field is skipped, so focus moves straight from the
    // first edit to the check box.
    EXPECT_EQ(dialog.focusWidget(), box) << "label and disabled field are skipped";
    ASSERT_TRUE(FocusNextDlgItem(&dialog, false));
    EXPECT_EQ(dialog.focusWidget(), last);
    ASSERT_TRUE(FocusNextDlgItem(&dialog, false));
    EXPECT_EQ(dialog.focusWidget(), first) << "wraps to the first";
    // Passing true walks backwards, so from the first widget it wraps round to the last.
    ASSERT_TRUE(FocusNextDlgItem(&dialog, true));
    EXPECT_EQ(dialog.focusWidget(), last) << "and back";
    ASSERT_TRUE(FocusFirstDlgItem(&dialog, true));
    EXPECT_EQ(dialog.focusWidget(), last);

    QDialog empty;
    new QLabel("nothing to focus", &empty);
    // A dialog that holds only a label has no tab stop, so both calls return false.
    EXPECT_FALSE(FocusFirstDlgItem(&empty, false));
    EXPECT_FALSE(FocusNextDlgItem(&empty, false));
}

TEST_F(PlacementGuiTest, MoveResizeScrollAndMenus)
{
    QWidget parent;
    QWidget child(&parent);
    child.setGeometry(10, 20, 100, 50);
    // The four numbers move the edges: left +5, top -5, right +10, bottom +0. The rectangle 10,20
    // to 110,70 becomes 15,15 to 120,70, which is 105x55.
    MoveWindowBy(&child, 5, -5, 10, 0, true);
    EXPECT_EQ(child.geometry(), QRect(15, 15, 105, 55));
    // The test passes as long as the call with a null window returns.
    MoveWindowBy(nullptr, 1, 1, 1, 1, false);

    QWidget dialog;
    // The control is a grandchild of the dialog, so the lookup by twControlId has to search deeper
    // than the direct children.
    QWidget* inner = new QWidget(new QWidget(&dialog));
    inner->setProperty("twControlId", 1005);
    inner->setGeometry(0, 0, 50, 20);
    // Moving the right edge by 30 and the bottom edge by 10 turns 50x20 into 80x30.
    MoveDlgItemBy(&dialog, 1005, 0, 0, 30, 10, false);
    EXPECT_EQ(inner->geometry(), QRect(0, 0, 80, 30));
    MoveDlgItemBy(&dialog, 1006, 5, 5, 5, 5, false);
    EXPECT_EQ(inner->geometry(), QRect(0, 0, 80, 30)) << "no such control";

    QLabel framed;
    framed.setFrameStyle(QFrame::Box);
    framed.setLineWidth(3);
    // A box frame with a line width of 3 adds 3 on each side, so the outer size is 86x46.
    ResizeWindowToClient(&framed, 80, 40);
    EXPECT_EQ(framed.contentsRect().size(), QSize(80, 40));
    EXPECT_EQ(framed.size(), QSize(86, 46));

    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setValue(50);
    // Paging up by 30 from 50 gives 20, and the call returns 1.
    EXPECT_EQ(HandleScrollCode(kScrollPageUp, 0, &bar, 1, 30, false), 1);
    EXPECT_EQ(bar.value(), 20);
    // A thumb position is ignored when the final flag is set: the call returns 0 and the value
    // stays at 20.
    EXPECT_EQ(HandleScrollCode(kScrollThumbPosition, 90, &bar, 1, 30, true), 0);
    EXPECT_EQ(bar.value(), 20);

    QMenuBar menuBar;
    QMenu file("&File");
    QMenu items("It.em...");
    menuBar.addMenu(&file);
    menuBar.addMenu(&items);
    items.addMenu("&Nested");
    // Matching ignores '&', '.' and case, so "It.em..." is found by "item".
    EXPECT_EQ(FindMenuItemByText(&menuBar, "item"), &items);
    EXPECT_EQ(FindMenuItemByText(&menuBar, "FILE"), &file);
    EXPECT_EQ(FindMenuItemByText(&menuBar, "nested"), nullptr) << "sub-menus are not searched";
}
} // namespace
