// Not a test: a picture of the recorder's prompt, for looking at it.
// Run under Xvfb:  shot_recordprompt <output folder>   (writes prompt.png)

#include "MyMessageBox.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    initTonariaResources();
    MyMessageBox box(3, nullptr);
    box.show();
    if (!QTest::qWaitForWindowExposed(&box))
        return 1;
    QTest::qWait(300);
    return box.grab().save(out + "/prompt.png") ? 0 : 1;
}
