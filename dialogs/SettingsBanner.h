#pragma once
// The Settings dialog's banner: a horizontal gradient from the button face
// darkened to 60 % (left) to the plain button face (right), the banner
// bitmap at x = 16 vertically centred with its magenta pixels left out, and
// the current page's caption as a title (bold, larger than the dialog's
// text) in white 16 pixels right of the bitmap, level with its top. The
// bitmap is the Settings emblem, a light gear; a page's own picture, when it
// has one, is drawn in its place (centred in the emblem's room, so the
// caption never moves). UI thread only.

#include <QIcon>
#include <QImage>
#include <QWidget>

#include <string>

class CSettingsBanner : public QWidget
{
    Q_OBJECT

public:
    CSettingsBanner(unsigned bitmapId, QWidget* parent = nullptr);

    void SetCaption(std::string caption);
    // The page's picture; a null icon brings the emblem back.
    void SetPicture(const QIcon& picture);
    const std::string& GetCaption() const { return m_caption; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont CaptionFont() const;

    QImage m_bitmap; // magenta already transparent
    QIcon m_picture;
    std::string m_caption;
};
