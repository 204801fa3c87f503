#pragma once
// CThumbnailWorker: makes the pictures of the link list's thumbnail mode.
// The list view owns the worker while thumbnail mode is on and stops it
// when the mode ends. It collects the URLs of the rows (AddUrl), and for a
// row whose link is an image with a local copy it is given that copy
// (AddPicture): its thread reads the file scaled to fit the thumbnail size,
// centred on the placeholder's fill, and posts WM_THUMBNAIL_DONE to the
// view's window, which takes the finished pictures (TakeDone).
//
// Every member runs on the UI thread but Run; the queues are shared with
// the thread under the lock.

#include "foundation/threads/WorkerThread.h"
#include "platform/core/CriticalSection.h"
#include "platform/core/WindowHandle.h"

#include <QImage>
#include <QSize>

#include <condition_variable>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CThumbnailWorker : public CWorkerThread
{
public:
    // size: the thumbnail size; notify: the window told of finished pictures.
    CThumbnailWorker(QSize size, WindowHandle notify);
    ~CThumbnailWorker() override;

    // The fill of a thumbnail around its picture, and of the placeholders.
    static QColor Fill();

    // Adds a URL key; false for a key already held.
    bool AddUrl(const std::string& url);
    size_t GetUrlCount() const;
    bool HasUrl(const std::string& url) const;

    // A picture to make of the local file path for url; the thread starts
    // with the first one. False when url was asked for before (its picture
    // is made once) or the thread cannot start.
    bool AddPicture(const std::string& url, const std::string& path);

    struct CDone
    {
        std::string m_url;
        QImage m_picture; // null: the file is no picture Qt can read
    };
    // The pictures finished since the last call, in the order finished.
    std::vector<CDone> TakeDone();

    // A picture of the file at path within size, centred on Fill(); a null
    // image when the file cannot be read as a picture.
    static QImage MakeThumbnail(const std::string& path, QSize size);

protected:
    void OnStopRequested() override;
    int Run() override;

private:
    const QSize m_size;
    const WindowHandle m_notify;
    mutable CCriticalSection m_lock;
    std::condition_variable_any m_wake;
    std::set<std::string> m_urls;
    std::set<std::string> m_asked;
    std::deque<std::pair<std::string, std::string>> m_queue; // url, path
    std::vector<CDone> m_done;
};
