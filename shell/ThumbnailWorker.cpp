/*
 * Runs a worker thread that turns local image files into fixed-size thumbnails for a window. The
 * UI thread queues jobs with AddPicture, which starts the thread on first need. After the thread
 * posts WM_THUMBNAIL_DONE, the UI thread collects the results with TakeDone. m_lock guards the URL
 * sets, the queue and the finished list, and m_wake wakes the thread for new work or a stop.
 * AddUrl and HasUrl keep a separate set of URL keys that the thread never reads.
 */
#include "shell/ThumbnailWorker.h"

#include "platform/ui/ViewMessages.h"

#include <QImageReader>
#include <QPainter>

#include <mutex>

CThumbnailWorker::CThumbnailWorker(QSize size, WindowHandle notify) : m_size(size), m_notify(notify) {}

CThumbnailWorker::~CThumbnailWorker()
{
    Stop();
}

QColor CThumbnailWorker::Fill()
{
    return QColor(230, 240, 240);
}

bool CThumbnailWorker::AddUrl(const std::string& url)
{
    CScopedLock lock(m_lock);
    // insert().second is false when the key is already present, so a duplicate returns false.
    return m_urls.insert(url).second;
}

size_t CThumbnailWorker::GetUrlCount() const
{
    CScopedLock lock(m_lock);
    return m_urls.size();
}

bool CThumbnailWorker::HasUrl(const std::string& url) const
{
    CScopedLock lock(m_lock);
    return m_urls.count(url) != 0;
}

bool CThumbnailWorker::AddPicture(const std::string& url, const std::string& path)
{
    {
        CScopedLock lock(m_lock);
        // m_asked is never cleared, so a URL is queued at most once in the worker's life, even
        // after its picture has been taken.
        if (!m_asked.insert(url).second)
            return false;
        m_queue.emplace_back(url, path);
    }
    // Notified after the lock is released; the wait predicate rechecks the queue, so a wake with
    // nothing new only loops once.
    m_wake.notify_one();
    // Start is tried only when the thread is not running, and its result is what the caller gets.
    return IsRunning() || Start();
}

std::vector<CThumbnailWorker::CDone> CThumbnailWorker::TakeDone()
{
    CScopedLock lock(m_lock);
    return std::exchange(m_done, {});
}

QImage CThumbnailWorker::MakeThumbnail(const std::string& path, QSize size)
{
    QImageReader reader(QString::fromStdString(path));
    // Large pictures are decoded at the small size where the format allows,
    // so a folder of photographs does not pass through memory whole.
    const QSize whole = reader.size();
    // A 4000x3000 file read into 160x120 is decoded at 160x120; a file already within the size is
    // decoded as it is.
    if (whole.isValid() && (whole.width() > size.width() || whole.height() > size.height()))
        reader.setScaledSize(whole.scaled(size, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    // Scales again when the reader did not honour the scaled size.
    if (picture.width() > size.width() || picture.height() > size.height())
        picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage thumbnail(size, QImage::Format_ARGB32);
    thumbnail.fill(Fill());
    QPainter painter(&thumbnail);
    // A 160x90 picture in a 160x120 thumbnail is drawn at (0, 15), which leaves fill bands above
    // and below.
    painter.drawImage((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2, picture);
    return thumbnail;
}

void CThumbnailWorker::OnStopRequested()
{
    // The lock orders the flag before the body's next look at it.
    CScopedLock lock(m_lock);
    m_wake.notify_all();
}

int CThumbnailWorker::Run()
{
    for (;;)
    {
        std::pair<std::string, std::string> job;
        {
            std::unique_lock lock(m_lock);
            // The stop is checked before the queue, so jobs still queued at a stop are dropped.
            m_wake.wait(lock, [this] { return IsStopRequested() || !m_queue.empty(); });
            if (IsStopRequested())
                break;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Decoding runs without the lock, so the UI thread can queue and take results meanwhile. A
        // null image is stored as well, for a file that could not be read.
        QImage picture = MakeThumbnail(job.second, m_size);
        {
            CScopedLock lock(m_lock);
            m_done.push_back({std::move(job.first), std::move(picture)});
        }
        (void)PostMessage(m_notify, WM_THUMBNAIL_DONE, 0, 0);
    }
    OnThreadExit();
    return 0;
}
