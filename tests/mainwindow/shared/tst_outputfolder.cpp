/*
 * Checks that labels bound to the output folder follow it, that the folder dialog changes it only
 * when a folder is chosen, and that opening it hands its file URL to the desktop services. The
 * tests share the global gUserInfo, which initTestCase() first points at a known path.
 */
#include "FolderDialogAnswer.h"
#include "OutputFolder.h"
#include "UrlCatcher.h"
#include "UserInfoManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestOutputFolder : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { gUserInfo->setOutputFolder(dir.filePath("start")); }

    void labelsFollowAndDialogSetsFolder()
    {
        QLabel a, b;
        outputfolder::bindLabel(&a);
        outputfolder::bindLabel(&b);
        QCOMPARE(a.text(), dir.filePath("start"));

        int dims = 0, undims = 0;
        const QString chosen = dir.filePath("chosen");
        QDir().mkpath(chosen);
        testmedia::answerFolderDialog(chosen);
        QWidget page;
        outputfolder::change(
            &page, false, [&] { ++dims; }, [&] { ++undims; });
        QCOMPARE(gUserInfo->outputFolder, chosen);
        QCOMPARE(a.text(), chosen);
        QCOMPARE(b.text(), chosen);
        QCOMPARE(dims, 1);
        QCOMPARE(undims, 1);

        // An empty answer leaves the folder as it was, yet the undim callback still has to run, or
        // the window would stay dimmed.
        testmedia::answerFolderDialog(QString());
        outputfolder::change(
            &page, false, [&] { ++dims; }, [&] { ++undims; });
        QCOMPARE(gUserInfo->outputFolder, chosen);
        QCOMPARE(undims, 2);
    }

    void openUsesDesktopServices()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        gUserInfo->setOutputFolder(dir.filePath("open me"));
        outputfolder::open(false);
        // Removed before the comparison, because a failing QCOMPARE returns at once and would skip
        // it.
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("open me"))});
    }
};

QTEST_MAIN(TestOutputFolder)
#include "tst_outputfolder.moc"
