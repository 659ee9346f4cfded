#include "PageAdder.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>

namespace adding {

namespace {

// Runs `dialog` modally and deletes it: what it chose, empty when cancelled or when
// the page went while it was open (and the dialog with it).
QStringList runOwned(QPointer<QFileDialog> dialog)
{
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QStringList chosen = accepted && dialog ? dialog->selectedFiles() : QStringList();
    delete dialog.data();
    return chosen;
}

} // namespace

QStringList chooseFiles(QWidget *page, AddRules rules, bool single)
{
    const QString title = rules == AddRules::Extract
                              ? QCoreApplication::translate("adding", "请选择视频文件")
                              : QCoreApplication::translate("adding", "请选择音频文件");
    QPointer<QFileDialog> dialog = new QFileDialog(page, title, QStringLiteral("."));
    // The filter text ends each pattern with ";", which the dialogs (Qt's and the
    // desktop's alike) take as part of the pattern, so nothing would be listed. Ours
    // keeps the text on show and lists by the patterns themselves.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(dialogFilter(rules));
    dialog->setFileMode(single ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    // Qt's default size cuts the sizes, dates and places short.
    dialog->resize(760, 480);
    if (auto *model = dialog->findChild<QFileSystemModel *>()) {
        // Matched in any case; the ringtone's folders list protected files only to
        // pass over them, its dialog shows the audio formats alone.
        const QStringList patterns =
            folderNameFilters(rules == AddRules::Ring ? AddRules::Batch : rules);
        model->setNameFilters(patterns);
        // Choosing the filter again in the combo would bring the broken patterns back.
        QObject::connect(dialog, &QFileDialog::filterSelected, model,
                         [model, patterns] { model->setNameFilters(patterns); });
    }
    return runOwned(dialog);
}

QStringList chooseFolders(QWidget *page, const QString &start)
{
    QPointer<QFileDialog> dialog =
        new QFileDialog(page, QCoreApplication::translate("adding", "浏览文件夹"), start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    return runOwned(dialog);
}

} // namespace adding
