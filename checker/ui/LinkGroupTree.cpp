/*
 * A list control shows link statistics as a collapsible tree with check boxes, one row per integer
 * code kept as the row's item data. The codes cover group headers (a header's code is its group
 * number), each group's "All" row, its value rows and the state group's "Contain broken" row.
 * Checking rows edits the per-group bit masks of a CLinkViewFilter, which InformOwner hands to the
 * m_filterChanged callback. Fill builds the columns and header rows, and RebuildRows inserts the
 * children of expanded groups. SetCounts writes the Total and Unique cells from a CLinkStats, and
 * columns resize only after Fill has set m_filled.
 */
#include "checker/ui/LinkGroupTree.h"

#include "checker/LinkNames.h"

#include "foundation/markup/LinkWalk.h"
#include "foundation/text/DisplayFormats.h"
#include "res/Resources.h"
#include "transfer/client/ResourceKind.h"
#include "widgets/ListColumns.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>

#include <algorithm>
#include <array>

namespace
{
// Group n's table row: first value code and number of values.
constexpr std::array<CLinkGroupTree::GroupInfo, CLinkGroupTree::kGroupCount> kGroups = {{
    {CLinkGroupTree::kCodeStateFirst, kLinkStateCount},
    {CLinkGroupTree::kCodeTypeFirst, kLinkTypeCount},
    {CLinkGroupTree::kCodeProtocolFirst, kLinkProtocolCount},
    {CLinkGroupTree::kCodeInterestFirst, kLinkScopeCount},
    {CLinkGroupTree::kCodeTagFirst, kTagTypeCount},
}};

// RowText indexes this array by the header code itself, so its entries follow group numbers, not
// the display order below.
constexpr const char* kHeaderTexts[CLinkGroupTree::kGroupCount] = {
    "Links by state", "Links by type", "Links by protocol", "Links by interest", "Links by tags",
};

// The headers are listed in this order, not in the order of their codes.
constexpr int kHeaderOrder[CLinkGroupTree::kGroupCount] = {
    CLinkGroupTree::kGroupState,    CLinkGroupTree::kGroupType, CLinkGroupTree::kGroupInterest,
    CLinkGroupTree::kGroupProtocol, CLinkGroupTree::kGroupTags,
};

// The state images of the strip (1-based, as a row's state image is).
constexpr int kImageUnchecked = 1;
constexpr int kImageChecked = 2;
constexpr int kImageCollapsed = 3;
constexpr int kImageExpanded = 4;
constexpr int kImageLastUnchecked = 5;
constexpr int kImageLastChecked = 6;

// The width of each image in the state strip; the name column reserves this much for the box
// before its text.
constexpr int kStateImageWidth = 30;
constexpr int kFirstColumnMinimum = 100;
// A count column never grows past this (a count of 12 digits fits).
constexpr int kCountColumnMaximum = 160;

// Header rows get this band; "All" rows draw in blue; "Contain broken" and "Broken" draw in red
// only when their Total cell is not blank.
const QColor kHeaderBand(230, 230, 220);
const QColor kAllText(0, 0, 180);
const QColor kContainBrokenText(180, 0, 0);
const QColor kBrokenText(255, 0, 0);

// Returns a reference so callers can both read and set a group's mask. The interest group maps to
// the scope mask, and any other value, including -1, falls to the tag mask.
int32_t& GroupMask(CLinkViewFilter& filter, int group)
{
    switch (group)
    {
    case CLinkGroupTree::kGroupState:
        return filter.m_stateMask;
    case CLinkGroupTree::kGroupType:
        return filter.m_typeMask;
    case CLinkGroupTree::kGroupProtocol:
        return filter.m_protocolMask;
    case CLinkGroupTree::kGroupInterest:
        return filter.m_scopeMask;
    default:
        return filter.m_tagMask;
    }
}

// Reads through the reference version on a throwaway copy, so the caller's filter is never
// written.
int32_t GroupMask(const CLinkViewFilter& filter, int group)
{
    CLinkViewFilter copy = filter;
    return GroupMask(copy, group);
}

// The bits of values first to last are all set.
bool MaskHasRange(int32_t mask, int first, int last)
{
    // When first exceeds last the loop never runs and the range counts as fully set.
    for (int value = first; value <= last; ++value)
    {
        if (!MaskHasBit(mask, value))
            return false;
    }
    return true;
}

bool IsHeaderCode(int code)
{
    // Together with GroupOfCode returning such a code unchanged, a header's code doubles as its
    // group number, which FindRow(group) relies on.
    return code >= CLinkGroupTree::kCodeHeaderFirst && code < CLinkGroupTree::kGroupCount;
}

bool IsAllCode(int code)
{
    return code >= CLinkGroupTree::kCodeAllFirst &&
           code < CLinkGroupTree::kCodeAllFirst + CLinkGroupTree::kGroupCount;
}

// The value of a value row's code; -1 for any other code.
int ValueOfCode(int code)
{
    // A value row's code minus its group's first code; for example kCodeTypeFirst + 3 gives 3.
    const int group = CLinkGroupTree::GroupOfCode(code);
    if (group < 0 || code < kGroups[static_cast<size_t>(group)].m_firstCode)
        return -1;
    return code - kGroups[static_cast<size_t>(group)].m_firstCode;
}

// The last row of a group draws the corner of the tree instead of a branch.
bool IsLastRowCode(int code)
{
    // BuildGroupRows appends "Contain broken" after the state values, so it closes the state
    // group; that is why the state group's last value row is excluded below.
    if (code == CLinkGroupTree::kCodeContainBroken)
        return true;
    const int group = CLinkGroupTree::GroupOfCode(code);
    return group > CLinkGroupTree::kGroupState &&
           ValueOfCode(code) == kGroups[static_cast<size_t>(group)].m_count - 1;
}
} // namespace

