#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace testmedia {

// Answers the next "浏览文件夹" dialog with `folder` (relative to `base` when given),
// or cancels it when `folder` is empty.
inline void answerFolderDialog(const QString &folder, const QString &base = QString())
{
    QTimer::singleShot(200, [base, folder] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("浏览文件夹"));
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        if (!base.isEmpty())
            dialog->setDirectory(base);
        dialog->findChild<QLineEdit *>()->setText(folder);
        static_cast<QDialog *>(dialog)->accept();
    });
}

} // namespace testmedia
