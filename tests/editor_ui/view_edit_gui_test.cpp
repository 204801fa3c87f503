// The mouse (wheel, gutter drag, word selection), the clipboard, undo and
// redo, the gutter, deferred colouring and painting.

#include "ViewFixture.h"

#include "editor/EditColorScheme.h"
#include "editor/SyntaxColorizer.h"
#include "editor/ui/PaletteSystemColors.h"

#include "res/ResourceIds.h"

#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <iterator>
#include <utility>
#include <vector>

namespace
{
std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

class ViewEditTest : public ViewFixture
{
protected:
    // Sends one wheel event directly with sendEvent, so the scroll is done when the call returns;
    // delta is the vertical angle, 120 per notch and negative to scroll down, and modifiers such
    // as Shift pass through as given.
    void Wheel(int delta, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(100, 50);
        QWheelEvent wheel(at, m_view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view, &wheel);
    }
};

TEST_F(ViewEditTest, GutterWidthFollowsTheLineCount)
{
    // Pairs of line count and expected gutter width in cells: the count's digits plus two, so 9
    // lines give 1 + 2 = 3 and 10000 lines give 5 + 2 = 7.
    const std::pair<int, int> table[] = {{9, 3},    {10, 4},    {99, 4},    {100, 5},    {999, 5},
                                         {1000, 6}, {9999, 6}, {10000, 7}, {99999, 7}, {100000, 8}};
    for (const auto& [lines, width] : table)
        EXPECT_EQ(CColorEditView::GutterWidthFor(lines), width) << lines;
    SetText("one");
    EXPECT_EQ(m_view->GetGutterWidth(), 3);
    m_view->ShowLineNumbers(false, true);
    EXPECT_EQ(m_view->GetGutterWidth(), 0);
}

TEST_F(ViewEditTest, WheelNotchesScrollThreeLinesOrFourColumns)
{
    std::string text;
    // 100 lines of 300 characters give both scroll bars room to move.
    for (int i = 0; i < 100; ++i)
        text += std::string(300, 'x') + "\r\n";
    SetText(text);
    Wheel(-120, Qt::NoModifier);
    int top = 0, left = 0;
    m_view->GetScrollPosition(top, left);
    EXPECT_EQ(top, 3);
    EXPECT_EQ(m_view->VerticalBar()->value(), 3);
    Wheel(-240, Qt::NoModifier);
    m_view->GetScrollPosition(top, left);
    EXPECT_EQ(top, 9);
    // With Shift the notch scrolls sideways, four columns instead of three lines.
    Wheel(-120, Qt::ShiftModifier);
    m_view->GetScrollPosition(top, left);
    EXPECT_EQ(left, 4);
    // Fifty notches up would scroll 150 lines, far more than the 9 scrolled so far, so the top
    // line stops at 0.
    Wheel(120 * 50, Qt::NoModifier);
    m_view->GetScrollPosition(top, left);
    EXPECT_EQ(top, 0);
}

TEST_F(ViewEditTest, AGutterDragSelectsWholeLinesBothWays)
{
    SetText(NumberedLines(20));
    const int gutter = m_view->GetGutterWidth();
    ASSERT_GT(gutter, 0);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, CellPoint(4, 0));
    EXPECT_EQ(Selection(), (CEditSelection{4, 5, 0, 0}));
    QTest::mouseMove(m_view, CellPoint(7, 1));
    EXPECT_EQ(Selection(), (CEditSelection{4, 8, 0, 0}));
    QTest::mouseMove(m_view, CellPoint(2, 1));
    EXPECT_EQ(Selection(), (CEditSelection{5, 2, 0, 0}));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, CellPoint(2, 1));
    // A press in the text places the caret; a double click takes the word.
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, CellPoint(3, gutter + 2));
    EXPECT_EQ(Selection(), (CEditSelection{3, 3, 2, 2}));
    QTest::mouseDClick(m_view, Qt::LeftButton, Qt::NoModifier, CellPoint(3, gutter + 1));
    EXPECT_EQ(Selection(), (CEditSelection{3, 3, 0, 4}));
}