const CLinkGroupTree::GroupInfo& CLinkGroupTree::GetGroupInfo(int group)
{
    // An out-of-range group is clamped, so -1 reads the first table row and anything past the end
    // reads the last.
    return kGroups[static_cast<size_t>(std::clamp(group, 0, kGroupCount - 1))];
}

CLinkGroupTree::CLinkGroupTree(QWidget* parent) : COwnerDrawListCtrl(parent)
{
    m_stats.Touch();
    // The rows viewport is filtered to catch check-box clicks and the resizes that change the
    // usable width.
    ReportView()->viewport()->installEventFilter(this);
}

// ---- Codes ------------------------------------------------------------------

int CLinkGroupTree::GroupOfCode(int code)
{
    // Tests run in order: header, "Contain broken", "All", then each group's value range; a code
    // in none of them gives -1.
    if (IsHeaderCode(code))
        return code;
    if (code == kCodeContainBroken)
        return kGroupState;
    if (IsAllCode(code))
        return code - kCodeAllFirst;
    for (int group = 0; group < kGroupCount; ++group)
    {
        const GroupInfo& info = kGroups[static_cast<size_t>(group)];
        if (code >= info.m_firstCode && code < info.m_firstCode + info.m_count)
            return group;
    }
    return -1;
}

std::string CLinkGroupTree::RowText(int code)
{
    if (IsHeaderCode(code))
        return kHeaderTexts[code];
    if (code == kCodeContainBroken)
        return "Contain broken";
    if (IsAllCode(code))
        return "All";
    const int value = ValueOfCode(code);
    switch (GroupOfCode(code))
    {
    case kGroupState:
        return std::string(LinkStateName(value));
    case kGroupType:
        return LinkTypeName(value);
    case kGroupProtocol:
        return std::string(LinkProtocolName(value));
    case kGroupInterest:
        return std::string(LinkScopeName(value));
    case kGroupTags:
        return GetLinkKindName(value);
    default:
        return {};
    }
}

int CLinkGroupTree::GetRowCount(int code, const CLinkStats& stats, int half)
{
    // Any half other than kUnique is read as kAll, so the index into the two-element count arrays
    // stays in range.
    half = half == CLinkStats::kUnique ? CLinkStats::kUnique : CLinkStats::kAll;
    // The row shows the pages the flag lists, as a report's "Pages
    // containing broken links" counts them.
    if (code == kCodeContainBroken)
        return stats.m_brokenPages[half];
    // The same figure in every group: each link has exactly one state.
    if (IsAllCode(code))
        return stats.SumStates(half);
    const int value = ValueOfCode(code);
    // A code with no value maps to -1, which FormatRowCount shows as a blank cell.
    if (value < 0)
        return -1;
    switch (GroupOfCode(code))
    {
    case kGroupState:
        // A redirect chain that ends broken is one broken link, as the
        // check's summary counts it: the link on its page.
        if (value == kStateBroken)
            return stats.m_states[half][value] - stats.m_brokenRedirectSteps[half];
        return stats.m_states[half][value];
    case kGroupType:
        return stats.m_linkTypes[half][value];
    case kGroupProtocol:
        return stats.m_protocols[half][value];
    case kGroupInterest:
        return stats.m_scopes[half][value];
    case kGroupTags:
        return stats.m_tagTypes[half][value];
    default:
        return -1;
    }
}

