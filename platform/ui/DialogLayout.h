#pragma once
// The layout half of the dialog builder (DialogBuilder.h): turns controls
// with places in dialog units into nested Qt layouts. Internal to the
// window layer.

#include <QtGlobal>

#include <vector>

class QLayout;
class QWidget;

// A place in dialog units; right and bottom are the first unit outside.
struct CUnitRect
{
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;

    int Width() const { return m_right - m_left; }
    int Height() const { return m_bottom - m_top; }
    CUnitRect United(const CUnitRect& other) const;
};

// One control (or controls already joined, as an edit with its spin box)
// to be placed: exactly one of m_widget and m_layout.
struct CLayoutItem
{
    CUnitRect m_rect;
    QWidget* m_widget = nullptr;
    QLayout* m_layout = nullptr;
    bool m_stretchX = false;   // takes spare width
    bool m_stretchY = false;   // takes spare height
    bool m_keepWidth = false;  // keeps its own width in a wider cell
    bool m_pushButton = false; // a command button
};

// The items of one dialog (or group box) area as one layout: its bottom row
// of push buttons split off when splitButtonRow is set, the rest cut into
// rows and columns. The layout has no margins of its own.
QLayout* LayOutItems(std::vector<CLayoutItem> items, bool splitButtonRow);
