#pragma once
// The editor font in Qt: the QFont an editor font description stands for,
// and the measurer the colour scheme's font metrics use (the height and the
// width of one character cell of that QFont on the screen).
//
// A font's own advance is seldom a whole number of pixels (7.8 px, say),
// while the view counts cells in whole pixels. The cell is the advance
// rounded, and the view draws with EditCellQFont, whose glyphs advance by
// exactly one cell, so the characters of a long run stay in the cells where
// the caret, the selection and the mouse find them.

#include "editor/EditFontMetrics.h"

#include <QFont>

// A fixed-pitch QFont of the family and size; a missing family falls back
// to the desktop's fixed-pitch font.
QFont EditQFont(const CEditFont& font);
// EditQFont with each glyph's advance made one cell wide on the screen.
QFont EditCellQFont(const CEditFont& font);

class CQtFontMeasurer : public CEditFontMeasurer
{
public:
    // Fails only for a size that gives no font. The width is the cell's.
    bool Measure(const CEditFont& font, int& height, int& averageCharWidth) const override;
};
