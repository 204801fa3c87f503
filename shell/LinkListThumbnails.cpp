// The link list's thumbnail mode: each row shows the picture of its link's
// local copy, made by the thumbnail worker, or a placeholder that says why
// there is none.

#include "shell/LinkListView.h"

#include "checker/LinkNames.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/WidgetWindow.h"
#include "shell/ThumbnailWorker.h"
#include "widgets/OwnerDrawListCtrl.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace
{
// The placeholders' words, in ThumbnailImage order.
constexpr const char* kPlaceholderTexts[] = {"Loading picture", "Not an image", "Not downloaded", "Broken link",
                                            "Cannot read picture"};
static_assert(std::size(kPlaceholderTexts) == CLinkListView::kThumbnailFirstPicture);

QImage Placeholder(QSize size, const char* text)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(CThumbnailWorker::Fill());
    QPainter painter(&image);
    const QPalette palette = QApplication::palette();
    painter.setPen(palette.color(QPalette::Mid));
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.85));
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(image.rect().adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(text));
    return image;
}
} // namespace

void CLinkListView::StartThumbnails()
{
    const int width = std::max(1, GetIntOr(m_settings, SETTING_LAYOUT_THUMBNAIL_WIDTH, 80));
    const int height = std::max(1, GetIntOr(m_settings, SETTING_LAYOUT_THUMBNAIL_HEIGHT, 60));
    m_thumbnails = std::make_unique<CImageList>(width, height);
    for (const char* text : kPlaceholderTexts)
        (void)m_thumbnails->Add(Placeholder(QSize(width, height), text));
    m_list->SetImageList(m_thumbnails.get(), LVSIL_NORMAL);
    if (m_thumbnailWorker)
        m_thumbnailWorker->Stop();
    m_thumbnailOfUrl.clear();
    m_thumbnailWorker = std::make_unique<CThumbnailWorker>(QSize(width, height), CWidgetWindow::Attach(this));
}

int CLinkListView::ThumbnailImageOf(const CLinkInfo& info)
{
    if (!m_thumbnailWorker || info.m_url.empty())
        return kThumbnailNotImage;
    const std::string url = info.m_url.str();
    (void)m_thumbnailWorker->AddUrl(url);
    if (info.m_state == kStateBroken)
        return kThumbnailBroken;
    if (info.m_linkType != kTypeImage)
        return kThumbnailNotImage;
    const std::string copy = FetchedCopy(info);
    if (copy.empty())
        return kThumbnailNotFetched;
    if (const auto made = m_thumbnailOfUrl.find(url); made != m_thumbnailOfUrl.end())
        return made->second;
    (void)m_thumbnailWorker->AddPicture(url, copy);
    return kThumbnailLoading;
}

void CLinkListView::TakeThumbnails()
{
    if (!m_thumbnailWorker || !m_thumbnails || !m_list)
        return;
    for (CThumbnailWorker::CDone& done : m_thumbnailWorker->TakeDone())
    {
        const int image = done.m_picture.isNull() ? int(kThumbnailUnreadable) : m_thumbnails->Add(done.m_picture);
        if (image < 0)
            continue;
        m_thumbnailOfUrl[done.m_url] = image;
        for (int row = 0; row < m_list->GetItemCount(); ++row)
            if (const CLinkInfo* info = RowInfo(row); info && info->m_url == done.m_url)
                (void)m_list->SetItemImage(row, image);
    }
}
