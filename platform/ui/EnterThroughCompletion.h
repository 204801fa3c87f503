#pragma once
// Enter in a box whose completion list is open does what Enter does in the
// box: the box's window takes it (its default button starts what the box
// holds), and the list closes. What the box holds is the text as typed, or
// the entry the user moved to with the arrow keys. Left alone, the list
// would take Enter for itself and only close, so the user had to press it
// twice. So does a click on a button of the box's window (Next, Open)
// while the list is open: the list closes and the button is clicked, where
// the list alone would take the click to close itself on some platforms.

class QCompleter;

// Call once the completer is set on its box (a line edit, or an editable
// combo box); it holds for the completer's life.
void PassEnterThroughCompletion(QCompleter& completer);
