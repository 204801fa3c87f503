#include "platform/ui/DialogLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace
{
// Descriptions are drawn by hand: places that overlap by a unit still
// stand apart, lefts a few units apart start the same column, and a control
// reaching a couple of units into the next column does not cover it.
constexpr int kOverlapSlack = 1;
constexpr int kColumnSlack = 4;
constexpr int kSpanSlack = 2;
// A gap in the button row wider than this keeps the buttons left of it
// apart from the others.
constexpr int kButtonGroupGap = 10;

using Items = std::vector<CLayoutItem>;

// Splits items where a gap crosses all of them: across (rows) or down.
std::vector<Items> Cut(Items items, bool rows)
{
    const auto start = [rows](const CLayoutItem& item) { return rows ? item.m_rect.m_top : item.m_rect.m_left; };
    const auto end = [rows](const CLayoutItem& item) { return rows ? item.m_rect.m_bottom : item.m_rect.m_right; };
    std::stable_sort(items.begin(), items.end(),
                     [&](const CLayoutItem& a, const CLayoutItem& b) { return start(a) < start(b); });
    std::vector<Items> parts;
    int reach = INT_MIN;
    for (CLayoutItem& item : items)
    {
        if (parts.empty() || start(item) >= reach - kOverlapSlack)
        {
            parts.emplace_back();
            reach = end(item);
        }
        else
        {
            reach = std::max(reach, end(item));
        }
        parts.back().push_back(item);
    }
    return parts;
}

bool SideBySide(const Items& row)
{
    for (const Items& column : Cut(row, false))
    {
        if (column.size() != 1)
            return false;
    }
    return true;
}

CLayoutItem Holding(QLayout* layout, const Items& items)
{
    CLayoutItem joined;
    joined.m_layout = layout;
    joined.m_rect = items.front().m_rect;
    for (const CLayoutItem& item : items)
    {
        joined.m_rect = joined.m_rect.United(item.m_rect);
        joined.m_stretchX = joined.m_stretchX || item.m_stretchX;
        joined.m_stretchY = joined.m_stretchY || item.m_stretchY;
    }
    return joined;
}

void AddToBox(QBoxLayout* box, const CLayoutItem& item, int stretch, Qt::Alignment alignment)
{
    if (item.m_widget)
    {
        box->addWidget(item.m_widget, stretch, alignment);
        return;
    }
    box->addLayout(item.m_layout, stretch);
    if (alignment)
        box->setAlignment(item.m_layout, alignment);
}

CLayoutItem Joined(Items items);

// Rows stacked in one grid: the controls of rows that stand side by side
// take the columns their lefts fall in; any other row spans all columns.
CLayoutItem Grid(const std::vector<Items>& rows)
{
    struct Row
    {
        Items m_cells;
        bool m_sideBySide = false;
    };
    std::vector<Row> laid;
    std::vector<int> lefts;
    Items all;
    for (const Items& row : rows)
    {
        all.insert(all.end(), row.begin(), row.end());
        Row line;
        line.m_sideBySide = SideBySide(row);
        if (line.m_sideBySide)
        {
            line.m_cells = row;
            std::sort(line.m_cells.begin(), line.m_cells.end(),
                      [](const CLayoutItem& a, const CLayoutItem& b) { return a.m_rect.m_left < b.m_rect.m_left; });
            for (const CLayoutItem& cell : line.m_cells)
                lefts.push_back(cell.m_rect.m_left);
        }
        else
        {
            line.m_cells.push_back(Joined(row));
        }
        laid.push_back(std::move(line));
    }
    std::sort(lefts.begin(), lefts.end());
    std::vector<int> starts;
    for (int left : lefts)
    {
        if (starts.empty() || left > starts.back() + kColumnSlack)
            starts.push_back(left);
    }
    if (starts.empty())
        starts.push_back(0);
    const int columns = static_cast<int>(starts.size());
    const auto columnOf = [&starts](int left) {
        int column = 0;
        for (size_t i = 0; i < starts.size(); ++i)
        {
            if (starts[i] <= left + kColumnSlack)
                column = static_cast<int>(i);
        }
        return column;
    };
    const auto lastColumnBefore = [&starts](int right) {
        int column = 0;
        for (size_t i = 0; i < starts.size(); ++i)
        {
            if (starts[i] < right - kSpanSlack)
                column = static_cast<int>(i);
        }
        return column;
    };
    // A stack of lone buttons (a dialog's side column) is as wide as its
    // widest button; elsewhere buttons keep their size.
    const bool buttonStack = std::all_of(laid.begin(), laid.end(), [](const Row& row) {
        return row.m_sideBySide && row.m_cells.size() == 1 && row.m_cells.front().m_pushButton;
    });
    int rightEdge = INT_MIN;
    for (const CLayoutItem& item : all)
        rightEdge = std::max(rightEdge, item.m_rect.m_right);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    std::vector<bool> stretchColumn(static_cast<size_t>(columns), false);
    bool anyColumnStretch = false;
    bool anyRowStretch = false;
    bool wideRowStretches = false;
    for (int r = 0; r < static_cast<int>(laid.size()); ++r)
    {
        const Row& row = laid[static_cast<size_t>(r)];
        int rowStretch = 0;
        const int count = static_cast<int>(row.m_cells.size());
        for (int i = 0; i < count; ++i)
        {
            const CLayoutItem& cell = row.m_cells[static_cast<size_t>(i)];
            int first = 0;
            int last = columns - 1;
            if (row.m_sideBySide)
            {
                first = columnOf(cell.m_rect.m_left);
                if (i + 1 < count)
                    last = columnOf(row.m_cells[static_cast<size_t>(i) + 1].m_rect.m_left) - 1;
                last = std::max(first, std::min(last, lastColumnBefore(cell.m_rect.m_right)));
            }
            else
            {
                wideRowStretches = wideRowStretches || cell.m_stretchX;
            }
            Qt::Alignment alignment;
            if (cell.m_keepWidth && !buttonStack)
            {
                const bool atRight = cell.m_pushButton && count > 1 && i == count - 1 &&
                                     cell.m_rect.m_right >= rightEdge - kColumnSlack;
                alignment = (atRight ? Qt::AlignRight : Qt::AlignLeft) |
                            (cell.m_stretchY ? Qt::AlignTop : Qt::AlignVCenter);
            }
            if (cell.m_widget)
                grid->addWidget(cell.m_widget, r, first, 1, last - first + 1, alignment);
            else
                grid->addLayout(cell.m_layout, r, first, 1, last - first + 1, alignment);
            if (cell.m_stretchX && row.m_sideBySide)
            {
                stretchColumn[static_cast<size_t>(last)] = true;
                anyColumnStretch = true;
            }
            if (cell.m_stretchY)
                rowStretch = std::max(rowStretch, cell.m_rect.Height());
        }
        if (rowStretch > 0)
        {
            grid->setRowStretch(r, rowStretch);
            anyRowStretch = true;
        }
    }
    for (int column = 0; column < columns; ++column)
    {
        if (stretchColumn[static_cast<size_t>(column)])
            grid->setColumnStretch(column, 1);
    }
    if (!anyColumnStretch)
    {
        // A row spanning the grid that takes width gets it through the
        // last column; otherwise the controls keep to the left.
        grid->setColumnStretch(wideRowStretches ? columns - 1 : columns, 1);
    }
    // Without a row that takes the spare height the rows keep together at
    // the top.
    if (!anyRowStretch)
        grid->setRowStretch(static_cast<int>(laid.size()), 1);
    return Holding(grid, all);
}

// Columns side by side, each laid out on its own.
CLayoutItem Columns(const std::vector<Items>& columns)
{
    auto* box = new QHBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    Items all;
    bool anyStretch = false;
    for (const Items& column : columns)
    {
        const CLayoutItem item = Joined(column);
        all.insert(all.end(), column.begin(), column.end());
        AddToBox(box, item, item.m_stretchX ? item.m_rect.Width() : 0,
                 item.m_keepWidth ? Qt::AlignTop | Qt::AlignLeft : Qt::Alignment());
        anyStretch = anyStretch || item.m_stretchX;
    }
    if (!anyStretch)
        box->addStretch(1);
    return Holding(box, all);
}

CLayoutItem Joined(Items items)
{
    if (items.size() == 1)
        return items.front();
    const std::vector<Items> rows = Cut(items, true);
    if (rows.size() > 1 || SideBySide(items))
        return Grid(rows);
    const std::vector<Items> columns = Cut(items, false);
    if (columns.size() > 1)
        return Columns(columns);
    // Controls drawn over each other (a message shown in place of a page)
    // are stacked instead.
    std::stable_sort(items.begin(), items.end(),
                     [](const CLayoutItem& a, const CLayoutItem& b) { return a.m_rect.m_top < b.m_rect.m_top; });
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    for (const CLayoutItem& item : items)
        AddToBox(box, item, item.m_stretchY ? item.m_rect.Height() : 0, {});
    return Holding(box, items);
}

QLayout* ButtonRow(Items buttons, int leftEdge)
{
    std::sort(buttons.begin(), buttons.end(),
              [](const CLayoutItem& a, const CLayoutItem& b) { return a.m_rect.m_left < b.m_rect.m_left; });
    // The row's spare width goes into its widest gap, counting the one
    // left of the first button.
    size_t split = 0;
    int widest = buttons.front().m_rect.m_left - leftEdge;
    for (size_t i = 1; i < buttons.size(); ++i)
    {
        const int gap = buttons[i].m_rect.m_left - buttons[i - 1].m_rect.m_right;
        if (gap > widest)
        {
            widest = gap;
            split = i;
        }
    }
    // Buttons that start at the left edge with no gap worth the name keep
    // to the left (a page's "Properties..."); any other row keeps to the
    // right, as dialog buttons do.
    if (widest <= kButtonGroupGap)
        split = buttons.size();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        if (i == split)
            row->addStretch(1);
        AddToBox(row, buttons[i], 0, {});
    }
    if (split == buttons.size())
        row->addStretch(1);
    return row;
}
} // namespace

CUnitRect CUnitRect::United(const CUnitRect& other) const
{
    return {std::min(m_left, other.m_left), std::min(m_top, other.m_top), std::max(m_right, other.m_right),
            std::max(m_bottom, other.m_bottom)};
}

QLayout* LayOutItems(std::vector<CLayoutItem> items, bool splitButtonRow)
{
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    if (items.empty())
        return outer;
    int leftEdge = INT_MAX;
    for (const CLayoutItem& item : items)
        leftEdge = std::min(leftEdge, item.m_rect.m_left);
    Items buttons;
    if (splitButtonRow)
    {
        std::vector<Items> rows = Cut(items, true);
        const Items& last = rows.back();
        if (rows.size() > 1 &&
            std::all_of(last.begin(), last.end(), [](const CLayoutItem& item) { return item.m_pushButton; }))
        {
            buttons = last;
            rows.pop_back();
            items.clear();
            for (const Items& row : rows)
                items.insert(items.end(), row.begin(), row.end());
        }
    }
    AddToBox(outer, Joined(items), 1, {});
    if (!buttons.empty())
        outer->addLayout(ButtonRow(std::move(buttons), leftEdge));
    return outer;
}
