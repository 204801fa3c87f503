#pragma once
// A spin button attached to the edit box beside it, as a dialog's up-down
// control is to its buddy: the arrows step the number in the edit (a step
// counts as typing, so the dialog hears of it) and follow what is typed
// there. Only the arrows of the spin box show; the number lives in the edit.
// UI thread only.

#include <QSpinBox>

class QLineEdit;

// The spin box a dialog's up-down control is made of: it shows only its
// arrows. The style draws it as a spin box wider than the widget whose
// right end, the arrows, the widget shows; its own number field lies left
// of the widget, out of sight, so no sliver of it (nor a cut digit) shows
// between the buddy edit and the arrows. Mouse positions are moved along,
// so the arrows answer where they are drawn.
class CSpinButton : public QSpinBox
{
    Q_OBJECT

public:
    explicit CSpinButton(QWidget* parent = nullptr);

    // As wide as the style's arrows and the frame right of them.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void initStyleOption(QStyleOptionSpinBox* option) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// Attaches spin to edit; nothing when either is null or spin already has a
// buddy.
void SetSpinBuddy(QSpinBox* spin, QLineEdit* edit);

// The edit spin steps; null when it has none.
QLineEdit* GetSpinBuddy(const QSpinBox* spin);

// Gives the spin its range and shows the edit's number within it.
void SetSpinRange(QSpinBox* spin, int minimum, int maximum);
