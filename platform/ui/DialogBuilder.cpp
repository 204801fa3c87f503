/*
 * Turns a dialog description into widgets and a layout. CreateControl makes one widget per
 * description entry, and AttachLabels links each mnemonic to the field after it. A spin box and
 * its edit become one flush row item, and every other control becomes a layout item whose stretch
 * and width rules depend on its kind. Group boxes then take the items whose centres fall inside
 * them into a nested layout of their own, and LayOutItems arranges the rest. Sizes are in dialog
 * units, a quarter of the average character width and an eighth of the font height, converted
 * through DialogUnitsOf.
 */
#include "platform/ui/DialogBuilder.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/SpinBuddy.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TreeCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A push button as wide as its description says, or as its text and icon
// need when that is more: the style's own minimum (80 pixels in some) would
// make a "..." button as wide as OK.
class CDescribedButton : public QPushButton
{
public:
    CDescribedButton(const QString& text, int describedWidth) : QPushButton(text), m_describedWidth(describedWidth) {}

    QSize sizeHint() const override { return Fitted(QPushButton::sizeHint()); }
    QSize minimumSizeHint() const override { return Fitted(QPushButton::minimumSizeHint()); }

private:
    QSize Fitted(QSize hint) const
    {
        // Content width is the text without mnemonics, plus twice the style's button margin, plus
        // 4; an icon adds its width plus 4. Text 30 pixels wide with a margin of 6 gives 46. A
        // described width of 50 units at 1.5 pixels per unit gives 75, and the larger value, 75,
        // is used.
        int content = fontMetrics().horizontalAdvance(WithoutMnemonics(text())) +
                      2 * style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) + 4;
        if (!icon().isNull())
            content += iconSize().width() + 4;
        hint.setWidth(std::max(DialogUnitsOf(font()).ToPixelsX(m_describedWidth), content));
        return hint;
    }

    int m_describedWidth;
};
} // namespace

QWidget* CreateControl(const ControlDesc& control)
{
    // A null text becomes empty, so a control without a caption still gets a widget.
    const QString text = QString::fromUtf8(control.m_text ? control.m_text : "");
    QWidget* widget = nullptr;
    switch (control.m_kind)
    {
    case ControlKind::Static: {
        auto* label = new QLabel(text);
        // Text that runs over several lines of its place wraps.
        if (control.m_height >= 16)
        {
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        widget = label;
        break;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text);
        edit->setReadOnly(control.m_flags & kControlReadOnly);
        // The validator accepts only the digits 0 to 9, so a sign or a blank is refused, while an
        // empty field passes.
        if (control.m_flags & kControlDigits)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        widget = edit;
        break;
    }
    case ControlKind::Password: {
        auto* edit = new QLineEdit(text);
        edit->setEchoMode(QLineEdit::Password);
        widget = edit;
        break;
    }
    case ControlKind::MultiEdit: {
        auto* edit = new QPlainTextEdit(text);
        edit->setReadOnly(control.m_flags & kControlReadOnly);
        widget = edit;
        break;
    }
    case ControlKind::Button: widget = new CDescribedButton(text, control.m_width); break;
    case ControlKind::DefButton: {
        auto* button = new CDescribedButton(text, control.m_width);
        button->setDefault(true);
        widget = button;
        break;
    }
    case ControlKind::Check: widget = new QCheckBox(text); break;
    case ControlKind::Radio: widget = new QRadioButton(text); break;
    case ControlKind::DropList:
    case ControlKind::Combo: {
        auto* combo = new QComboBox;
        // DropList and Combo share this code; only Combo is editable and so has a line edit.
        combo->setEditable(control.m_kind == ControlKind::Combo);
        if (control.m_items)
            combo->addItems(QString::fromUtf8(control.m_items).split('\n', Qt::SkipEmptyParts));
        widget = combo;
        break;
    }
    case ControlKind::List: widget = new CListCtrl; break;
    case ControlKind::Tree: widget = new CTreeCtrl; break;
    case ControlKind::Group: widget = new QGroupBox(text); break;
    case ControlKind::Spin: widget = new CSpinButton; break;
    case ControlKind::Progress: widget = new QProgressBar; break;
    case ControlKind::Picture: {
        auto* picture = new QLabel;
        picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        widget = picture;
        break;
    }
    }
    // Applied after the switch so that every kind takes the disabled and hidden flags.
    widget->setEnabled(!(control.m_flags & kControlDisabled));
    if (control.m_flags & kControlHidden)
        widget->setVisible(false);
    return widget;
}


