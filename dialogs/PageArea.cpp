/*
 * Sets up the area that holds a dialog's pages and sizes it to fit the largest of them.
 */
#include "dialogs/PageArea.h"

#include "platform/ui/Dialog.h"

#include <QLayout>
#include <QVBoxLayout>

QWidget* PlacePageArea(CDialog& dialog, int placeholderId)
{
    QWidget* placeholder = dialog.GetDlgItem(placeholderId);
    auto* area = new QWidget(&dialog);
    (new QVBoxLayout(area))->setContentsMargins(0, 0, 0, 0);
    if (placeholder && dialog.layout())
    {
        // replaceWidget returns the old layout item, which is deleted here; the hidden placeholder
        // stays a child of the dialog.
        delete dialog.layout()->replaceWidget(placeholder, area, Qt::FindChildrenRecursively);
        placeholder->hide();
    }
    return area;
}

void FitAreaToLargestPage(QWidget& area)
{
    QSize largest;
    for (const QWidget* page : area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        largest = largest.expandedTo(page->sizeHint());
    area.setMinimumSize(largest);
    QWidget* window = area.window();
    // The window only grows: its present size is expanded to its size hint.
    window->resize(window->size().expandedTo(window->sizeHint()));
}
