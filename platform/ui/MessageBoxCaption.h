#pragma once
// Widens a message box, however short its text, so that a window manager's
// title bar shows its whole caption beside the bar's buttons (a box sized
// to "Done." alone shows "Tang...arden"). The Qt modal driver does it to
// every box it shows. UI thread only.

class QMessageBox;

void FitMessageBoxToCaption(QMessageBox& box);
