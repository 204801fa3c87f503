#pragma once
// A spin button attached to the edit box beside it, as a dialog's up-down
// control is to its buddy: the arrows step the number in the edit (a step
// counts as typing, so the dialog hears of it) and follow what is typed
// there. Only the arrows of the spin box show; the number lives in the edit.
// UI thread only.

class QLineEdit;
class QSpinBox;

// Attaches spin to edit; nothing when either is null or spin already has a
// buddy.
void SetSpinBuddy(QSpinBox* spin, QLineEdit* edit);

// The edit spin steps; null when it has none.
QLineEdit* GetSpinBuddy(const QSpinBox* spin);

// Gives the spin its range and shows the edit's number within it.
void SetSpinRange(QSpinBox* spin, int minimum, int maximum);
