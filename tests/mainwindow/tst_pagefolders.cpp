// Every producing page carries the output-folder row and follows the one folder.

#include "AddBGMWidget.h"
#include "AtempoWidget.h"
#include "ClippingWidget.h"
#include "ExtractWidget.h"
#include "FolderDialogAnswer.h"
#include "MergeWidget.h"
#include "NewConvertWidget.h"
#include "NoiseSuppressionWidget.h"
#include "RecordWidget.h"
#include "UrlCatcher.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Builds nine pages on one shared gUserInfo and checks that they all show the same output folder,
// whichever page changes it. The pages are made once in initTestCase and reused by the later
// slots, so the folder left by one slot or data row is the starting state of the next. Folders are
// named relative to one temporary directory, and each dialog answer is set up before the click
// that needs it.
class TestPageFolders : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QWidget>> pages;

    QString p(const QString &name) const { return dir.filePath(name); }

    QStringList labels() const
    {
        QStringList out;
        for (const auto &page : pages)
            out << page->findChild<QLabel *>("outputPathLabel")->text();
        return out;
    }

    // Repeats the folder once per page, so a comparison with labels() fails even if a single page
    // lags behind.
    QStringList expected(const QString &folder) const
    {
        QStringList out;
        for (size_t i = 0; i < pages.size(); ++i)
            out << folder;
        return out;
    }

    template <class Page> void add(const char *name)
    {
        auto page = std::make_unique<Page>();
        page->setObjectName(name);
        pages.push_back(std::move(page));
    }

private slots:
    void initTestCase()
    {
        initTonariaResources();
        // Set before any page exists, so the first check in labelsFollowTheFolder covers the text
        // a page takes at construction, not one that arrives by a later change.
        gUserInfo->setOutputFolder(p("first"));
        add<NewConvertWidget>("convert");
        add<ClippingWidget>("clip");
        add<MergeWidget>("merge");
        add<ExtractWidget>("extract");
        add<AtempoWidget>("atempo");
        add<AtempoWidget>("voice");
        add<NoiseSuppression>("ns");
        add<AddBGMWidget>("bgm");
        add<RecordWidget>("record");
    }

    void labelsFollowTheFolder()
    {
        QCOMPARE(labels(), expected(p("first")));
        gUserInfo->setOutputFolder(p("second"));
        QCOMPARE(labels(), expected(p("second")));
        for (const auto &page : pages) {
            auto *label = page->findChild<QLabel *>("outputPathLabel");
            QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
    }

    void changedOnOnePageForAll_data()
    {
        QTest::addColumn<int>("page");
        // The row count must match the add() calls in initTestCase: a higher one makes pages.at()
        // throw, a lower one leaves pages untested.
        for (int i = 0; i < 9; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void changedOnOnePageForAll()
    {
        QFETCH(int, page);
        QWidget *w = pages.at(page).get();
        // A name per row, such as "chosen 3" for page 3, makes every row a real change from the
        // folder the previous row left.
        const QString chosen = QStringLiteral("chosen %1").arg(page);
        QDir().mkpath(p(chosen));
        // The string form of the signal is needed because w is a plain QWidget pointer, which does
        // not declare these signals.
        QSignalSpy dims(w, SIGNAL(show_shadow()));
        QSignalSpy undims(w, SIGNAL(hide_shadow()));
        testmedia::answerFolderDialog(chosen, dir.path());
        QTest::mouseClick(w->findChild<QPushButton *>("changeFolderButton"), Qt::LeftButton);
        QCOMPARE(gUserInfo->outputFolder, p(chosen));
        QCOMPARE(labels(), expected(p(chosen)));
        QCOMPARE(dims.count(), 1);
        QCOMPARE(undims.count(), 1);

        // Cancelled: unchanged, undimmed.
        testmedia::answerFolderDialog(QString(), dir.path());
        QTest::mouseClick(w->findChild<QPushButton *>("changeFolderButton"), Qt::LeftButton);
        QCOMPARE(gUserInfo->outputFolder, p(chosen));
        // The spies keep counting across both dialogs, so the cancelled one brings the total from
        // 1 to 2.
        QCOMPARE(undims.count(), 2);

        UrlCatcher catcher;
        // Routes file URLs to the catcher instead of the desktop. The handler is removed before
        // the comparisons because a failing QCOMPARE returns at once and would leave a destroyed
        // catcher registered.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QTest::mouseClick(w->findChild<QPushButton *>("openFolderButton"), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(p(chosen))});
        QCOMPARE(dims.count(), 2);
    }

    void backslashKeptOutsideTheConvertPage()
    {
        // Where the backslash is an ordinary file name character, as on Linux, this is one folder,
        // not b inside a.
        QDir().mkpath(p("a\\b"));
        testmedia::answerFolderDialog("a\\b", dir.path());
        QTest::mouseClick(pages.at(2)->findChild<QPushButton *>("changeFolderButton"),
                          Qt::LeftButton);
        QCOMPARE(gUserInfo->outputFolder, p("a\\b"));
    }

    void cleanupTestCase() { pages.clear(); }
};

QTEST_MAIN(TestPageFolders)
#include "tst_pagefolders.moc"
