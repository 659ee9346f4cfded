/*
 * Blocks the caller with a modal dialog while files are added, until the adder reports its end or
 * closeLoadingDialog accepts the dialog.
 */
#include "LoadingDialog.h"

#include "Adding.h"
#include "MenuDialog.h"

#include <QPointer>

namespace adding {

bool runLoadingDialog(QWidget *page, FileAdder *adder, const std::function<void()> &showShadow,
                      const std::function<void()> &hideShadow)
{
    QPointer<QWidget> self(page);
    showShadow();
    auto *dialog = new MenuDialog(page);
    QPointer<MenuDialog> guard(dialog);
    // Connected before exec(), which returns only once the dialog is closed.
    const QMetaObject::Connection closing =
        QObject::connect(adder, &FileAdder::asyn_add_finished, dialog, &QDialog::accept);
    dialog->exec();
    // The page (and the dialog with it) may have gone while the dialog ran.
    if (!self)
        return false;
    QObject::disconnect(closing);
    hideShadow();
    // The guard is null if the dialog was already destroyed, and deleting null does nothing.
    delete guard.data();
    return true;
}

void closeLoadingDialog(QWidget *page)
{
    if (!page)
        return;
    const auto dialogs = page->findChildren<MenuDialog *>(QString(), Qt::FindDirectChildrenOnly);
    // Accepting ends exec() in runLoadingDialog, which then does the clean-up and the deletion.
    for (MenuDialog *dialog : dialogs)
        dialog->accept();
}

} // namespace adding