namespace
{
// The visible height of a combo box: its description counts the open list.
constexpr int kComboHeight = 14;
// A field for a URL or path shows this many average characters.
constexpr int kPathCharacters = 40;
// An empty label this tall is an area a dialog fills itself (a page, a
// picture drawn later).
constexpr int kAreaHeight = 40;

bool IsField(ControlKind kind)
{
    // These single-line fields get the field width from MinimumFieldWidth, including the path
    // width.
    return kind == ControlKind::Edit || kind == ControlKind::Password || kind == ControlKind::Combo ||
           kind == ControlKind::DropList;
}

// Controls a label's mnemonic can lead to.
bool TakesFocus(ControlKind kind)
{
    return IsField(kind) || kind == ControlKind::MultiEdit || kind == ControlKind::List ||
           kind == ControlKind::Tree || kind == ControlKind::Spin;
}

bool IsArea(const ControlDesc& control)
{
    // An empty static or a picture at least 40 units tall; ItemOf lets such an area stretch
    // vertically.
    return (control.m_kind == ControlKind::Static && !*control.m_text && control.m_height >= kAreaHeight) ||
           (control.m_kind == ControlKind::Picture && control.m_height >= kAreaHeight);
}

CUnitRect PlaceOf(const ControlDesc& control)
{
    // A combo box counts only its closed height, so one described as 60 tall is placed as 14. At x
    // 12, y 20 and width 60 that gives the rect from 12,20 to 72,34. Heights below 1 become 1, so
    // every place has some extent.
    const bool combo = control.m_kind == ControlKind::Combo || control.m_kind == ControlKind::DropList;
    const int height = combo ? std::min(control.m_height, kComboHeight) : control.m_height;
    return {control.m_x, control.m_y, control.m_x + control.m_width, control.m_y + std::max(height, 1)};
}

bool Overlaps(int a0, int a1, int b0, int b1)
{
    // The ranges are half-open: 0 to 10 and 10 to 20 touch but do not overlap.
    return a0 < b1 && b0 < a1;
}

// The edit a spin box steps: the one it stands against on its row, or else
// the control before it in the description, as a dialog's auto-buddy does.
int SpinBuddyIndex(const DialogDesc& description, size_t spin)
{
    const CUnitRect place = PlaceOf(description.m_controls[spin]);
    for (size_t i = 0; i < description.m_controls.size(); ++i)
    {
        const ControlDesc& control = description.m_controls[i];
        const CUnitRect edit = PlaceOf(control);
        // Matches an edit whose right edge is within 3 units of the spin's left edge and that
        // shares some of its rows. An edit at x 10 with width 40 ends at 50, so it matches a spin
        // at x 52.
        if (control.m_kind == ControlKind::Edit && std::abs(edit.m_right - place.m_left) <= 3 &&
            Overlaps(edit.m_top, edit.m_bottom, place.m_top, place.m_bottom))
            return static_cast<int>(i);
    }
    // The preceding control is the fallback only when it is an edit; otherwise the spin has no
    // buddy and is laid out alone.
    if (spin > 0 && description.m_controls[spin - 1].m_kind == ControlKind::Edit)
        return static_cast<int>(spin) - 1;
    return -1;
}

// Gives every label with a mnemonic the field that follows it; a mnemonic
// with nowhere to go is left out of the text rather than shown as '&'. A
// label that the dialog fills later (an id, no text) and stands before a
// field gets it too.
void AttachLabels(const DialogDesc& description, const std::vector<QWidget*>& widgets)
{
    const auto& controls = description.m_controls;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto* label = qobject_cast<QLabel*>(widgets[i]);
        if (controls[i].m_kind != ControlKind::Static || !label)
            continue;
        // Any '&' counts, a doubled one that shows as a literal ampersand included.
        const bool mnemonic = label->text().contains('&');
        const bool filledLater = controls[i].m_id != 0 && !*controls[i].m_text;
        if (!mnemonic && !filledLater)
            continue;
        QWidget* field = nullptr;
        // Controls that take no focus, such as a group box or a check box, are skipped, and
        // another static ends the search. A label filled later only links to a field that directly
        // follows it.
        for (size_t next = i + 1; next < controls.size() && !field; ++next)
        {
            if (TakesFocus(controls[next].m_kind))
                field = widgets[next];
            else if (controls[next].m_kind == ControlKind::Static || filledLater)
                break;
        }
        if (field)
            label->setBuddy(field);
        else if (mnemonic)
            label->setText(WithoutMnemonics(label->text()));
    }
}