TEST_F(ViewEditTest, CutPutsTheTextOnTheClipboardAndPasteInsertsIt)
{
    SetText("abcd");
    m_view->SetSelection(0, 1, 0, 3, true);
    QTest::keyClick(m_view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(m_clipboard.m_text, "bc");
    EXPECT_EQ(Text(), "ad");
    QTest::keyClick(m_view, Qt::Key_End);
    QTest::keyClick(m_view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "adbc");
    EXPECT_EQ(Selection(), (CEditSelection{0, 0, 4, 4}));
}

TEST_F(ViewEditTest, ACutTheClipboardRefusesKeepsTheText)
{
    SetText("abcd");
    m_view->SetSelection(0, 1, 0, 3, true);
    // The fake clipboard now refuses to store text; Cut still reports itself enabled, yet running
    // it must leave the text and the selection untouched.
    m_clipboard.m_refuseSet = true;
    EXPECT_TRUE(m_view->QueryCommandState(ID_EDIT_CUT).IsEnabled());
    m_view->ExecuteCommand(ID_EDIT_CUT);
    EXPECT_EQ(Text(), "abcd");
    EXPECT_EQ(Selection(), (CEditSelection{0, 0, 1, 3}));
}

TEST_F(ViewEditTest, CommandStatesFollowTheSelectionAndTheLock)
{
    SetText("abcd");
    EXPECT_FALSE(m_view->QueryCommandState(ID_EDIT_COPY).IsEnabled());
    EXPECT_FALSE(m_view->QueryCommandState(ID_EDIT_PASTE).IsEnabled());
    m_clipboard.m_text = "x";
    EXPECT_TRUE(m_view->QueryCommandState(ID_EDIT_PASTE).IsEnabled());
    m_view->ExecuteCommand(ID_EDIT_SELECT_ALL);
    EXPECT_FALSE(m_view->QueryCommandState(ID_EDIT_SELECT_ALL).IsEnabled());
    EXPECT_TRUE(m_view->QueryCommandState(ID_EDIT_COPY).IsEnabled());
    // Locking keeps Copy, which leaves the text alone, and disables Cut and Paste, which change
    // it.
    m_view->SetLocked(true);
    EXPECT_TRUE(m_view->QueryCommandState(ID_EDIT_COPY).IsEnabled());
    EXPECT_FALSE(m_view->QueryCommandState(ID_EDIT_CUT).IsEnabled());
    EXPECT_FALSE(m_view->QueryCommandState(ID_EDIT_PASTE).IsEnabled());
}

TEST_F(ViewEditTest, UndoAndRedoRestoreTextAndCaret)
{
    SetText("ab");
    m_view->SetSelection(0, 2, 0, 2, true);
    QTest::keyClicks(m_view, "cd");
    QTest::keyClick(m_view, Qt::Key_Return);
    QTest::keyClicks(m_view, "e");
    ASSERT_EQ(Text(), "abcd\r\ne");
    EXPECT_TRUE(m_view->IsModified());
    while (m_view->CanUndo())
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "ab");
    // Undone back to the text as set, the view no longer counts as modified.
    EXPECT_FALSE(m_view->IsModified());
    EXPECT_TRUE(Selection().IsEmpty());
    while (m_view->CanRedo())
        QTest::keyClick(m_view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(), "abcd\r\ne");
    EXPECT_TRUE(Selection().IsEmpty());
}

