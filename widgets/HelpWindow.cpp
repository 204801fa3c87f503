#include "widgets/HelpWindow.h"

#include "widgets/DesktopOpen.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
QToolButton* Button(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}
} // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("HelpWindow");
    setWindowTitle(QStringLiteral("Tanglewarden Help"));
    m_back = Button(QStringLiteral("Back"), this);
    m_forward = Button(QStringLiteral("Forward"), this);
    m_contents = Button(QStringLiteral("Contents"), this);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName("help page");
    // Links are followed here: pages of the help in this window, the rest by
    // the desktop.
    m_browser->setOpenLinks(false);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 2);
    for (QToolButton* button : {m_back, m_forward, m_contents})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    connect(m_browser, &QTextBrowser::anchorClicked, this, &CHelpWindow::Follow);
    connect(m_browser, &QTextBrowser::historyChanged, this, &CHelpWindow::UpdateButtons);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_contents, &QToolButton::clicked, this, [this] {
        if (m_home.isValid())
            m_browser->setSource(m_home);
    });
    resize(760, 560);
    UpdateButtons();
}

void CHelpWindow::ShowPage(const std::string& page)
{
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(page));
    // Every page sits beside the contents, which the Contents button opens.
    m_home = url.resolved(QUrl(QStringLiteral("Tanglewarden.html")));
    m_browser->setSource(url);
    // Each time it opens: over its owner, inside the screen's work area;
    // while open, where the user put it.
    if (!isVisible())
        PlaceOverOwner(this, parentWidget());
    show();
    raise();
    activateWindow();
}

std::string CHelpWindow::GetPage() const
{
    return m_browser->source().toLocalFile().toStdString();
}

void CHelpWindow::Follow(const QUrl& link)
{
    const QUrl target = m_browser->source().resolved(link);
    if (target.isLocalFile())
    {
        m_browser->setSource(target);
        return;
    }
    (void)OpenWithDesktop(target.toString().toStdString());
}

void CHelpWindow::UpdateButtons()
{
    m_back->setEnabled(m_browser->isBackwardAvailable());
    m_forward->setEnabled(m_browser->isForwardAvailable());
}

namespace
{
QPointer<CHelpWindow>& SharedWindow()
{
    static QPointer<CHelpWindow> shared;
    return shared;
}
} // namespace

CHelpWindow* CHelpWindow::Current()
{
    return SharedWindow().data();
}

CHelpWindow& CHelpWindow::Shared(QWidget* mainWindow)
{
    QPointer<CHelpWindow>& shared = SharedWindow();
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = mainWindow;
    if (!shared)
        shared = new CHelpWindow(owner);
    else if (shared->parentWidget() != owner)
        shared->setParent(owner, shared->windowFlags());
    return *shared;
}
