/*
 * Shows, changes and opens the one output folder held in gUserInfo, which is the state all these
 * functions share. Labels bound here read it again on change_targetpath, so change() writes only
 * to gUserInfo and touches no label. buildRow() assembles the same controls in code for a page and
 * leaves the button clicks to be connected by object name.
 */
#include "OutputFolder.h"

#include "PageAdder.h"
#include "UserInfoManager.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace outputfolder {

void bindLabel(QLabel *label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setText(gUserInfo->outputFolder);
    // The label is the connection's context object, so the lambda can't run after the label is
    // destroyed.
    QObject::connect(gUserInfo, &UserInfoManager::change_targetpath, label,
                     [label] { label->setText(gUserInfo->outputFolder); });
}

// With slashesOnly, "D:\Music\out" becomes "D:/Music/out"; otherwise the path comes back as it
// was.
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
    // A stored folder that has since been removed is dropped here, and the dialog then starts in
    // "." instead.
    if (!QDir(start).exists())
        start.clear();
    QPointer<QWidget> alive(page);
    dim();
    const QStringList chosen =
        adding::chooseFolders(page, start.isEmpty() ? QStringLiteral(".") : start);
    // The callbacks may belong to the page, so after its destruction undim must not be called.
    // This test has to stay directly behind the dialog.
    if (!alive)
        return;
    // A cancelled dialog gives an empty list: the stored folder stays, but undim() below still
    // runs to balance dim().
    if (!chosen.isEmpty() && !chosen.first().isEmpty())
        gUserInfo->setOutputFolder(normalised(chosen.first(), slashesOnly));
    undim();
}

void open(bool slashesOnly)
{
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(normalised(gUserInfo->outputFolder, slashesOnly)));
}

QWidget *buildRow(QWidget *page)
{
    auto *row = new QWidget(page);
    row->setObjectName(QStringLiteral("footerWidget"));
    row->setFixedHeight(61);
    // The id selector #outputPathLabel outranks the plain QLabel rule, so the path gets its own
    // colours while the caption keeps the general ones. Renaming an object below would also lose
    // its style.
    row->setStyleSheet(QStringLiteral(
        "#footerWidget { background-color: #24283E; }\n"
        "QLabel { color: #B1B5C5; font-size: 14px; font-family: \"微软雅黑\"; }\n"
        "#outputPathLabel { color: #CFD0E5; background-color: #2B3245; border-radius: 2px; "
        "padding-left: 5px; padding-right: 5px; }\n"
        "QPushButton { border: none; border-image: url(:/Res/footer/bt_bg_normal.png); "
        "color: #cfd0e5; font-size: 14px; font-family: \"微软雅黑\"; }\n"
        "QPushButton:hover { border-image: url(:/Res/footer/bt_bg_hover.png); }\n"
        "QPushButton:pressed { border-image: url(:/Res/footer/bt_bg_pre.png); }"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(0);

    auto *caption = new QLabel(QStringLiteral("文件保存目录："), row);
    auto *label = new QLabel(row);
    label->setObjectName(QStringLiteral("outputPathLabel"));
    label->setFixedSize(514, 34);
    bindLabel(label);
    // Within this function the local name hides the function change(). The parent given here makes
    // the row own the button.
    auto *change = new QPushButton(QStringLiteral("更改目录"), row);
    change->setObjectName(QStringLiteral("changeFolderButton"));
    auto *openButton = new QPushButton(QStringLiteral("打开文件夹"), row);
    openButton->setObjectName(QStringLiteral("openFolderButton"));
    for (QPushButton *button : {change, openButton}) {
        button->setFixedSize(101, 34);
        button->setFocusPolicy(Qt::NoFocus);
    }
    layout->addWidget(caption);
    layout->addWidget(label);
    layout->addSpacing(10);
    layout->addWidget(change);
    layout->addSpacing(6);
    layout->addWidget(openButton);
    layout->addStretch();
    return row;
}

} // namespace outputfolder
