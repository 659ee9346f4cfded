#include "PageAdder.h"

#include "ConfirmDialog.h"
#include "MenuDialog.h"
#include "OutputFolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>

#include <optional>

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

// Qt's dialog reads a typed name with double quotes as a list of quoted names, so
// such a file could not be chosen by its name: a typed text that names an existing
// file as it stands selects that file.
void takeQuotedNames(QFileDialog *dialog)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    auto *model = dialog->findChild<QFileSystemModel *>();
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!edit || !view || !model || !open)
        return;
    const auto take = [dialog, view, model, open](const QString &text) {
        if (!text.contains(QLatin1Char('"')))
            return;
        const QString path = dialog->directory().absoluteFilePath(text);
        const QModelIndex index = QFileInfo(path).isFile() ? model->index(path) : QModelIndex();
        if (!index.isValid())
            return;
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        // Qt judged the button by the text just before; a text not typed into the
        // field brings it no second look.
        open->setEnabled(true);
    };
    QObject::connect(edit, &QLineEdit::textChanged, view, take);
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
    takeQuotedNames(dialog);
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

PageAdder::PageAdder(AddRules rules, QWidget *page) : FileAdder(rules, page), page(page)
{
    // Before the page's own connection: the page hears of the end with the dialog gone.
    connect(this, &FileAdder::asyn_add_finished, this, &PageAdder::closeLoadingDialogs);
}

namespace {

// Runs `ask` between the page's dim and undim; nothing when the page went meanwhile.
template <class Ask>
auto dimmed(PageAdder *adder, QWidget *page, Ask ask) -> std::optional<decltype(ask())>
{
    QPointer<QWidget> alive(page);
    emit adder->show_shadow();
    auto answer = ask();
    if (!alive)
        return std::nullopt;
    emit adder->hide_shadow();
    return answer;
}

} // namespace

void PageAdder::drop(const QList<QUrl> &urls)
{
    qDebug().noquote() << page->objectName() << "addDrap" << urls.size();
    if (busy() || urls.isEmpty())
        return;
    addDrop(urls);
}

bool PageAdder::chooseFiles()
{
    const auto files = dimmed(this, page, [this] { return adding::chooseFiles(page, rules()); });
    if (!files)
        return false;
    if (!files->isEmpty())
        addFiles(*files);
    return true;
}

bool PageAdder::chooseFolders()
{
    const auto folders = dimmed(this, page, [this] { return adding::chooseFolders(page); });
    if (!folders)
        return false;
    if (!folders->isEmpty())
        addFolders(*folders);
    return true;
}

QString PageAdder::chooseOneFile()
{
    const auto files =
        dimmed(this, page, [this] { return adding::chooseFiles(page, rules(), true); });
    return files ? files->value(0) : QString();
}

bool PageAdder::runLoadingDialog()
{
    // A start without its request (it ended already) would leave the dialog up.
    if (!busy())
        return true;
    const auto shown = dimmed(this, page, [this] {
        QPointer<MenuDialog> dialog = new MenuDialog(page);
        dialog->exec();
        delete dialog.data();
        return true;
    });
    return shown.has_value();
}

void PageAdder::closeLoadingDialogs()
{
    const auto dialogs = page->findChildren<MenuDialog *>(QString(), Qt::FindDirectChildrenOnly);
    for (MenuDialog *dialog : dialogs)
        dialog->accept();
}

void PageAdder::changeOutputFolder()
{
    outputfolder::change(
        page, slashesOnly, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void PageAdder::openOutputFolder()
{
    outputfolder::open(slashesOnly);
}

bool PageAdder::confirmClear()
{
    return dimmed(this, page, [this] { return ConfirmDialog::ask(page); }).value_or(false);
}