// Tab over several selected lines indents them and Shift+Tab takes the
// indent back, each one undo step that keeps every line's own line end;
// Tab without a selection, or within one line, types a tab as before.
TEST_F(ViewEditTest, TabIndentsTheSelectedLinesAndShiftTabTakesTheIndentBack)
{
    const std::string text = "one\r\n\ttwo\n\nfour\r\n    five";
    SetText(text);
    m_view->SetSelection(0, 1, 3, 2, true); // "ne" to "fo": lines 0 to 3
    QTest::keyClick(m_view, Qt::Key_Tab);
    EXPECT_EQ(Text(), "\tone\r\n\t\ttwo\n\n\tfour\r\n    five");
    // Columns are display columns with tabs four wide, so "\tfour" ends at column 4 + 4 = 8.
    EXPECT_EQ(Selection(), (CEditSelection{0, 3, 0, 8})) << "the lines whole, caret at the end";
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), text) << "one undo step";
    EXPECT_FALSE(m_view->CanUndo());

    // Shift+Tab: a tab, or up to a tab's width of spaces, off each line; a
    // selection that ends at a line's start leaves that line alone.
    m_view->SetSelection(4, 6, 1, 0, true);
    QTest::keyClick(m_view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Text(), "one\r\ntwo\n\nfour\r\nfive");
    EXPECT_EQ(Selection().m_caretLine, 1) << "the caret stays at the selection's top";
    EXPECT_EQ(Selection().m_caretColumn, 0);
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), text);

    m_view->SetSelection(0, 0, 2, 0, true);
    QTest::keyClick(m_view, Qt::Key_Tab);
    EXPECT_EQ(Text(), "\tone\r\n\t\ttwo\n\nfour\r\n    five") << "line 2 is not taken";
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);

    // Nothing to take back: no edit, nothing to undo.
    m_view->SetSelection(0, 0, 0, 0, true);
    QTest::keyClick(m_view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Text(), text);
    EXPECT_FALSE(m_view->CanUndo());

    // Within one line Tab replaces the selection with a tab, as typing does.
    m_view->SetSelection(0, 1, 0, 3, true);
    // Columns 1 to 3 of "one" become a single tab, giving "o\t"; the next Tab, with nothing
    // selected, types another.
    QTest::keyClick(m_view, Qt::Key_Tab);
    EXPECT_EQ(Text(), "o\t\r\n\ttwo\n\nfour\r\n    five");
    QTest::keyClick(m_view, Qt::Key_Tab);
    EXPECT_EQ(Text(), "o\t\t\r\n\ttwo\n\nfour\r\n    five");
}

// A large paste undone leaves the caret near the end of a short text: the
// pane shows that text, not the caret's line alone at the top.
TEST_F(ViewEditTest, UndoingALargePasteShowsTheTextThatIsLeft)
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    SetText(text);
    // The pane shows more than 5 rows but fewer than the 50 lines, so the text overflows it.
    const int rows = m_view->GetVisibleRows();
    ASSERT_GT(rows, 5);
    ASSERT_LT(rows, 50);
    QTest::keyClick(m_view, Qt::Key_End, Qt::ControlModifier);
    std::string paste;
    for (int i = 0; i < 100000; ++i)
        paste += "pasted " + std::to_string(i) + "\r\n";
    m_clipboard.m_text = paste;
    QTest::keyClick(m_view, Qt::Key_V, Qt::ControlModifier);
    ASSERT_GT(m_view->GetScheme().m_topLine, 100000 - rows);
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Text(), text);
    // 51 lines (the last one empty): the last fills the pane's last row.
    EXPECT_EQ(m_view->GetScheme().m_topLine, 51 - rows + 1);
    EXPECT_EQ(Selection().m_caretLine, 50);
}

TEST_F(ViewEditTest, ChangingTheTabSizeKeepsTheSelectedCharacters)
{
    SetText("\ta\tb");
    // With tabs four wide, "\ta\tb" has 'a' at column 4 and its tab over columns 5 to 8, so
    // columns 4 to 8 hold "a\t".
    m_view->SetSelection(0, 4, 0, 8, true); // "a\t"
    m_view->SetTabSize(8, true);
    // At tab size 8 the first tab fills columns 0 to 8 and the second 9 to 16, so the same two
    // characters now span 8 to 16.
    EXPECT_EQ(Selection(), (CEditSelection{0, 0, 8, 16}));
    int64_t start = 0, end = 0;
    std::string text;
    ASSERT_TRUE(m_view->GetSelectedText(start, end, &text));
    EXPECT_EQ(text, "a\t");
}