CLayoutItem ItemOf(const ControlDesc& control, QWidget* widget, const CDialogUnits& units)
{
    CLayoutItem item;
    item.m_rect = PlaceOf(control);
    item.m_widget = widget;
    const bool area = IsArea(control);
    switch (control.m_kind)
    {
    case ControlKind::Edit:
    case ControlKind::Password:
        // A digits-only edit keeps its width instead of stretching.
        item.m_stretchX = !(control.m_flags & kControlDigits);
        item.m_keepWidth = !item.m_stretchX;
        break;
    case ControlKind::Combo: item.m_stretchX = true; break;
    case ControlKind::DropList: item.m_keepWidth = true; break;
    case ControlKind::MultiEdit:
    case ControlKind::List:
    case ControlKind::Tree:
        item.m_stretchX = true;
        item.m_stretchY = true;
        break;
    case ControlKind::Button:
    case ControlKind::DefButton:
        item.m_pushButton = true;
        item.m_keepWidth = true;
        break;
    case ControlKind::Check:
    case ControlKind::Radio:
        // As wide as box and text: a click beyond the text is not a click
        // on the box.
        item.m_keepWidth = true;
        break;
    case ControlKind::Picture:
        // A small picture keeps its width; an area-sized one stretches vertically instead.
        item.m_keepWidth = !area;
        item.m_stretchY = area;
        break;
    case ControlKind::Static:
        item.m_stretchX = area;
        item.m_stretchY = area;
        break;
    default: break;
    }
    // The stretch flag widens any kind, even one that otherwise keeps its width.
    if (control.m_flags & kControlStretch)
        item.m_stretchX = true;

    const int width = units.ToPixelsX(control.m_width);
    // The order decides which rule applies. A line edit that keeps its width is fixed to the field
    // width, and other fields get that width as a minimum. Stretching areas and pictures get their
    // described size as a minimum, and a wrapping label gets its described width.
    if (item.m_keepWidth && qobject_cast<QLineEdit*>(widget))
        widget->setFixedWidth(MinimumFieldWidth(control, widget->font()));
    else if (IsField(control.m_kind))
        widget->setMinimumWidth(MinimumFieldWidth(control, widget->font()));
    else if (item.m_stretchY || control.m_kind == ControlKind::Picture)
        widget->setMinimumSize(width, units.ToPixelsY(control.m_height));
    else if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap())
        widget->setMinimumWidth(width);
    return item;
}

// A group box holds, and lays out, the controls inside its place.
void FillGroups(const DialogDesc& description, const std::vector<QWidget*>& widgets,
                std::vector<CLayoutItem>& items)
{
    for (size_t g = 0; g < description.m_controls.size(); ++g)
    {
        const ControlDesc& group = description.m_controls[g];
        if (group.m_kind != ControlKind::Group)
            continue;
        const CUnitRect frame = PlaceOf(group);
        std::vector<CLayoutItem> inside;
        for (auto it = items.begin(); it != items.end();)
        {
            // Membership is decided by the centre point, strictly inside the frame, so a control
            // straddling the border belongs to the group only when its centre does.
            const int x = (it->m_rect.m_left + it->m_rect.m_right) / 2;
            const int y = (it->m_rect.m_top + it->m_rect.m_bottom) / 2;
            // The group's own widget is never taken in as one of its contents.
            if (it->m_widget != widgets[g] && x > frame.m_left && x < frame.m_right && y > frame.m_top &&
                y < frame.m_bottom)
            {
                inside.push_back(*it);
                it = items.erase(it);
            }
            else
            {
                ++it;
            }
        }
        CLayoutItem box;
        box.m_rect = frame;
        box.m_widget = widgets[g];
        for (const CLayoutItem& item : inside)
        {
            // The box stretches when anything inside it does, so a stretching list inside a group
            // still grows with the dialog.
            box.m_stretchX = box.m_stretchX || item.m_stretchX;
            box.m_stretchY = box.m_stretchY || item.m_stretchY;
        }
        // The group box gets a layout of its own holding the inner items; the outer layout sees
        // only the box.
        auto* layout = new QVBoxLayout(widgets[g]);
        layout->addLayout(LayOutItems(std::move(inside), false));
        // The box is pushed only after the scan, so it is never taken as its own content. A later
        // group whose frame contains this box's centre takes the whole box in.
        items.push_back(box);
    }
}
} // namespace

int CDialogUnits::ToPixelsX(int units) const
{
    // Rounded to the nearest pixel: 10 units at 1.5 pixels per unit give 15.
    return static_cast<int>(std::lround(units * m_x));
}

int CDialogUnits::ToPixelsY(int units) const
{
    return static_cast<int>(std::lround(units * m_y));
}

CDialogUnits DialogUnitsOf(const QFont& font)
{
    const QFontMetricsF metrics(font);
    // The average width is taken over the 52 letters, and a quarter of it makes one horizontal
    // unit. Letters 6 pixels wide on average and a 16-pixel line give 1.5 and 2 pixels per unit.
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    CDialogUnits units;
    units.m_x = metrics.horizontalAdvance(letters) / letters.size() / 4.0;
    units.m_y = metrics.height() / 8.0;
    return units;
}