std::string CLinkGroupTree::FormatRowCount(int count)
{
    // Zero and -1 both leave the cell blank; DrawCell relies on that blank to skip the red text of
    // broken rows with nothing in them.
    return count == 0 || count == -1 ? std::string() : FormatCount(count, ',');
}

// ---- Filter and flags -------------------------------------------------------

bool CLinkGroupTree::IsGroupExpanded(int group) const
{
    // Out-of-range groups answer false rather than indexing past the flag arrays.
    return group >= 0 && group < kGroupCount && m_expanded[group];
}

bool CLinkGroupTree::IsGroupAll(int group) const
{
    return group >= 0 && group < kGroupCount && m_all[group];
}

bool CLinkGroupTree::IsCodeChecked(int code) const
{
    const int group = GroupOfCode(code);
    if (group < 0)
        return false;
    // A header's "check" is its expanded flag, which RowImage turns into the expanded or collapsed
    // image.
    if (IsHeaderCode(code))
        return m_expanded[group];
    if (code == kCodeContainBroken)
        return m_filter.m_containsBroken != 0;
    if (IsAllCode(code))
        return m_all[group];
    // A value row is checked when its value's bit is set in the group's mask.
    return MaskHasBit(GroupMask(m_filter, group), ValueOfCode(code));
}

int CLinkGroupTree::RowImage(int code) const
{
    const bool checked = IsCodeChecked(code);
    if (IsHeaderCode(code))
        return checked ? kImageExpanded : kImageCollapsed;
    if (IsLastRowCode(code))
        return checked ? kImageLastChecked : kImageLastUnchecked;
    return checked ? kImageChecked : kImageUnchecked;
}

void CLinkGroupTree::SetFilter(const CLinkViewFilter& filter)
{
    m_filter = filter;
    // State 0 ("Unknown") has no row, so it does not decide the state group.
    m_all[kGroupState] =
        MaskHasRange(m_filter.m_stateMask, 1, kLinkStateCount - 1) && m_filter.m_containsBroken;
    // The other groups need every value from 0 to count - 1.
    for (int group = kGroupType; group < kGroupCount; ++group)
        m_all[group] =
            MaskHasRange(GroupMask(m_filter, group), 0, kGroups[static_cast<size_t>(group)].m_count - 1);
    RefreshAllImages();
}

bool CLinkGroupTree::SetCodeCheck(int code, Action action)
{
    const int group = GroupOfCode(code);
    // Header rows and codes of no group cannot be checked; both report false.
    if (group < 0 || IsHeaderCode(code))
        return false;
    // kSet and kClear force the state; any other action flips the current one.
    const bool on = action == kSet ? true : action == kClear ? false : !IsCodeChecked(code);
    if (code == kCodeContainBroken)
    {
        m_filter.m_containsBroken = on ? 1 : 0;
    }
    else if (IsAllCode(code))
    {
        m_all[group] = on;
        // Setting every bit (-1) or none makes each value row of the group follow the "All" row.
        GroupMask(m_filter, group) = on ? -1 : 0;
        if (group == kGroupState)
            m_filter.m_containsBroken = on ? 1 : 0;
    }
    else
    {
        const int value = ValueOfCode(code);
        // A 32-bit mask has no bit for values outside 0..31.
        if (value < 0 || value > 31)
            return false;
        // The shift is done unsigned so that bit 31 does not overflow a signed int, then cast
        // back.
        const auto bit = static_cast<int32_t>(1u << value);
        int32_t& mask = GroupMask(m_filter, group);
        mask = on ? (mask | bit) : (mask & ~bit);
    }
    // Returns the new check state, not success: clearing a row returns false too.
    return on;
}

// ---- Building ---------------------------------------------------------------

