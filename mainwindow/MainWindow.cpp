#include "MainWindow.h"

#include "MacHelper.h"
#include "UserInfoManager.h"

#include <QStandardPaths>

MainWindow::MainWindow(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    MacHelper().setupNativeWindow(winId());
    resize(1280, 720);
    gUserInfo->load();
    const QString stored = gUserInfo->outputFolder;
    gUserInfo->setOutputFolder(
        stored.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                         : stored);
}

MainWindow::~MainWindow()
{
    gUserInfo->save();
}