QSize DescribedSize(const DialogDesc& description, const QFont& font)
{
    const CDialogUnits units = DialogUnitsOf(font);
    // At 1.5 and 2 pixels per unit, a 200 by 100 unit description gives 300 by 200 pixels.
    return {units.ToPixelsX(description.m_width), units.ToPixelsY(description.m_height)};
}

int MinimumFieldWidth(const ControlDesc& control, const QFont& font)
{
    if (!IsField(control.m_kind))
        return 0;
    const CDialogUnits units = DialogUnitsOf(font);
    int width = units.ToPixelsX(control.m_width);
    // A path field is at least 40 average characters, that is 160 units, wide: 240 pixels at 1.5
    // per unit.
    if (control.m_flags & kControlPath)
        width = std::max(width, units.ToPixelsX(4 * kPathCharacters));
    return width;
}

QString WithoutMnemonics(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        // A doubled '&' gives one literal '&', an '&' before another character keeps only that
        // character, and a trailing '&' is dropped. "Save &As && Exit" becomes "Save As & Exit".
        if (text[i] == '&')
        {
            if (i + 1 < text.size() && text[i + 1] == '&')
                shown += '&';
            ++i;
            if (i < text.size() && text[i] != '&')
                shown += text[i];
            continue;
        }
        shown += text[i];
    }
    return shown;
}

bool BuildDialogFromDescription(CDialog& dialog, const DialogDesc& description)
{
    // A dialog that already has a layout is left as it is, and false is returned.
    if (dialog.layout())
        return false;
    dialog.setWindowTitle(QString::fromUtf8(description.m_caption));
    const CDialogUnits units = DialogUnitsOf(dialog.font());
    const auto& controls = description.m_controls;

    std::vector<QWidget*> widgets;
    widgets.reserve(controls.size());
    // Widgets are indexed like the description entries, and every later pass relies on that.
    for (const ControlDesc& control : controls)
        widgets.push_back(CreateControl(control));
    AttachLabels(description, widgets);

    std::vector<CLayoutItem> items;
    std::vector<bool> joined(controls.size(), false);
    // Spin pairs are built first, and joined marks both members so the general pass below skips
    // them.
    for (size_t i = 0; i < controls.size(); ++i)
    {
        if (controls[i].m_kind != ControlKind::Spin)
            continue;
        const int buddy = SpinBuddyIndex(description, i);
        if (buddy < 0)
            continue;
        auto* spin = qobject_cast<QSpinBox*>(widgets[i]);
        auto* edit = qobject_cast<QLineEdit*>(widgets[static_cast<size_t>(buddy)]);
        SetSpinBuddy(spin, edit);
        // The pair sits flush, as one control.
        // A number with arrows keeps its width.
        CLayoutItem pair = ItemOf(controls[static_cast<size_t>(buddy)], edit, units);
        // The edit is fixed to its field width whatever ItemOf chose, so the pair neither
        // stretches nor grows.
        pair.m_keepWidth = true;
        edit->setFixedWidth(MinimumFieldWidth(controls[static_cast<size_t>(buddy)], edit->font()));
        auto* box = new QHBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        box->addWidget(edit);
        box->addWidget(spin);
        // The item now carries the row layout instead of a widget, and its place spans both the
        // edit and the spin.
        pair.m_widget = nullptr;
        pair.m_layout = box;
        pair.m_rect = pair.m_rect.United(PlaceOf(controls[i]));
        pair.m_stretchX = false;
        items.push_back(pair);
        joined[i] = true;
        joined[static_cast<size_t>(buddy)] = true;
    }
    for (size_t i = 0; i < controls.size(); ++i)
    {
        // Group boxes come in with the controls they hold.
        if (!joined[i] && controls[i].m_kind != ControlKind::Group)
            items.push_back(ItemOf(controls[i], widgets[i], units));
    }
    // Runs after all items exist, so groups can also take in spin pairs.
    FillGroups(description, widgets, items);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(LayOutItems(std::move(items), true));

    // Ids are registered after layout, in description order, so a radio group follows the
    // description's order, and a radio that comes after a non-radio control starts a new group.
    for (size_t i = 0; i < controls.size(); ++i)
        dialog.SetDlgItem(controls[i].m_id, widgets[i], (controls[i].m_flags & kControlGroup) != 0);
    // The dialog opens at its size hint or at its described size, whichever is larger in each
    // direction.
    dialog.resize(dialog.sizeHint().expandedTo(DescribedSize(description, dialog.font())));
    return true;
}