void CLinkGroupTree::Fill(bool oneColumn)
{
    m_oneColumn = oneColumn;
    // Re-derives the "All" flags and images from the current filter before the rows are rebuilt.
    SetFilter(m_filter);
    // Redraw comes back on at the end of RebuildRows.
    SetRedraw(false);
    DeleteAllItems();
    // Every column is removed, so switching between one and three columns rebuilds them from
    // scratch.
    while (GetColumnCount() > 0)
        DeleteColumn(0);

    // The strip is loaded once and reused by later fills.
    if (m_stateImages.IsEmpty())
    {
        m_stateImages = CImageList(kStateImageWidth, 0);
        m_stateImages.AddStrip(LoadBitmapResource(IDB_GROUP_STATES), kMagentaMask);
    }
    SetImageList(&m_stateImages, LVSIL_STATE);
    m_drawCallback = [this](COwnerDrawListCtrl&, int row, int column, QPainter& painter, const QRect& cell,
                            UINT state, const ListColumn& info)
    { return DrawCell(row, column, painter, cell, state, info); };

    const auto text = [](UINT id)
    {
        const char* loaded = LoadResourceString(id);
        return std::string(loaded ? loaded : "");
    };
    if (oneColumn)
    {
        // The single column takes the viewport's width, but never less than the minimum.
        InsertColumn(0, text(IDS_COLUMN_LINKS), LVCFMT_LEFT,
                     std::max(kFirstColumnMinimum, ReportView()->viewport()->width()));
    }
    else
    {
        InsertColumn(0, text(IDS_COLUMN_LINKS), LVCFMT_LEFT, 120);
        InsertColumn(1, text(IDS_COLUMN_TOTAL), LVCFMT_RIGHT, 54);
        InsertColumn(2, text(IDS_COLUMN_UNIQUE), LVCFMT_RIGHT, 54);
    }
    // Only headers are inserted here; RebuildRows adds the children of the groups that are
    // expanded.
    for (int group : kHeaderOrder)
        InsertRow(GetItemCount(), group);
    // Set before RebuildRows and SizeColumns so that resizes and count updates from here on resize
    // the columns.
    m_filled = true;
    RebuildRows();
    SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    EnsureVisible(0);
    SizeColumns();
}

int CLinkGroupTree::InsertRow(int index, int code)
{
    const int row = InsertItem(index, RowText(code));
    SetItemData(row, static_cast<DWORD_PTR>(code));
    // force writes both count cells from the stored stats even where they are unchanged, since the
    // new row has none yet.
    UpdateRowCounts(row, m_stats, true);
    SetRowImage(row);
    return row;
}

void CLinkGroupTree::RebuildRows()
{
    SetRedraw(false);
    for (int group = 0; group < kGroupCount; ++group)
        BuildGroupRows(group);
    SetRedraw(true);
}

void CLinkGroupTree::BuildGroupRows(int group)
{
    // Deleting from the bottom up keeps the indices of rows not yet visited valid.
    for (int row = GetItemCount() - 1; row >= 0; --row)
    {
        const int code = GetRowCode(row);
        if (GroupOfCode(code) == group && !IsHeaderCode(code))
            DeleteItem(row);
    }
    const int header = FindRow(group);
    if (header < 0)
        return;
    if (m_expanded[group])
    {
        // Children follow the header: "All", the values, then for states "Contain broken"; a state
        // group of N states thus gets N + 1 child rows, since state 0 is skipped.
        int at = header + 1;
        InsertRow(at++, kCodeAllFirst + group);
        const GroupInfo& info = kGroups[static_cast<size_t>(group)];
        // "Unknown" is no state a user picks; the state group ends with the
        // pages that contain broken links instead.
        for (int value = group == kGroupState ? 1 : 0; value < info.m_count; ++value)
            InsertRow(at++, info.m_firstCode + value);
        if (group == kGroupState)
            InsertRow(at++, kCodeContainBroken);
    }
    // Refreshes the header's image to show whether it is expanded.
    SetRowImage(header);
}

int CLinkGroupTree::FindRow(int code) const
{
    for (int row = 0; row < GetItemCount(); ++row)
    {
        if (GetRowCode(row) == code)
            return row;
    }
    return -1;
}

int CLinkGroupTree::GetRowCode(int row) const
{
    // An out-of-range row gives -1, which GroupOfCode maps to no group.
    return row >= 0 && row < GetItemCount() ? static_cast<int>(GetItemData(row)) : -1;
}

