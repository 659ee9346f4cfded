#include "OutputFolder.h"

#include "UserInfoManager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QUrl>

namespace outputfolder {

void bindLabel(QLabel *label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setText(gUserInfo->outputFolder);
    QObject::connect(gUserInfo, &UserInfoManager::change_targetpath, label,
                     [label] { label->setText(gUserInfo->outputFolder); });
}

static QString normalised(QString path, bool slashesOnly)
{
    if (slashesOnly)
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

void change(QWidget *page, bool slashesOnly, const std::function<void()> &dim,
            const std::function<void()> &undim)
{
    QString start = gUserInfo->outputFolder;
    if (!QDir(start).exists())
        start.clear();
    QFileDialog dialog(page, QStringLiteral("浏览文件夹"),
                       start.isEmpty() ? QStringLiteral(".") : start);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dim();
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() &&
        !dialog.selectedFiles().first().isEmpty())
        gUserInfo->setOutputFolder(normalised(dialog.selectedFiles().first(), slashesOnly));
    undim();
}

void open(bool slashesOnly)
{
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(normalised(gUserInfo->outputFolder, slashesOnly)));
}

} // namespace outputfolder