TEST_F(ViewEditTest, ColouringOfALargeTextWaitsForItsDelay)
{
    CSyntaxColorizer colorizer(1);
    m_view->SetColorizer(&colorizer, false, true);
    SetText(NumberedLines(5000));
    m_view->SetSelection(10, 0, 10, 0, true);
    const auto typed = std::chrono::steady_clock::now();
    QTest::keyClicks(m_view, "<b>");
    // Right after the typing the large text is not yet coloured; WaitFor polls until it is, which
    // must be no sooner than 100 ms after the keys.
    EXPECT_FALSE(m_view->IsColored());
    ASSERT_TRUE(WaitFor([&] { return m_view->IsColored(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - typed, std::chrono::milliseconds(100));
    // The colorizer lives on this stack frame, so it is detached before it goes out of scope.
    m_view->SetColorizer(nullptr, false, false);
}

TEST_F(ViewEditTest, ASmallTextIsColouredAtOnce)
{
    m_view->SetColorizer(new CSyntaxColorizer(1), true, true);
    SetText("<p>hello</p>");
    QTest::keyClicks(m_view, "x");
    EXPECT_TRUE(m_view->IsColored());
}

TEST_F(ViewEditTest, PaintingShowsTheTextTheGutterAndTheSelection)
{
    SetText("Hello\r\nWorld");
    m_view->SetSelection(1, 0, 1, 5, true);
    QCoreApplication::processEvents();
    const QImage image = m_view->grab().toImage();
    image.save(QString::fromStdString(::testing::TempDir()) + "color_edit_view.png");
    const int w = m_view->GetCharWidth();
    const int h = m_view->GetLineHeight();
    const int gutter = m_view->GetGutterWidth();
    const QColor selection = ToQColor(m_view->GetScheme().GetBaseColor(kSlotSelection));
    const QColor text = ToQColor(m_view->GetScheme().GetBaseColor(kSlotText));
    // The selected row carries the selection colour; the first row does not.
    const auto rowHas = [&](int row, const QColor& color) {
        // Scans the first five text cells of the row; the gutter width is in character cells,
        // hence the multiplication by w.
        for (int x = gutter * w; x < (gutter + 5) * w; ++x)
        {
            for (int y = row * h; y < (row + 1) * h; ++y)
            {
                if (image.pixelColor(x, y) == color)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(rowHas(1, selection));
    EXPECT_FALSE(rowHas(0, selection));
    // Some pixels of the first row's cells are glyphs, not background.
    int inked = 0;
    // kSlotText is the background colour here, so any pixel of another colour in row 0 counts as
    // ink of "Hello".
    for (int x = gutter * w; x < (gutter + 5) * w; ++x)
    {
        for (int y = 0; y < h; ++y)
            inked += image.pixelColor(x, y) != text;
    }
    EXPECT_GT(inked, 10);
}

// Counts the paints of a view's text area (a scroll bar that changes has
// the area behind it painted, which is not the text's).
class CPaintCounter : public QObject
{
public:
    explicit CPaintCounter(QRect area) : m_area(area) {}
    int m_paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // intersects yields 0 or 1, so a paint of the scroll-bar area alone adds nothing.
        if (event->type() == QEvent::Paint)
            m_paints += static_cast<QPaintEvent*>(event)->rect().intersects(m_area);
        // Returning false passes every event, paints included, on to the view.
        return false;
    }

private:
    QRect m_area;
};

TEST_F(ViewEditTest, TheRedrawLockHoldsPaintingUntilItsLastRelease)
{
    SetText(NumberedLines(50));
    QCoreApplication::processEvents();
    CPaintCounter counter(m_view->ClientRect());
    m_view->installEventFilter(&counter);
    // Locks nest: after only one of the two releases below the view stays locked, and neither the
    // edits nor the scroll may paint the text area.
    m_view->SetRedraw(false);
    m_view->SetRedraw(false);
    m_view->SetSelection(3, 0, 9, 2, true);
    QTest::keyClicks(m_view, "typed");
    m_view->SetScrollPosition(10, 0);
    m_view->SetRedraw(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_view->IsRedrawLocked());
    EXPECT_EQ(counter.m_paints, 0);
    m_view->SetRedraw(true);
    EXPECT_FALSE(m_view->IsRedrawLocked());
    ASSERT_TRUE(WaitFor([&] { return counter.m_paints > 0; }));
    EXPECT_EQ(m_buffer->GetLine(3)->GetText(), "typedne 9\r\n");
    m_view->removeEventFilter(&counter);
}

TEST_F(ViewEditTest, ADisabledTextAreaPaintsOnlyItsBackground)
{
    SetText("Hello");
    // With the text area disabled, every pixel sampled on a 7-pixel grid must be the empty-window
    // colour.
    m_view->EnableTextArea(false, true);
    const QImage image = m_view->grab().toImage();
    const QColor background = ToQColor(m_view->GetScheme().GetBaseColor(kSlotEmptyWindow));
    for (int y = 0; y < image.height(); y += 7)
    {
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(image.pixelColor(x, y), background) << x << "," << y;
    }
}
}

namespace
{
TEST(ViewLifetimeTest, ABufferThatOutlivesTheViewKeepsNoColouriserOfIt)
{
    TestApplication();
    CEditTextBuffer kept;
    CEditTextBuffer replaced;
    {
        CColorEditView view;
        view.AttachBuffer(&replaced, false);
        view.SetColorizer(new CSyntaxColorizer(1), true, false);
        EXPECT_NE(replaced.GetColorizer(), nullptr);
        // Attaching another buffer moves the colorizer: the replaced buffer loses it and the kept
        // one gets the view's.
        view.AttachBuffer(&kept, false);
        EXPECT_EQ(replaced.GetColorizer(), nullptr);
        EXPECT_EQ(kept.GetColorizer(), view.GetColorizer());
    }
    // Destroying the view took its colorizer from the buffer, which outlives it and must still
    // colour without one.
    EXPECT_EQ(kept.GetColorizer(), nullptr);
    kept.SetText("<p>still usable</p>");
    CEditColorScheme scheme;
    CEditDisplayList list;
    kept.Colorize(list, scheme, 0, 0, true);
}
}

// One cell width drives drawing, the caret, the mouse and scrolling alike:
// on a long line the characters at columns 0, 80 and 300 are drawn inside
// their cells (the font's own advance is a fraction of a pixel off the
// cell, which would add up along the line), a click on one puts the caret
// before it, and the caret is drawn at the left edge of that cell.
TEST_F(ViewEditTest, CharactersCaretAndClicksShareOneCellWidthUpToColumn300)
{
    m_view->ShowLineNumbers(false, true);
    const int w = m_view->GetCharWidth();
    const int h = m_view->GetLineHeight();
    ASSERT_GT(w, 0);
    // 320 cells give at least 302 visible columns, so column 300 and the cell after it show
    // without scrolling.
    m_frame->resize(320 * w, 10 * h);
    QCoreApplication::processEvents();
    ASSERT_GE(m_view->GetVisibleColumns(), 302);
    const int columns[] = {0, 80, 300};
    std::string marks(301, ' ');
    for (int column : columns)
        marks[static_cast<size_t>(column)] = '#';
    SetText(marks + "\r\n" + std::string(301, ' '));
    const QColor background = ToQColor(m_view->GetScheme().GetBaseColor(kSlotText));
    const QColor ink = ToQColor(m_view->GetScheme().GetBaseColor(kSlotTextColor));

    // The x ranges of the inked stretches of a row, left to right.
    const auto inked = [&](const QImage& image, int row, const std::function<bool(const QColor&)>& isInk) {
        std::vector<std::pair<int, int>> stretches;
        for (int x = 0; x < 301 * w; ++x)
        {
            bool any = false;
            for (int y = row * h; y < (row + 1) * h && !any; ++y)
                any = isInk(image.pixelColor(x, y));
            if (!any)
                continue;
            // A column with ink joins the last stretch when at most one blank column lies between
            // them, so one glyph's strokes form one stretch.
            if (!stretches.empty() && stretches.back().second >= x - 2)
                stretches.back().second = x;
            else
                stretches.emplace_back(x, x);
        }
        return stretches;
    };
    m_view->SetSelection(0, 0, 0, 0, true);
    QCoreApplication::processEvents();
    const auto glyphs = inked(m_view->grab().toImage(), 0, [&](const QColor& color) { return color != background; });
    ASSERT_EQ(glyphs.size(), std::size(columns));
    for (size_t i = 0; i < std::size(columns); ++i)
    {
        const int column = columns[i];
        const int cellX = column * w;
        SCOPED_TRACE(column);
        // A glyph may start one pixel left of its cell and must end by its right edge: with w = 8,
        // column 80's ink must lie within x = 639 to 648.
        EXPECT_GE(glyphs[i].first, cellX - 1);
        EXPECT_LE(glyphs[i].second, cellX + w);

        QTest::mouseClick(m_view, Qt::LeftButton, {}, QPoint((glyphs[i].first + glyphs[i].second) / 2, h / 2));
        int line = -1;
        int caretColumn = -1;
        m_view->GetCaret(line, caretColumn);
        EXPECT_EQ(line, 0);
        EXPECT_EQ(caretColumn, column);

        m_view->SetSelection(1, column, 1, column, true);
        QCoreApplication::processEvents();
        const auto caret = inked(m_view->grab().toImage(), 1, [&](const QColor& color) { return color == ink; });
        ASSERT_EQ(caret.size(), 1u);
        EXPECT_EQ(caret[0].first, cellX);
        EXPECT_LE(caret[0].first, glyphs[i].first);
    }
}
