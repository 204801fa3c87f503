#include "editor/ui/QtFontMeasurer.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>

namespace
{
// A glyph's advance on the screen, fractions of a pixel included.
qreal RealAdvance(const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
}

int CellWidth(qreal advance)
{
    return std::max(qRound(advance), 1);
}
} // namespace

QFont EditQFont(const CEditFont& font)
{
    QFont result(QString::fromStdString(font.m_family));
    result.setStyleHint(QFont::TypeWriter);
    result.setFixedPitch(true);
    result.setPointSizeF(font.m_pointTenths / 10.0);
    return result;
}

QFont EditCellQFont(const CEditFont& font)
{
    QFont result = EditQFont(font);
    result.setKerning(false);
    // Qt keeps advances in 1/64 pixel, so the difference is exact and every
    // glyph advances by the whole cell.
    const qreal advance = RealAdvance(result);
    result.setLetterSpacing(QFont::AbsoluteSpacing, CellWidth(advance) - advance);
    return result;
}

bool CQtFontMeasurer::Measure(const CEditFont& font, int& height, int& averageCharWidth) const
{
    if (font.m_pointTenths <= 0)
        return false;
    const QFont qfont = EditQFont(font);
    height = QFontMetrics(qfont).height();
    averageCharWidth = CellWidth(RealAdvance(qfont));
    return height > 0 && averageCharWidth > 0;
}
