// The adding front every page owns: its dialogs, drops, the loading dialog and the
// question before clearing, driven as a page drives them.

#include "ConfirmDialog.h"
#include "MenuDialog.h"
#include "PageAdder.h"
#include "PageTestKit.h"
#include "TestMedia.h"
#include "init_resources.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Lets AddRules be a test data column and be fetched again. It has to stand at global scope,
// before the first addColumn<AddRules>.
Q_DECLARE_METATYPE(AddRules)

namespace {

// A page as the pages wire it: the worker's start runs the loading dialog, and its
// items and end are noted, with whether the loading dialog was still up then.
class Page : public QWidget
{
public:
    // The adder is a child of the page and goes when the page is deleted, which the two tests that
    // destroy a page midway depend on.
    explicit Page(AddRules rules = AddRules::Batch) : adder(new PageAdder(rules, this))
    {
        connect(adder, &PageAdder::show_shadow, [this] { ++dims; });
        connect(adder, &PageAdder::hide_shadow, [this] { ++undims; });
        connect(adder, &FileAdder::asyn_add_start, this, [this] { adder->runLoadingDialog(); });
        connect(adder, &FileAdder::asyn_add_item, this,
                [this](const MediaProfile &m) { names << m.fileName; });
        // Names are kept in order of arrival, and requests() compares that order too.
        connect(adder, &FileAdder::asyn_add_finished, this, [this] {
            ++finished;
            // The flag is only ever raised, so a loading dialog seen at one end cannot be masked
            // by a later end without one.
            for (MenuDialog *d : findChildren<MenuDialog *>())
                loadingUpAtEnd = loadingUpAtEnd || d->isVisible();
        });
    }

    PageAdder *adder;
    QStringList names;
    int dims = 0, undims = 0, finished = 0;
    bool loadingUpAtEnd = false;
};

// Relies on Qt's own widget dialog: a native one would have no button box to find, and the lookup
// is not checked for null.
QPushButton *openButton(QFileDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
}

} // namespace

// initTestCase() makes one set of files that the tests only read. The dialogs block their caller,
// so each test first sets up a timer-driven answer and then makes the call that opens the dialog.
class TestPageAdder : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString p(const QString &name) const { return dir.filePath(name); }

    // The content is not audio whatever the ending says, so such a file can be listed by its name
    // but not read as sound.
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
        // Captures by value, since the lambda runs after this function has returned. The timer
        // belongs to the caller, which holds it in a unique_ptr so that the answering ends with
        // the scope.
        return pagekit::answerModals([folder, typed](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            // A failed check leaves no dialog behind to block the test.
            const auto close = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            // Comes before the typing, because the typed names are relative to the dialog's
            // folder.
            dialog->setDirectory(folder);
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(typed);
            // The dialog may enable its button only after it has looked at the folder, and click()
            // on a disabled button does nothing.
            QTRY_VERIFY(openButton(dialog)->isEnabled());
            openButton(dialog)->click();
        });
    }

