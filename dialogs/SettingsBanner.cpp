/*
 * Draws a settings page's header strip: a horizontal gradient from a darkened button colour to the
 * button colour, then the page picture (or the loaded bitmap) at the left and a bold white
 * caption. The constructor prepares the bitmap and fixes the minimum size; SetCaption and
 * SetPicture store their value and repaint.
 */
#include "dialogs/SettingsBanner.h"

#include "res/Resources.h"

#include <QPainter>

namespace
{
// The size a page's picture is drawn at.
constexpr int kPictureSize = 32;
} // namespace

CSettingsBanner::CSettingsBanner(unsigned bitmapId, QWidget* parent) : QWidget(parent)
{
    QImage loaded = LoadBitmapResource(bitmapId);
    if (!loaded.isNull())
    {
        // Converted to ARGB so that pixels whose RGB equals 0xFF00FF can be zeroed, alpha
        // included, and become transparent. The alpha byte is ignored in the comparison.
        m_bitmap = loaded.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < m_bitmap.height(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(m_bitmap.scanLine(y));
            for (int x = 0; x < m_bitmap.width(); ++x)
            {
                if ((line[x] & 0xFFFFFF) == 0xFF00FF)
                    line[x] = 0;
            }
        }
    }
    const QFontMetrics title(CaptionFont());
    // A bitmap that failed to load stays null, so its size counts as zero here and in paintEvent.
    setMinimumHeight(std::max(m_bitmap.height(), title.height()) + 8);
    // Room for the longest caption right of the bitmap.
    setMinimumWidth(m_bitmap.width() + 32 + title.horizontalAdvance(QStringLiteral("Connection")) + 16);
}

QFont CSettingsBanner::CaptionFont() const
{
    // A title, not a label: bold and larger than the dialog's text.
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    // A font set in pixels reports a point size of -1, so the pixel size is scaled instead, by the
    // same factor.
    if (bold.pointSizeF() > 0)
        bold.setPointSizeF(bold.pointSizeF() * 1.4);
    else
        bold.setPixelSize(bold.pixelSize() * 7 / 5);
    return bold;
}

void CSettingsBanner::SetCaption(std::string caption)
{
    m_caption = std::move(caption);
    update();
}

void CSettingsBanner::SetPicture(const QIcon& picture)
{
    m_picture = picture;
    update();
}

QSize CSettingsBanner::sizeHint() const
{
    return {200, minimumHeight()};
}

void CSettingsBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Button);
    const int width = std::max(1, this->width());
    for (int x = 0; x < width; ++x)
    {
        // Each column one colour, linear from 60 % of the face to the face.
        const double share = width > 1 ? static_cast<double>(x) / (width - 1) : 1.0;
        const auto channel = [share](int value) { return static_cast<int>(value * (0.6 + 0.4 * share)); };
        painter.setPen(QColor(channel(face.red()), channel(face.green()), channel(face.blue())));
        painter.drawLine(x, 0, x, height());
    }
    const int top = (height() - m_bitmap.height()) / 2;
    if (!m_picture.isNull())
    {
        QRect place(0, 0, kPictureSize, kPictureSize);
        // The 32-pixel picture is centred on the spot where the bitmap would be drawn. The bitmap
        // is drawn only when no picture is set.
        place.moveCenter(QRect(16, top, m_bitmap.width(), m_bitmap.height()).center());
        m_picture.paint(&painter, place);
    }
    else if (!m_bitmap.isNull())
        painter.drawImage(16, top, m_bitmap);
    if (m_caption.empty())
        return;
    painter.setFont(CaptionFont());
    painter.setPen(Qt::white);
    // Starts 32 pixels past the bitmap width, matching the room the constructor reserves; top is
    // clamped so the text never starts above the widget.
    const int left = m_bitmap.width() + 32;
    painter.drawText(QRect(left, std::max(top, 0), std::max(0, width - left), height()),
                     Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(m_caption));
}