void CLinkGroupTree::SetRowImage(int row)
{
    // RowImage returns 1-based indices, as the state-image mask expects.
    SetItemState(row, INDEXTOSTATEIMAGEMASK(static_cast<UINT>(RowImage(GetRowCode(row)))),
                 LVIS_STATEIMAGEMASK);
}

void CLinkGroupTree::RefreshAllImages()
{
    for (int row = 0; row < GetItemCount(); ++row)
        SetRowImage(row);
}

int CLinkGroupTree::GetNameColumnContentWidth() const
{
    const QFontMetrics metrics(ReportView()->viewport()->font());
    int text = 0;
    for (int row = 0; row < GetItemCount(); ++row)
        text = std::max(text, metrics.horizontalAdvance(QString::fromStdString(GetItemText(row, 0))));
    // Box width plus the widest name plus margins, but at least what the header text needs.
    const int rows = kStateImageWidth + text + 2 * kCellMargin;
    return std::max(rows, ReportView()->header()->sectionSizeHint(0));
}

void CLinkGroupTree::SizeColumns()
{
    QHeaderView* header = ReportView()->header();
    // Count columns exist only in three-column mode; each widens to its texts up to the maximum.
    if (!m_oneColumn && GetColumnCount() >= 3)
    {
        for (int column : {1, 2})
        {
            std::vector<QString> counts;
            for (int row = 0; row < GetItemCount(); ++row)
                counts.push_back(QString::fromStdString(GetItemText(row, column)));
            WidenColumnToTexts(header, column, counts, 0, kCountColumnMaximum);
        }
    }
    // The name column is sized last, after the count columns have taken their widths.
    AutoSizeListColumn(header, 0, kFirstColumnMinimum);
}

// ---- Counts -----------------------------------------------------------------

void CLinkGroupTree::SetCounts(const CLinkStats& stats)
{
    // Cells are updated before m_stats is replaced, because UpdateRowCounts compares the new
    // figures with m_stats and rewrites only the cells that changed.
    for (int row = 0; row < GetItemCount(); ++row)
        UpdateRowCounts(row, stats, false);
    m_stats = stats;
    // Counts grow as a check goes on; their columns grow with them.
    if (m_filled)
        SizeColumns();
}

void CLinkGroupTree::UpdateRowCounts(int row, const CLinkStats& stats, bool force)
{
    // Without count columns there is nothing to write.
    if (m_oneColumn || GetColumnCount() < 3)
        return;
    const int code = GetRowCode(row);
    for (int half : {CLinkStats::kAll, CLinkStats::kUnique})
    {
        const int count = GetRowCount(code, stats, half);
        if (force || count != GetRowCount(code, m_stats, half))
            SetItemText(row, half == CLinkStats::kAll ? 1 : 2, FormatRowCount(count));
    }
}

// ---- Actions ----------------------------------------------------------------