private slots:
    void initTestCase()
    {
        initTonariaResources();
        testmedia::useSystemTools();
        // The folders must exist before tones are written into them.
        QDir(dir.path()).mkpath("folder/sub");
        for (const char *name : {"folder/a.mp3", "folder/b.mp3", "folder/c.mp3", "folder/sub/d.mp3",
                                 "one.mp3", "two.wav", "say \"hi\".mp3"})
            QVERIFY(testmedia::tone(p(name), 0.5));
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
        // Same rules as the merge row; only `single` sets the two apart, so the file mode cannot
        // be derived from the rules.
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
            // The block ends this timer's life before the second dialog opens; otherwise it could
            // reject the dialog that answerFiles() is meant to fill in.
            std::unique_ptr<QTimer> answer(pagekit::answerModals([&](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                QVERIFY(dialog);
                seenTitle = dialog->windowTitle();
                seenFilter = dialog->nameFilters().value(0);
                seenFolder = dialog->directory().absolutePath();
                mode = dialog->fileMode();
                dialog->reject();
            }));
            QCOMPARE(adding::chooseFiles(&page, rules, single), QStringList());
        }
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenFilter, adding::dialogFilter(rules));
        QCOMPARE(seenFolder, QDir::currentPath());
        QCOMPARE(mode, single ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);

        // Each name is quoted and separated by a space, the form in which Qt's dialog takes
        // several names. The paths must come back in the typed order.
        const QString typed = single ? "\"two.wav\"" : "\"one.mp3\" \"two.wav\"";
        const QStringList chosen =
            single ? QStringList{p("two.wav")} : QStringList{p("one.mp3"), p("two.wav")};
        std::unique_ptr<QTimer> answer(answerFiles(dir.path(), typed));
        QCOMPARE(adding::chooseFiles(&page, rules, single), chosen);
    }

    // Qt's dialog reads double quotes as the quoting of several names; a name that
    // holds them is still taken, typed or clicked.
    void nameWithDoubleQuotes_data()
    {
        QTest::addColumn<bool>("single");
        QTest::newRow("one file") << true;
        QTest::newRow("several files") << false;
    }
    void nameWithDoubleQuotes()
    {
        QFETCH(bool, single);
        QWidget page;
        // The name is typed raw, without escaping. It must enable the Open button and come back as
        // one path, not be split at its quotes.
        std::unique_ptr<QTimer> answer(answerFiles(dir.path(), "say \"hi\".mp3"));
        QCOMPARE(adding::chooseFiles(&page, AddRules::Batch, single),
                 QStringList{p("say \"hi\".mp3")});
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
            // "sub" is relative to the folder the dialog started in, hence folder/sub in the
            // result.
            dialog->findChild<QLineEdit *>()->setText("sub");
            // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the
            // call through the base still runs the file dialog's own version.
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
        // Mixed-case endings show that matching ignores case; z.txt must be left out in each row
        // that uses this list.
        const QStringList audio{"x.mp3", "Y.WAV", "z.txt", "w.Ncm"};
        // The expected lists follow QStringList::sort(), which compares by character code, so the
        // capital Y comes before w and x. Only Convert lists the Ncm file.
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
        QTemporaryDir folder;
        // Listing goes by name alone, so these files need no real sound or video.
        for (const QString &name : files)
            touch(folder.filePath(name));
        QWidget page;
        QStringList seen;
        QString shownFilter;
        std::unique_ptr<QTimer> answer(pagekit::answerModals([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            auto *model = dialog->findChild<QFileSystemModel *>();
            QVERIFY(model);
            // Without the combo box the text stays empty, and the comparison at the end reports
            // it.
            if (auto *combo = dialog->findChild<QComboBox *>("fileTypeCombo"))
                shownFilter = combo->currentText();
            dialog->setDirectory(folder.path());
            // The folder loads in the background; collect what the view gets.
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 10000) {
                // Runs the event loop inside the modal's handler, so that the background results
                // can reach the model.
                QTest::qWait(50);
                // Looked up afresh each round, as the model is still filling.
                const QModelIndex root = model->index(folder.path());
                QStringList names;
                for (int row = 0; row < model->rowCount(root); ++row)
                    names << model->index(row, 0, root).data().toString();
                names.sort();
                // Kept outside the loop's scope, so after 10 seconds without a match the
                // comparison still shows the last list seen.
                seen = names;
                if (names == listed)
                    break;
            }
            dialog->reject();
        }));
        adding::chooseFiles(&page, rules, single);
        QCOMPARE(seen, listed);
        QCOMPARE(shownFilter, adding::dialogFilter(rules));
    }

    // The page's requests: what is added, how often the window is dimmed, and that
    // the loading dialog has gone when the page hears of the end.
    void requests_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("dims");
        // The dim counts add up: 1 for the file or folder dialog (the cancelled rows), 1 for the
        // loading (the drop rows), 2 when both happen.
        QTest::newRow("file dialog")
            << "files"
            << "\"one.mp3\" \"two.wav\"" << QStringList{"one.mp3", "two.wav"} << 2;
        QTest::newRow("file dialog cancelled") << "files"
                                               << "" << QStringList{} << 1;
        // The names come in reverse alphabetical order, and sub/d.mp3 is absent because the
        // subfolder is not entered.
        QTest::newRow("folder dialog") << "folders"
                                       << "folder" << QStringList{"c.mp3", "b.mp3", "a.mp3"} << 2;
        QTest::newRow("folder dialog cancelled") << "folders"
                                                 << "" << QStringList{} << 1;
        QTest::newRow("drop") << "drop"
                              << "folder" << QStringList{"c.mp3", "b.mp3", "a.mp3"} << 1;
        // The second drop comes before the first worker has said anything.
        QTest::newRow("drop while busy") << "two drops"
                                         << "one.mp3" << QStringList{"one.mp3"} << 1;
        QTest::newRow("empty drop") << "drop"
                                    << "" << QStringList{} << 0;
    }
    void requests()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(QStringList, added);
        QFETCH(int, dims);
        Page page;
        if (how == "files" || how == "folders") {
            // This timer lives only until the choosing call has returned, so the loading dialog
            // that follows is left to the page.
            std::unique_ptr<QTimer> answering(pagekit::answerModals([&](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                QVERIFY(dialog);
                if (answer.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->setDirectory(dir.path());
                dialog->findChild<QLineEdit *>()->setText(answer);
                // Goes through QDialog for the same reason as in folderDialog(): accept() is
                // protected in QFileDialog.
                static_cast<QDialog *>(dialog)->accept();
            }));
            // True is expected even when the dialog is cancelled, so the result does not say
            // whether anything was chosen.
            QVERIFY(how == "files" ? page.adder->chooseFiles() : page.adder->chooseFolders());
        } else {
            // An empty answer becomes an empty list, not a URL for the test folder itself.
            const QList<QUrl> urls =
                answer.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl::fromLocalFile(p(answer))};
            page.adder->drop(urls);
            if (how == "two drops")
                page.adder->drop({QUrl::fromLocalFile(p("two.wav"))});
        }
        // Busy at once when a request started, before its thread has said anything.
        QCOMPARE(page.adder->busy(), !answer.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!page.adder->busy(), 30000);
        QCOMPARE(page.names, added);
        // One end for each request that started: two drops still give 1, because the second is not
        // taken while the first runs, and a cancelled dialog gives 0.
        QCOMPARE(page.finished, answer.isEmpty() ? 0 : 1);
        // The last undimming may follow the moment busy() turns false, so this waits. Once both
        // counts match, the next line checks the total.
        QTRY_COMPARE(page.undims, page.dims);
        QCOMPARE(page.dims, dims);
        QVERIFY(!page.loadingUpAtEnd);
        // Waits because a closed loading dialog may be deleted a little later; what matters is
        // that none piles up under the page.
        QTRY_VERIFY(page.findChildren<MenuDialog *>().isEmpty());
    }

    // The question before clearing: dimmed around, true only when confirmed, and
    // nothing more touched when the page goes while it is open.
    void clearQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("undims");
        QTest::newRow("confirmed") << "yes" << true << 1;
        QTest::newRow("declined") << "no" << false << 1;
        QTest::newRow("closed") << "close" << false << 1;
        // With the page gone there is nothing left to undim, so no hide_shadow is expected.
        QTest::newRow("page destroyed") << "destroy" << false << 0;
    }
    void clearQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, result);
        QFETCH(int, undims);
        // On the heap, because one row deletes the page while its question is still open.
        auto *page = new Page;
        QPointer<Page> alive(page);
        // Counted in locals, since the page's own counters are gone after the "destroy" row.
        int dims = 0, seenUndims = 0;
        connect(page->adder, &PageAdder::show_shadow, [&] { ++dims; });
        connect(page->adder, &PageAdder::hide_shadow, [&] { ++seenUndims; });
        QString question;
        std::unique_ptr<QTimer> answering(pagekit::answerModals([&](QWidget *modal) {
            auto *dialog = qobject_cast<ConfirmDialog *>(modal);
            QVERIFY(dialog);
            question = dialog->findChild<QLabel *>("textLabel")->text();
            // Runs inside the question's own event loop, so confirmClear() is still on the stack
            // when the page goes; it must then return false. Among the buttons, "pushButton" is
            // the one that confirms, while "acceptButton" declines.
            if (answer == "destroy")
                delete page;
            else
                dialog
                    ->findChild<QPushButton *>(answer == "yes"  ? "pushButton"
                                               : answer == "no" ? "acceptButton"
                                                                : "closeButton")
                    ->click();
        }));
        QCOMPARE(page->adder->confirmClear(), result);
        QCOMPARE(question, QString("确定要清空所有文件？"));
        QCOMPARE(dims, 1);
        QCOMPARE(seenUndims, undims);
        QCOMPARE(bool(alive), answer != "destroy");
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // Null after the "destroy" row, where delete does nothing; in the other rows this frees
        // the page.
        delete alive.data();
    }

    // Destroyed while its loading dialog is up: the request still ends, quietly.
    void pageDestroyedDuringTheLoadingDialog()
    {
        auto *page = new Page;
        QPointer<Page> alive(page);
        QTimer killer;
        // Polls, because the loading dialog comes up at a moment the test cannot know. The timer
        // keeps firing while that dialog is up, and `alive` prevents a second delete.
        connect(&killer, &QTimer::timeout, [&] {
            if (alive && qobject_cast<MenuDialog *>(QApplication::activeModalWidget()))
                delete page;
        });
        killer.start(10);
        page->adder->drop({QUrl::fromLocalFile(p("folder"))});
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 10000);
        // Needs no page, as it is static, and makes sure that the worker has ended before the test
        // goes on.
        QVERIFY(FileAdder::waitForWorkers());
        // Gives events the worker left behind time to arrive; anything that still touched the
        // destroyed page would show up here.
        QTest::qWait(100);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

QTEST_MAIN(TestPageAdder)
#include "tst_pageadder.moc"
