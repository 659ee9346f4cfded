/*
 * Asks for confirmation before clearing, and copes with the page dying meanwhile.
 */
#include "EffectPage.h"

#include "ConfirmDialog.h"

#include <QPointer>

namespace effectpage {

bool confirmClear(QWidget *page, const std::function<void()> &dim,
                  const std::function<void()> &undim, bool *pageGone)
{
    QPointer<QWidget> self(page);
    dim();
    auto *dialog = new ConfirmDialog(page);
    // exec() runs a nested event loop; a destroyed page takes its child dialog along.
    const bool yes = dialog->exec() == QDialog::Accepted;
    *pageGone = !self;
    if (*pageGone)
        return false;
    delete dialog;
    undim();
    return yes;
}

} // namespace effectpage
