/*
 * Adapts the base dialog's labels, found by object name; one that is missing is skipped.
 */
#include "qskconfirmdialog.h"

#include <QLabel>

QSKConfirmDialog::QSKConfirmDialog(QWidget *parent) : ConfirmDialog(parent)
{
    if (auto *question = findChild<QLabel *>(QStringLiteral("textLabel")))
        question->setText(tr("确定要退出登录"));
    if (auto *icon = findChild<QLabel *>(QStringLiteral("label")))
        icon->hide();
}