void CLinkGroupTree::OnRowAction(int row, bool inform, Action action)
{
    const int code = GetRowCode(row);
    const int group = GroupOfCode(code);
    if (group < 0)
        return;
    if (!IsHeaderCode(code))
    {
        SetCodeCheck(code, action);
        // An "All" row changes every row of its group, and for states the "Contain broken" row
        // too, so all images are redrawn.
        if (IsAllCode(code))
            RefreshAllImages();
        else
            SetRowImage(row);
        if (inform)
            InformOwner();
        return;
    }

    // The top row is remembered so that the rebuild does not make the list jump.
    const int top = GetTopIndex();
    m_expanded[group] = action == kSet ? true : action == kClear ? false : !m_expanded[group];
    RebuildRows();
    const int header = FindRow(group);
    auto* view = ReportView();
    // The old top row may be gone after a collapse near the end; then the scroll position is left
    // as is.
    if (top < GetItemCount())
        view->scrollTo(view->model()->index(top, 0), QAbstractItemView::PositionAtTop);
    if (m_expanded[group])
    {
        // Scrolling to the group's last child first, then to its header, shows as much of the
        // opened group as fits.
        int last = header;
        while (last + 1 < GetItemCount() && !IsHeaderCode(GetRowCode(last + 1)))
            ++last;
        EnsureVisible(last);
    }
    // Last, so that a group taller than the page keeps its header in view.
    EnsureVisible(header);
    SetItemState(header, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SizeColumns();
}

void CLinkGroupTree::ToggleSelectedRows()
{
    // Codes, not rows: collapsing a group moves or removes the rows after it.
    std::vector<int> codes;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        codes.push_back(GetRowCode(row));
    bool changed = false;
    for (int code : codes)
    {
        const int row = FindRow(code);
        if (row < 0)
            continue;
        OnRowAction(row, false, kToggle);
        // Only check changes alter the filter; expanding or collapsing does not, and the owner
        // hears of all changes once.
        changed = changed || !IsHeaderCode(code);
    }
    if (changed)
        InformOwner();
}

void CLinkGroupTree::InformOwner()
{
    // The callback may be unset; then changes are kept silently.
    if (m_filterChanged)
        m_filterChanged(m_filter);
}

bool CLinkGroupTree::IsOnCheckBox(int row, const QPoint& point) const
{
    QRect icon;
    if (!GetItemRect(row, icon, LVIR_ICON))
        return false;
    const int width = m_stateImages.GetIconSize().width();
    // The check box is the state image just left of the icon rectangle, as wide as one image of
    // the strip.
    return QRect(icon.left() - width, icon.top(), width, icon.height()).contains(point);
}

// ---- Input and drawing ------------------------------------------------------

bool CLinkGroupTree::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* rows = ReportView()->viewport();
    // The rows' width changes without the list's when the vertical scroll
    // bar comes or goes.
    if (watched == rows && event->type() == QEvent::Resize && m_filled)
        SizeColumns();
    if (watched == rows &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
    {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button toggles; other buttons get the default handling.
        if (mouse->button() != Qt::LeftButton)
            return CListCtrl::eventFilter(watched, event);
        const QPoint at = mouse->position().toPoint();
        const int row = HitTest(at);
        const bool onBox = row >= 0 && IsOnCheckBox(row, at);
        if (event->type() == QEvent::MouseButtonPress)
        {
            // A press away from the box falls through to the list's own selection handling.
            if (!onBox)
                return CListCtrl::eventFilter(watched, event);
            OnRowAction(row, true, kToggle);
            return true;
        }
        // A double-click on a box toggles that row; elsewhere it toggles the first selected row,
        // so double-clicking a header opens or closes it.
        const int target = onBox ? row : GetNextItem(-1, LVNI_SELECTED);
        if (target >= 0)
            OnRowAction(target, true, kToggle);
        // The double-click is consumed so the list does not act on it too.
        return true;
    }
    if (watched == ReportView() && event->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
        if (plain &&
            (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
        {
            // The base filter still sees the key before the selected rows toggle.
            CListCtrl::eventFilter(watched, event); // the key is still announced
            ToggleSelectedRows();
            return true;
        }
    }
    return CListCtrl::eventFilter(watched, event);
}

void CLinkGroupTree::resizeEvent(QResizeEvent* event)
{
    COwnerDrawListCtrl::resizeEvent(event);
    // The names take whatever room the list gains or loses, so that no name
    // is cut while the pane has room for it.
    if (m_filled)
        SizeColumns();
}

bool CLinkGroupTree::DrawCell(int row, int column, QPainter& painter, const QRect& cell, UINT state,
                              const ListColumn& columnInfo)
{
    const QWidget* focus = QApplication::focusWidget();
    const bool focused = focus && (focus == this || focus == RowsWidget());
    // Selected rows keep the list's default drawing.
    if (ChooseRowLook(state, focused, (GetStyle() & LVS_SHOWSELALWAYS) != 0).m_lookSelected)
        return false;
    const int code = GetRowCode(row);
    if (IsHeaderCode(code))
    {
        // The band is inset by a pixel at top and bottom so header rows stay apart from their
        // neighbours.
        painter.fillRect(cell.adjusted(0, 1, 0, -1), kHeaderBand);
        DrawListCellText(painter, row, column, cell, columnInfo.m_format);
        return true;
    }
    QColor text;
    if (IsAllCode(code))
        text = kAllText;
    else if (code == kCodeContainBroken && !GetItemText(row, 1).empty())
        text = kContainBrokenText;
    else if (code == kCodeStateFirst + kStateBroken && !GetItemText(row, 1).empty())
        text = kBrokenText;
    // Rows with no special colour fall back to the default drawing.
    if (!text.isValid())
        return false;
    painter.setPen(text);
    DrawListCellText(painter, row, column, cell, columnInfo.m_format);
    return true;
}
