// The add-file and folder dialogs every page opens.

#include "PageAdder.h"
#include "PageTestKit.h"
#include "TestMedia.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Checks the dialogs behind adding::chooseFiles and adding::chooseFolders by answering the real
// modal QFileDialog. Both calls block until their dialog closes, so a test first arms a timer from
// pagekit::answerModals, whose callback works on the dialog, then makes the call and compares what
// the callback recorded. The timer sits in a unique_ptr, so it stops answering at the end of its
// scope. The sample files are made once in initTestCase() and shared through `dir`. The metatype
// lets AddRules be a column of the data tables.
Q_DECLARE_METATYPE(AddRules)

namespace {

// Relies on Qt's own widget dialog: a native one has no button box among its children, and
// findChild() would give null here.
QPushButton *openButton(QFileDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
}

} // namespace

class TestPageAdder : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString p(const QString &name) const { return dir.filePath(name); }

    // Returns void because QVERIFY leaves the function with a bare return. A failure here is
    // recorded, but the calling test goes on.
    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not audio");
    }

    // Answers the file dialog that comes up: `typed` into its name field in `folder`,
    // then its own Open button, which has to be enabled for it.
    static QTimer *answerFiles(const QString &folder, const QString &typed)
    {
        // Both strings are captured by value, since the callback runs after answerFiles() has
        // returned.
        return pagekit::answerModals([folder, typed](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            // A failed check leaves no dialog behind to block the test.
            const auto close = qScopeGuard([dialog] {
                // After a successful click on Open the dialog is hidden already and nothing
                // happens here. Otherwise reject() ends its modal loop, so chooseFiles() returns
                // and the test can report the failure.
                if (dialog->isVisible())
                    dialog->reject();
            });
            // The folder is set before the names are typed, because bare names are resolved
            // against the dialog's current folder.
            dialog->setDirectory(folder);
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(typed);
            // Events are processed while this waits, which gives the dialog time to react to the
            // new folder and text.
            QTRY_VERIFY(openButton(dialog)->isEnabled());
            openButton(dialog)->click();
        });
    }

