#pragma once
// Builds a dialog's controls from its description (ResourceTypes.h) with Qt
// layouts that keep the arrangement the description's places show:
// - the push buttons of the description's last row become the button row
//   at the bottom, right-aligned, any buttons that stand apart at its left
//   (a "Settings..." beside OK and Cancel) kept there;
// - the rest is cut where a horizontal gap crosses all of it (rows) or a
//   vertical gap does (columns), again within each part; rows of single
//   controls share one grid, so labels and fields line up in columns as
//   their x positions say, and a control covering several columns spans
//   them;
// - a group box holds the controls inside its rectangle, laid out the same
//   way;
// - a spin box is attached to the edit it stands against (SpinBuddy.h) and
//   sits flush with it;
// - a label's mnemonic leads to the field that follows it in the
//   description (its tab order); a label with a mnemonic and no field after
//   it shows its text without the '&';
// - fields, lists and trees are at least as large as described (dialog
//   units of the dialog's font), a kControlPath field at least 40 average
//   characters wide; fields, lists, trees and page areas (empty labels of
//   several lines) take the spare room, buttons keep their size.
// Every control gets its id (CDialog::SetDlgItem) in description order, so
// radio groups start where the description says; combo boxes get their
// items, and the dialog its caption and at least its described size.

#include "platform/ui/ResourceTypes.h"

#include <QSize>
#include <QString>

class CDialog;
class QFont;
class QWidget;

// Fills dialog, which must not have a layout yet; false when it has one.
bool BuildDialogFromDescription(CDialog& dialog, const DialogDesc& description);

// The widget a control kind becomes (without its place); exposed for tests.
QWidget* CreateControl(const ControlDesc& control);

// Dialog units of a font: a quarter of the average width of its letters
// across, an eighth of its line height down.
struct CDialogUnits
{
    double m_x = 1.5;
    double m_y = 1.625;

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
};
CDialogUnits DialogUnitsOf(const QFont& font);

// The size a description gives its dialog, in pixels of font.
QSize DescribedSize(const DialogDesc& description, const QFont& font);

// The smallest width a field (edit, combo box) of the description gets in
// a dialog with font; 0 for other kinds.
int MinimumFieldWidth(const ControlDesc& control, const QFont& font);

// A control text as shown: every single '&' (a mnemonic mark) left out,
// "&&" as one '&'.
QString WithoutMnemonics(const QString& text);
