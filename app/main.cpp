/*
 * Runs the application; the scaling attribute must be set before QApplication is constructed, and
 * the window is deleted while app still exists, as widgets require.
 */
#include "MainWindow.h"
#include "Startup.h"
#include "init_resources.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    startup::chooseRenderers();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonaria"));
    initTonariaResources();
    initTonariaBundle();

    startup::run();

    auto *window = new MainWindow(nullptr);
    window->show();
    const int code = app.exec();
    delete window;
    return code;
}