private slots:
    void initTestCase()
    {
        testmedia::useSystemTools();
        QDir(dir.path()).mkpath("folder/sub");
        for (const char *name : {"folder/a.mp3", "folder/b.mp3", "folder/c.mp3", "folder/sub/d.mp3",
                                 "one.mp3", "two.wav"})
            QVERIFY(testmedia::tone(p(name), 0.5));
        // An .mp3 by name alone: its content is plain text.
        touch(p("bad.mp3"));
    }

    // Title, filter, mode and start folder of each page's add-file dialog, and what
    // it hands back.
    void fileDialogs_data()
    {
        QTest::addColumn<AddRules>("rules");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>("title");
        QTest::newRow("convert") << AddRules::Convert << false << "请选择音频文件";
        QTest::newRow("cut") << AddRules::Cut << false << "请选择音频文件";
        QTest::newRow("merge") << AddRules::Batch << false << "请选择音频文件";
        QTest::newRow("extract") << AddRules::Extract << false << "请选择视频文件";
        // Same rules as the merge row but with `single` set, which shows that the number of files
        // is chosen apart from the rules.
        QTest::newRow("music pick") << AddRules::Batch << true << "请选择音频文件";
        QTest::newRow("ringtone") << AddRules::Ring << true << "请选择音频文件";
    }
    void fileDialogs()
    {
        QFETCH(AddRules, rules);
        QFETCH(bool, single);
        QFETCH(QString, title);
        QWidget page;
        QString seenTitle, seenFilter, seenFolder;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        {
            // The first pass looks and cancels. The callback writes to locals by reference, so
            // these are declared outside the block, while the timer ends with it and can't answer
            // the second dialog further down.
            std::unique_ptr<QTimer> answer(pagekit::answerModals([&](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                QVERIFY(dialog);
                seenTitle = dialog->windowTitle();
                seenFilter = dialog->nameFilters().value(0);
                seenFolder = dialog->directory().absolutePath();
                mode = dialog->fileMode();
                dialog->reject();
            }));
            // A cancelled dialog gives an empty list.
            QCOMPARE(adding::chooseFiles(&page, rules, single), QStringList());
        }
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenFilter, adding::dialogFilter(rules));
        // Each row's second pass picks from `dir`, yet the next row expects the current directory
        // again: the folder of an earlier pick must not become the start folder.
        QCOMPARE(seenFolder, QDir::currentPath());
        QCOMPARE(mode, single ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);

        // QFileDialog takes several files as quoted names separated by spaces and strips the
        // quotes, so "one.mp3" "two.wav" gives two paths in that order.
        const QString typed = single ? "\"two.wav\"" : "\"one.mp3\" \"two.wav\"";
        const QStringList chosen =
            single ? QStringList{p("two.wav")} : QStringList{p("one.mp3"), p("two.wav")};
        std::unique_ptr<QTimer> answer(answerFiles(dir.path(), typed));
        QCOMPARE(adding::chooseFiles(&page, rules, single), chosen);
    }

    void folderDialog()
    {
        QWidget page;
        QString title;
        std::unique_ptr<QTimer> answer(pagekit::answerModals([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
            QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
            QCOMPARE(dialog->directory().absolutePath(), p("folder"));
            // A relative name: "sub" typed while the dialog stands in `folder` has to come back as
            // the full path folder/sub.
            dialog->findChild<QLineEdit *>()->setText("sub");
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own handling of the typed name still runs.
            static_cast<QDialog *>(dialog)->accept();
        }));
        QCOMPARE(adding::chooseFolders(&page, p("folder")), QStringList{p("folder/sub")});
        QCOMPARE(title, QString("浏览文件夹"));
    }

    // What the add-file dialog lists in a folder, read from the dialog itself.
    void dialogListsMatchingFiles_data()
    {
        QTest::addColumn<AddRules>("rules");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("listed");
        // Mixed-case extensions show that matching ignores case, z.txt has to be filtered out, and
        // w.Ncm is accepted by the convert rules but by none of the other audio rows.
        const QStringList audio{"x.mp3", "Y.WAV", "z.txt", "w.Ncm"};
        // Expected names stand in the order of a case-sensitive sort, where capitals precede small
        // letters: Y.WAV, then w.Ncm, then x.mp3.
        QTest::newRow("convert") << AddRules::Convert << false << audio
                                 << QStringList{"Y.WAV", "w.Ncm", "x.mp3"};
        QTest::newRow("cut") << AddRules::Cut << false << audio << QStringList{"Y.WAV", "x.mp3"};
        QTest::newRow("music pick")
            << AddRules::Batch << true << audio << QStringList{"Y.WAV", "x.mp3"};
        QTest::newRow("ringtone") << AddRules::Ring << true << audio
                                  << QStringList{"Y.WAV", "x.mp3"};
        QTest::newRow("video") << AddRules::Extract << false
                               << QStringList{"m.MKV", "v.mp4", "x.mp3"}
                               << QStringList{"m.MKV", "v.mp4"};
    }
    void dialogListsMatchingFiles()
    {
        QFETCH(AddRules, rules);
        QFETCH(bool, single);
        QFETCH(QStringList, files);
        QFETCH(QStringList, listed);
        // A new folder for each row, so files of an earlier row can't turn up in the list.
        QTemporaryDir folder;
        for (const QString &name : files)
            touch(folder.filePath(name));
        QWidget page;
        QStringList seen;
        QString shownFilter;
        std::unique_ptr<QTimer> answer(pagekit::answerModals([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            // The model that feeds the dialog's view. Reading it shows the names left after the
            // dialog's filter, not simply what lies on disk.
            auto *model = dialog->findChild<QFileSystemModel *>();
            QVERIFY(model);
            // Without such a combo box shownFilter stays empty, and the comparison after the
            // dialog decides.
            if (auto *combo = dialog->findChild<QComboBox *>("fileTypeCombo"))
                shownFilter = combo->currentText();
            dialog->setDirectory(folder.path());
            // The folder loads in the background; collect what the view gets.
            QElapsedTimer t;
            t.start();
            // Polls every 50 ms for up to 10 s and stops at the first match. If none comes, `seen`
            // keeps the last names read, so the failure message shows what the dialog listed.
            while (t.elapsed() < 10000) {
                QTest::qWait(50);
                // Looked up anew in each round, as a plain model index should not be kept while
                // the model is still filling.
                const QModelIndex root = model->index(folder.path());
                QStringList names;
                for (int row = 0; row < model->rowCount(root); ++row)
                    names << model->index(row, 0, root).data().toString();
                // Puts the names into the same case-sensitive order as the expected lists,
                // whatever order the view uses.
                names.sort();
                seen = names;
                if (names == listed)
                    break;
            }
            dialog->reject();
        }));
        // The result is of no interest, since the callback cancels the dialog. The call is there
        // to open it.
        adding::chooseFiles(&page, rules, single);
        QCOMPARE(seen, listed);
        QCOMPARE(shownFilter, adding::dialogFilter(rules));
    }
};

QTEST_MAIN(TestPageAdder)
#include "tst_pageadder.moc"
