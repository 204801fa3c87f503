#include "platform/ui/ModalDriver.h"
#include "platform/ui/MessageBoxCaption.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace
{
// The room a window manager's title bar takes beside the caption: the
// window's icon and its minimise, maximise and close buttons.
constexpr int kTitleBarRoom = 160;

class CQtModalDriver : public IModalDriver
{
public:
    int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type) override
    {
        QMessageBox box(owner);
        box.setText(QString::fromStdString(text));
        box.setWindowTitle(QString::fromStdString(caption));
        switch (type & MB_ICONMASK)
        {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct Button
        {
            QMessageBox::StandardButton m_button;
            int m_result;
        };
        std::vector<Button> buttons;
        switch (type & MB_TYPEMASK)
        {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
        }
        QMessageBox::StandardButtons all;
        for (const Button& button : buttons)
            all |= button.m_button;
        box.setStandardButtons(all);
        FitMessageBoxToCaption(box);
        // Only a button the user pressed (or its key) answers. exec's own
        // result cannot tell: a box closed by its window or rejected on the
        // way out of the program reports the escape button, or nothing.
        QAbstractButton* clicked = nullptr;
        QObject::connect(&box, &QMessageBox::buttonClicked, &box,
                         [&clicked](QAbstractButton* button) { clicked = button; });
        box.exec();
        const QMessageBox::StandardButton pressed = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
        for (const Button& button : buttons)
        {
            if (pressed == button.m_button)
                return button.m_result;
        }
        return IDCANCEL;
    }

    int RunDialog(QDialog& dialog) override { return dialog.exec(); }

    void ShowHelp(UINT context) override;
};

std::function<void(UINT)>& HelpHandler()
{
    static std::function<void(UINT)> handler;
    return handler;
}

void CQtModalDriver::ShowHelp(UINT context)
{
    // The program has no help viewer of its own; the application's help
    // knows its help files.
    if (HelpHandler())
        HelpHandler()(context);
}

CQtModalDriver& QtDriver()
{
    static CQtModalDriver driver;
    return driver;
}

IModalDriver* g_driver = nullptr;
std::string& Caption()
{
    static std::string caption;
    return caption;
}
} // namespace

void FitMessageBoxToCaption(QMessageBox& box)
{
    // A message box sizes itself to its text and buttons; its layout is the
    // one thing it keeps to, so a row as wide as the caption needs goes
    // there. Title bars set their captions in bold.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont title = box.font();
    title.setBold(true);
    const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

IModalDriver* InstallModalDriver(IModalDriver* driver)
{
    IModalDriver* old = g_driver;
    g_driver = driver;
    return old;
}

IModalDriver& GetModalDriver()
{
    return g_driver ? *g_driver : QtDriver();
}

void SetMessageBoxCaption(const std::string& caption)
{
    Caption() = caption;
}

void SetHelpHandler(std::function<void(UINT context)> handler)
{
    HelpHandler() = std::move(handler);
}

int AfxMessageBox(const std::string& text, UINT type)
{
    return GetModalDriver().MessageBox(QApplication::activeWindow(), text, Caption(), type);
}

std::optional<bool> AskYesNo(const std::string& question)
{
    switch (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION))
    {
    case IDYES: return true;
    case IDNO: return false;
    default: return std::nullopt;
    }
}
