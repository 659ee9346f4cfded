// The conversion page driven as a user would: files added through the dialogs
// and drops (real ffprobe), the batch (real ffmpeg), the preview (real mpv) and
// the settings panel.

#include "BatchQueue.h"
#include "ConfirmDialog.h"
#include "ConvertItem.h"
#include "Doors.h"
#include "EndSound.h"
#include "FormatPanelTable.h"
#include "GifButton.h"
#include "MenuDialog.h"
#include "MpvClient.h"
#include "NewConvertWidget.h"
#include "NotSupportDialog.h"
#include "PageAdder.h"
#include "PageTestKit.h"
#include "Paths.h"
#include "RangeSlider.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "VideoPlayer.h"
#include "VolumeFrame.h"
#include "init_resources.h"
#include "ui_NewConvertWidget.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMediaPlayer>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using pagekit::answerModals;

class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

using Door = PageDoor<NewConvertWidget>;

// Each test builds its own page, but the media in dir and the global gUserInfo are shared by all
// of them. A test that deletes an input therefore works on a copy made for it, and init() puts the
// changed settings back. Qt Test runs the private slots one after the other in the order they are
// declared.
class TestConvertPage : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // Raised by init() before each test and each data row, so the output folders are out1, out2
    // and so on. The exact folder listings in the batch tests rely on starting with a folder no
    // earlier test wrote to.
    int outCount = 0;

    QString p(const QString &name) const { return dir.filePath(name); }

    // QVERIFY expands to a plain return, so a helper using it must return void, and a failure
    // leaves only the helper: the calling test is marked failed but runs on. The same holds for
    // click, clickRadio, drop and fill.
    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not audio at all");
    }

    // The caller owns the page, which goes away with the test's scope and before cleanup() looks
    // for leftover processes. An unexposed window only gives a warning here, because QVERIFY
    // cannot be used in a function that returns a value.
    std::unique_ptr<NewConvertWidget> makePage()
    {
        auto page = std::make_unique<NewConvertWidget>();
        page->setObjectName("convert");
        page->resize(1297, 623);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning() << "page not exposed";
        return page;
    }

    static Ui::NewConvertWidget *form(NewConvertWidget &page) { return Door::ui(page); }
    static ConvertItem *row(NewConvertWidget &page, int i) { return Door::rowAt(page, i); }
    static int rows(NewConvertWidget &page) { return Door::ui(page)->convertList->count(); }
    static ConvertItem *current(NewConvertWidget &page) { return Door::currentRow(page); }
    static QStringList names(NewConvertWidget &page)
    {
        QStringList out;
        for (int i = 0; i < rows(page); ++i)
            out << row(page, i)->mediaProfile().fileName;
        return out;
    }
    // Row states as text, so that one QCOMPARE covers the whole list and reports the first index
    // that differs. As the tests below show, 0 is a row waiting or cancelled, 1 converting, 2
    // converted and 3 failed; giving a converted row another format takes it back to 0.
    static QStringList states(NewConvertWidget &page)
    {
        QStringList out;
        for (int i = 0; i < rows(page); ++i)
            out << QString::number(row(page, i)->state());
        return out;
    }
    // Finds a widget at any depth by its object name. It returns null after a warning when there
    // is none, so the result has to be checked before use.
    template <class T> static T *child(NewConvertWidget &page, const char *name)
    {
        T *w = page.findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning() << "no child" << name;
        return w;
    }
    // Sends a real press and release to the centre of the button. A disabled button would swallow
    // them without a trace, so the enabled check turns that into a failure. When the button opens
    // a modal dialog this call does not return until the dialog closes.
    static void click(QAbstractButton *button)
    {
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {},
                          QPoint(button->width() / 2, button->height() / 2));
    }
    // Builds one step of a drag the way Qt reports it: a move names no button but has the left one
    // held, a release names the left button with none held any more. sendEvent delivers at once,
    // so the slider's new value can be read on the next line.
    static void mouse(QWidget *w, QEvent::Type type, const QPoint &pos)
    {
        QMouseEvent event(type, pos, w->mapToGlobal(pos),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    // The final check catches a press that missed the indicator. It also passes for a radio that
    // was checked before, so a caller that wants to see an effect must look at the row or the
    // label as well.
    static void clickRadio(NewConvertWidget &page, const char *name)
    {
        QRadioButton *r = child<QRadioButton>(page, name);
        QVERIFY(r);
        // The dots are 8 px: press their indicator.
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(r->width() / 2, r->height() / 2));
        QVERIFY2(r->isChecked(), name);
    }
    // Uses click() on the button itself, so it works wherever the row is scrolled to. After
    // "closeButton" the row has left the list, and the caller must not dereference the pointer it
    // passed in.
    static void clickRowButton(ConvertItem *r, const char *name)
    {
        // The remove button is there while the pointer is over the row.
        if (qstrcmp(name, "closeButton") == 0) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(r, &enter);
        }
        auto *b = r->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY(b);
        b->click();
    }
    // Looks through all settings pages, not just the visible one, and sorts the names because
    // findChildren follows the object tree and not a useful order.
    static QStringList checkedRadios(NewConvertWidget &page)
    {
        QStringList out;
        for (QRadioButton *r : page.findChildren<QRadioButton *>())
            if (r->isChecked())
                out << r->objectName();
        out.sort();
        return out;
    }

    // Drops `paths` on the page and waits for the add to end.
    void drop(NewConvertWidget &page, const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path.startsWith('/') ? path : p(path));
        page.addDrap(urls);
        // The add has to count as busy as soon as addDrap returns. Otherwise the wait below could
        // succeed before the worker had even begun.
        QVERIFY(Door::adder(page)->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!Door::adder(page)->busy(), 30000);
        // The loading dialog may outlast the worker, so it is waited for separately; the next step
        // then starts without a dialog of this add still open.
        QTRY_VERIFY(page.findChildren<MenuDialog *>().isEmpty());
    }

    // Rows of the given (short) inputs, all in `format`.
    void fill(NewConvertWidget &page, const QStringList &inputs, const QString &format = "MP3")
    {
        form(page)->formatSelect->setCurrentIndex(form(page)->formatSelect->findData(format));
        drop(page, inputs);
        QCOMPARE(rows(page), inputs.size());
    }

    // Answers the next file dialog: `files` in `folder`, or cancels it when empty.
    static QTimer *answerFileDialog(const QString &folder, const QStringList &files,
                                    QString *title = nullptr, QStringList *filters = nullptr)
    {
        return answerModals([=](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            if (title)
                *title = dialog->windowTitle();
            if (filters)
                *filters = dialog->nameFilters();
            if (files.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(folder);
            // The name field of Qt's own file dialog takes several files as quoted names with
            // spaces between them, for example "a.mp3" "deep.wav". A single name is entered
            // without quotes.
            QStringList quoted;
            for (const QString &f : files)
                quoted << '"' + f + '"';
            dialog->findChild<QLineEdit *>()->setText(files.size() == 1 ? files.first()
                                                                        : quoted.join(' '));
            // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the
            // call through the base class still runs the file dialog's own version.
            static_cast<QDialog *>(dialog)->accept();
        });
    }

    // Notes every end sound the page starts, in place of playing it.
    struct SoundLog
    {
        QStringList played;
        void attach(NewConvertWidget &)
        {
            // Keeps only the part after the last slash, so "qrc:/Res/STD//succ.wav" is noted as
            // "succ.wav" and the tests do not depend on the sound folder.
            endsound::setHandler([this](const QString &file) { played << file.section('/', -1); });
        }
        ~SoundLog() { endsound::setHandler({}); }
    };

    // Counts, every few milliseconds, the rows converting at the same time.
    struct RunWatch
    {
        QTimer timer;
        int most = 0;
        int mostFfmpeg = 0;
        QStringList order; // row numbers in the order they were first seen running
        void start(NewConvertWidget &page)
        {
            QObject::connect(&timer, &QTimer::timeout, [this, &page] {
                int running = 0;
                for (int i = 0; i < TestConvertPage::rows(page); ++i) {
                    if (TestConvertPage::row(page, i)->state() == 1) {
                        ++running;
                        // Each row is listed once, at its first sighting, however many ticks it
                        // keeps running.
                        if (!order.contains(QString::number(i)))
                            order << QString::number(i);
                    }
                }
                most = qMax(most, running);
                // Counted apart from the row states: if the next row started while the ffmpeg of
                // the previous one was still alive, most would stay 1 but this would reach 2.
                mostFfmpeg = qMax(mostFfmpeg, testmedia::childProcesses("ffmpeg").size());
            });
            timer.start(3);
        }
    };

    QString outFolder() const { return gUserInfo->outputFolder; }

private slots:
    void initTestCase()
    {
        // Switches QStandardPaths to its test locations, so it comes before anything that may
        // resolve a folder through it; the user's real settings and data stay out of the tests.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(makePrivateFolder(appDataFolder()));
        initTonariaResources();
        testmedia::useSystemTools();
        gUserInfo->soundBase = QStringLiteral("qrc:/Res/STD/");
        // Makes a directory whose name looks like an audio file, together with its parent, before
        // any tone is written into them. w.mp3 inside it would turn up as a row if the folder
        // search went into subfolders.
        QDir(dir.path()).mkpath("folder/sub.mp3");
        for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "UPPER.MP3", "folder/x.mp3",
                                 "folder/y.mp3", "folder/z.mp3", "folder/sub.mp3/w.mp3"})
            QVERIFY(testmedia::tone(p(name), 2.0));
        QVERIFY(testmedia::tone(p("deep.wav"), 2.0, {"-c:a", "pcm_s24le"}));
        // The two preview inputs differ in length, 20 s against 12 s, so the total time shows
        // which row is loaded.
        QVERIFY(testmedia::tone(p("long.wav"), 20.0, {"-ac", "2"}));
        QVERIFY(testmedia::tone(p("other.wav"), 12.0));
        // Ten minutes of audio keep ffmpeg busy long enough for clearList() to answer two dialogs
        // while the batch is still running.
        QVERIFY(testmedia::tone(p("long.flac"), 600.0, {"-ac", "2"}));
        // These four files have the same useless content and differ only in their suffix. That
        // separates a supported suffix that fails to probe, protected suffixes, and a suffix the
        // page does not take at all.
        touch(p("bad.mp3"));
        touch(p("song.ncm"));
        touch(p("tune.kgm"));
        touch(p("notes.txt"));
    }

    // Resets what tests change in the global settings. The end sound is off by default, so a test
    // that checks sounds has to turn audioTip on itself.
    void init()
    {
        gUserInfo->audioTip = false;
        gUserInfo->setOutputFolder(p(QString("out%1").arg(++outCount)));
    }

    // Runs once the test's page has been destroyed, so a process still alive here is one the page
    // did not end. Both checks poll, because a killed process takes a moment to disappear.
    void cleanup()
    {
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QTRY_VERIFY(testmedia::childProcesses("mpv").isEmpty());
    }

    void freshPage()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        // Index 1 of this stack is the empty page with its large add button, index 0 the list.
        // Later tests use the same two numbers.
        QCOMPARE(ui->stackedWidget_30->currentIndex(), 1);
        QVERIFY(!ui->startStaticButton->isEnabled());
        QVERIFY(!ui->widget_33->isEnabled());
        QCOMPARE(ui->footerstackedWidget->currentIndex(), 0);
        QVERIFY(!page->isWorking());
        // The settings page of the format the box shows.
        QCOMPARE(ui->stackedWidget->currentWidget()->objectName(), QString("mp3Preferences"));
        // The texts before any click or row has touched the panel. A first row replaces them:
        // addThroughTheDialogs() sees the MP3 label go from 16kbit/s to 128kbit/s.
        QCOMPARE(ui->labelAmrText->text(), QString("6.7kbit/s"));
        QCOMPARE(ui->labelMp3Text->text(), QString("16kbit/s"));
        QCOMPARE(ui->labelAacText->text(), QString("16kbit/s"));
        QCOMPARE(ui->labelOggText->text(), QString("256kbit/s"));
        QCOMPARE(checkedRadios(*page),
                 QStringList({"aacRadio_16", "amrRadio_6_7", "mp3Radio_16", "oggRadio_16"}));
        QCOMPARE(ui->outputPathLabel->text(), gUserInfo->outputFolder);
        QVERIFY(ui->outputPathLabel->textInteractionFlags() & Qt::TextSelectableByMouse);

        QStringList texts;
        for (int i = 0; i < ui->formatSelect->count(); ++i) {
            texts << ui->formatSelect->itemText(i);
            // The item data has to match the text because fill() and other tests pick a format
            // with findData, which gives -1 for an unknown value and would leave the box without a
            // selection.
            QCOMPARE(ui->formatSelect->itemData(i).toString(), ui->formatSelect->itemText(i));
        }
        QCOMPARE(texts, QStringList({"MP3", "WAV", "FLAC", "AAC", "OGG", "M4A", "WMA", "AC3", "M4R",
                                     "APE", "AMR"}));
        QCOMPARE(ui->formatSelect->currentText(), QString("MP3"));
        QCOMPARE(ui->formatSelect->view()->metaObject()->className(), "QListView");
        QCOMPARE(ui->formatSelect->view()->window()->windowType(), Qt::Popup);
        QCOMPARE(ui->progressSlider->size(), QSize(163, 26));
        // It fits the main window's page stack (1280 x 609).
        QVERIFY(page->minimumSizeHint().height() <= 609);
        QVERIFY(page->minimumSizeHint().width() <= 1280);
        QCOMPARE(ui->progressSlider->maximum(), 100);
        QCOMPARE(ui->currentTime->displayFormat(), QString("HH:mm:ss.zzz"));
        QCOMPARE(ui->totalTime->displayFormat(), QString("HH:mm:ss:zzz"));

        // On the empty list the panel follows the box.
        ui->formatSelect->setCurrentIndex(4);
        QCOMPARE(ui->stackedWidget->currentWidget()->objectName(), QString("oogPreferences"));
        // Item 10 is AMR in the list above. Box items and settings pages are numbered differently,
        // AMR being page 5, so the page is compared by object name.
        ui->formatSelect->setCurrentIndex(10);
        QCOMPARE(ui->stackedWidget->currentWidget()->objectName(), QString("amrPreferences"));
        ui->formatSelect->setCurrentIndex(0);

        // Start and clear with an empty list do nothing, and open no dialog.
        QSignalSpy shadow(page.get(), &NewConvertWidget::show_shadow);
        // The slots are called directly, since the start button is disabled on an empty list and a
        // click would never reach its slot.
        Door::on_clearButton_clicked(*page);
        Door::on_startStaticButton_clicked(*page);
        QCOMPARE(shadow.count(), 0);
        QVERIFY(!page->isWorking());
    }

    void addThroughTheDialogs()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        QSignalSpy shadows(page.get(), &NewConvertWidget::show_shadow);
        QSignalSpy unshadows(page.get(), &NewConvertWidget::hide_shadow);

        // Cancelled: no worker, the window undimmed again.
        {
            QString title;
            QStringList filters;
            // Each answering timer lives in its own block, so it is destroyed before the next
            // dialog opens and cannot give that one the wrong answer.
            std::unique_ptr<QTimer> answer(answerFileDialog(dir.path(), {}, &title, &filters));
            click(ui->addFileButton);
            QCOMPARE(title, QString("请选择音频文件"));
            QCOMPARE(filters,
                     QStringList{"All Supported Formats(*.mp3; *.wav; *.flac; *.aac; *.ogg; "
                                 "*.m4a; *.wma; *.ac3; *.m4r; *.ape; *.3gpp; *.amr; *.qmc3; "
                                 "*.xm; *.mgg; *.mflac; *.kgm; *.ncm; *.kwm; )"});
        }
        QVERIFY(!Door::adder(*page)->busy());
        QCOMPARE(shadows.count(), 1);
        QCOMPARE(unshadows.count(), 1);

        // The large button of the empty page opens the same dialog.
        {
            std::unique_ptr<QTimer> answer(answerFileDialog(dir.path(), {"a.mp3", "deep.wav"}));
            click(ui->addButton);
            // The click returns when the file dialog is closed, but the probing goes on in the
            // worker, so the rows are there only once the adder is no longer busy.
            QTRY_VERIFY_WITH_TIMEOUT(!Door::adder(*page)->busy(), 30000);
        }
        QTRY_COMPARE(shadows.count(), unshadows.count());
        QCOMPARE(names(*page), QStringList({"a.mp3", "deep.wav"}));
        QCOMPARE(ui->stackedWidget_30->currentIndex(), 0);
        QVERIFY(ui->startStaticButton->isEnabled());
        QCOMPARE(ui->convertList->currentRow(), 0);
        QVERIFY(row(*page, 0)->isSelected());
        QVERIFY(!row(*page, 1)->isSelected());
        QCOMPARE(row(*page, 1)->oformat(), QString("MP3"));
        QCOMPARE(row(*page, 0)->height(), 136);
        QVERIFY(row(*page, 0)->width() <= ui->convertList->viewport()->width());
        QVERIFY(row(*page, 0)->width() >= ui->convertList->width() - 12);
        // A new MP3 row with its defaults.
        QCOMPARE(ui->stackedWidget->currentIndex(), 2);
        QVERIFY(ui->mp3Radio_same->isChecked());
        QVERIFY(ui->mp3Radio_96->isChecked());
        QVERIFY(ui->mp3Radio_vbr->isChecked());
        QCOMPARE(ui->labelMp3Text->text(), QString("128kbit/s"));
        // Its preview runs.
        QVERIFY(Door::player(*page));
        QVERIFY(ui->widget_33->isEnabled());
        QVERIFY(ui->playCheck->isChecked());
        // The MP3 encoder pads the 2 s tone with a little extra, so the length is only bounded
        // here, and the time field and slider are compared with the row's own value instead of
        // 2000.
        const int duration = row(*page, 0)->mediaProfile().durationMs;
        QVERIFY(duration >= 2000 && duration < 2100);
        QCOMPARE(ui->totalTime->time(), QTime(0, 0).addMSecs(duration));
        QCOMPARE(ui->progressSlider->maximum(), duration);
        QTRY_COMPARE(testmedia::childProcesses("mpv").size(), 1);

        // The folder dialog: entries in reverse name order, subfolders not searched.
        {
            QString title;
            std::unique_ptr<QTimer> answer(answerFileDialog(dir.path(), {"folder"}, &title));
            click(ui->addFolderButton);
            QTRY_VERIFY_WITH_TIMEOUT(!Door::adder(*page)->busy(), 30000);
            QCOMPARE(title, QString("浏览文件夹"));
        }
        QCOMPARE(names(*page), QStringList({"a.mp3", "deep.wav", "z.mp3", "y.mp3", "x.mp3"}));
        QTRY_COMPARE(shadows.count(), unshadows.count());
        // The current row stays.
        QCOMPARE(ui->convertList->currentRow(), 0);
    }

    // Columns: what is dropped, the rows expected, the banner texts, and whether the
    // NotSupportDialog appears. In these cases the ending of the last probed file decides: bad, a,
    // b ends well and says nothing, while a, b, bad shows the banner. With a protected file among
    // the inputs, a refused last file or no probed file at all brings the dialog instead of the
    // banner.
    void addingRules_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("banners");
        QTest::addColumn<bool>("notice");
        QTest::newRow("protected only")
            << QStringList{"song.ncm", "tune.kgm"} << QStringList{} << QStringList{} << true;
        QTest::newRow("protected and a good file")
            << QStringList{"song.ncm", "a.mp3"} << QStringList{"a.mp3"} << QStringList{} << false;
        QTest::newRow("last one refused")
            << QStringList{"a.mp3", "b.mp3", "bad.mp3"} << QStringList{"a.mp3", "b.mp3"}
            << QStringList{"当前格式不支持"} << false;
        QTest::newRow("first one refused")
            << QStringList{"bad.mp3", "a.mp3", "b.mp3"} << QStringList{"a.mp3", "b.mp3"}
            << QStringList{} << false;
        QTest::newRow("last refused after a protected file")
            << QStringList{"a.mp3", "song.ncm", "bad.mp3"} << QStringList{"a.mp3"} << QStringList{}
            << true;
        QTest::newRow("nothing probed") << QStringList{"notes.txt", "gone.mp3"} << QStringList{}
                                        << QStringList{"当前格式不支持"} << false;
        // The subfolder "sub.mp3" matches, comes last and is refused: the banner.
        QTest::newRow("folder, reverse order, not recursive")
            << QStringList{"folder"} << QStringList{"z.mp3", "y.mp3", "x.mp3"}
            << QStringList{"当前格式不支持"} << false;
        QTest::newRow("upper-case suffix")
            << QStringList{"UPPER.MP3"} << QStringList{"UPPER.MP3"} << QStringList{} << false;
    }
    void addingRules()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, added);
        QFETCH(QStringList, banners);
        QFETCH(bool, notice);
        auto page = makePage();
        QSignalSpy banner(page.get(), &NewConvertWidget::show_notexist);
        QSignalSpy shadows(page.get(), &NewConvertWidget::show_shadow);
        QSignalSpy unshadows(page.get(), &NewConvertWidget::hide_shadow);
        QStringList modals;
        // Notes the class of each dialog it is handed and then closes it with its acceptButton.
        // Without this the modal notice would stay open and the drop would never finish.
        std::unique_ptr<QTimer> answer(answerModals([&](QWidget *modal) {
            modals << modal->metaObject()->className();
            QTest::mouseClick(modal->findChild<QPushButton *>("acceptButton"), Qt::LeftButton);
        }));
        drop(*page, inputs);
        QCOMPARE(names(*page), added);
        QStringList texts;
        for (const QList<QVariant> &args : banner)
            texts << args.at(0).toString();
        QCOMPARE(texts, banners);
        // The whole list is compared, so a second notice or some other dialog fails the test as
        // well as a missing one.
        QCOMPARE(modals, notice ? QStringList{"NotSupportDialog"} : QStringList{});
        QCOMPARE(page->findChildren<NotSupportDialog *>().size(), 0);
        QCOMPARE(shadows.count(), unshadows.count());
        QCOMPARE(form(*page)->stackedWidget_30->currentIndex(), added.isEmpty() ? 1 : 0);
    }

    void loadingDialogCoversTheAdd()
    {
        auto page = makePage();
        QElapsedTimer clock;
        // -1 stands for "has not happened yet", because 0 is a valid elapsed time.
        qint64 finished = -1, shownFirst = -1, shownLast = -1;
        int itemsWithoutDialog = 0;
        connect(page.get(), &NewConvertWidget::asyn_add_item, [&] {
            if (!qobject_cast<MenuDialog *>(QApplication::activeModalWidget()))
                ++itemsWithoutDialog;
        });
        connect(page.get(), &NewConvertWidget::asyn_add_finished,
                [&] { finished = clock.elapsed(); });
        QList<QUrl> first{QUrl::fromLocalFile(p("a.mp3")), QUrl::fromLocalFile(p("b.mp3"))};
        QList<QUrl> second{QUrl::fromLocalFile(p("c.mp3"))};
        QTimer watch;
        // Runs inside the dialog's own event loop, which is how the test can look at the dialog
        // and drop files while addDrap's work is still going on.
        connect(&watch, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<MenuDialog *>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) {
                // Only the first sighting records the start and makes the second drop. c.mp3 must
                // not show up in the list compared below.
                if (shownFirst < 0) {
                    shownFirst = clock.elapsed();
                    // Refused while the loading dialog is up.
                    page->addDrap(second);
                }
                shownLast = clock.elapsed();
            }
        });
        watch.start(10);
        clock.start();

        page->addDrap(first);
        // Refused before the worker's start signal has arrived, too.
        page->addDrap(second);
        QTRY_VERIFY_WITH_TIMEOUT(!Door::adder(*page)->busy(), 30000);
        QVERIFY(shownFirst >= 0);
        QTRY_VERIFY(page->findChildren<MenuDialog *>().isEmpty());

        QCOMPARE(names(*page), QStringList({"a.mp3", "b.mp3"}));
        QCOMPARE(itemsWithoutDialog, 0);
        // Up from the start signal (its handler runs the dialog) to the finish.
        QVERIFY(shownFirst >= 0 && finished >= 0);
        // The dialog has to stay up for about a second, even when two short files are probed
        // faster than that. Polling every 10 ms notices it slightly late, so the measured span
        // errs on the short side: first seen at 40 ms and finished at 1000 ms gives 960, which
        // passes.
        QVERIFY2(finished - shownFirst >= 950, qPrintable(QString::number(finished - shownFirst)));
        // Allows three polling ticks of 10 ms between the last sighting and the finish.
        QVERIFY(shownLast >= finished - 30);
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        // The next drop is taken again.
        drop(*page, {"c.mp3"});
        QCOMPARE(rows(*page), 3);
    }

    void pageDestroyedDuringAdd()
    {
        // While the worker probes, before its first signal.
        {
            auto page = makePage();
            QList<QUrl> urls{QUrl::fromLocalFile(p("folder")), QUrl::fromLocalFile(p("a.mp3"))};
            page->addDrap(urls);
            // Gives the worker a moment to start on the folder, so that the page is destroyed in
            // the middle of an add.
            QTest::qWait(20);
            page.reset();
            // The worker outlives the page here, so it is waited for first. The short wait after
            // it runs the event loop, where signals the worker had queued would be delivered and
            // must not reach the destroyed page.
            FileAdder::waitForWorkers();
            QTest::qWait(50);
        }
        // While its loading dialog runs.
        {
            auto page = makePage();
            // Ownership is given up because the timer below deletes the page from within the
            // dialog's event loop; a unique_ptr still holding it would delete it a second time.
            // The QPointer turns null on that deletion, which both stops the timer's lambda from
            // repeating it and tells the test that it happened.
            NewConvertWidget *raw = page.release();
            QPointer<NewConvertWidget> alive(raw);
            QTimer killer;
            connect(&killer, &QTimer::timeout, [&] {
                if (alive && qobject_cast<MenuDialog *>(QApplication::activeModalWidget()))
                    delete raw;
            });
            killer.start(10);
            QList<QUrl> urls{QUrl::fromLocalFile(p("folder")), QUrl::fromLocalFile(p("b.mp3"))};
            raw->addDrap(urls);
            QTRY_VERIFY_WITH_TIMEOUT(!alive, 10000);
            FileAdder::waitForWorkers();
            // Longer than the second or so the loading dialog normally stays up, so a delayed
            // close meant for the destroyed dialog would fire within this wait.
            QTest::qWait(1500);
            QVERIFY(QApplication::activeModalWidget() == nullptr);
        }
        // Adding works afterwards.
        auto page = makePage();
        drop(*page, {"a.mp3"});
        QCOMPARE(rows(*page), 1);
    }

    void formatForAllRows()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        fill(*page, {"a.mp3", "deep.wav"});
        // Counts how often row 0 announces a format change; cleared further down, just before the
        // part that needs the count.
        QSignalSpy refreshA(row(*page, 0), &ConvertItem::update_oformat);

        ui->formatSelect->setCurrentIndex(ui->formatSelect->findData("WAV"));
        QCOMPARE(row(*page, 0)->oformat(), QString("WAV"));
        QCOMPARE(row(*page, 1)->oformat(), QString("WAV"));
        // The current row (a.mp3, 16-bit source) refreshed the panel.
        QCOMPARE(ui->stackedWidget->currentIndex(), 0);
        QVERIFY(ui->wavRadio_16->isChecked());
        QVERIFY(ui->wavRadio_same->isChecked());

        // A 24-bit source shows its own depth when it becomes current.
        ui->convertList->setCurrentRow(1);
        // deep.wav was made with pcm_s24le, so the panel must take the depth from the source and
        // not from the dot the previous row showed.
        QVERIFY(ui->wavRadio_24->isChecked());

        // Settings go to the current row only.
        clickRadio(*page, "wavRadio_8");
        clickRadio(*page, "wavRadio_double");
        QCOMPARE(row(*page, 1)->codec(), QString("pcm_u8"));
        QCOMPARE(row(*page, 1)->channels(), QString("2"));
        QCOMPARE(row(*page, 0)->codec(), QString("pcm_s16le"));
        QCOMPARE(row(*page, 0)->channels(), QString());
        ui->convertList->setCurrentRow(0);
        QVERIFY(ui->wavRadio_16->isChecked());
        QVERIFY(ui->wavRadio_same->isChecked());
        ui->convertList->setCurrentRow(1);
        QVERIFY(ui->wavRadio_8->isChecked());
        QVERIFY(ui->wavRadio_double->isChecked());

        // The format the rows already have changes nothing.
        refreshA.clear();
        ui->formatSelect->setCurrentIndex(ui->formatSelect->findData("M4R"));
        QCOMPARE(ui->stackedWidget->currentIndex(), 3);
        ui->formatSelect->setCurrentIndex(ui->formatSelect->findData("WAV"));
        // Page 1 is set by hand as a marker: a refresh for the current WAV row would bring page 0
        // back. The box emits nothing when its own index is set again, so the signal is emitted
        // directly. refreshA then stands at 2, one for M4R and one for WAV, and the repeated
        // signal adds none.
        ui->stackedWidget->setCurrentIndex(1);
        emit ui->formatSelect->currentIndexChanged(ui->formatSelect->currentIndex());
        QCOMPARE(ui->stackedWidget->currentIndex(), 1);
        QCOMPARE(refreshA.count(), 2);

        // A row's own pop-up: the panel follows only for the current row.
        row(*page, 0)->SetOutputFormat("FLAC");
        QCOMPARE(ui->stackedWidget->currentIndex(), 1);
        // Row 1 is the current one, so here the panel follows, to the OGG page.
        row(*page, 1)->SetOutputFormat("OGG");
        QCOMPARE(ui->stackedWidget->currentIndex(), 4);

        // Later rows take the combo's format.
        drop(*page, {"b.mp3"});
        // The rows' own pop-ups have set FLAC and OGG by now, but the box still shows WAV, and
        // that is what a new row gets.
        QCOMPARE(row(*page, 2)->oformat(), QString("WAV"));
    }

    // With no row there is nowhere to store a setting, so clicks change only the dots and labels.
    // The rows added later come with their own defaults, 128k and vbr, and not with the 112kbit/s
    // and cbr clicked before.
    void panelWithoutRowThenNewRows()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        // The settings page is switched by hand, because the radio to be pressed may be on a page
        // that the box's format does not show.
        ui->stackedWidget->setCurrentIndex(2);
        clickRadio(*page, "mp3Radio_80");
        QCOMPARE(ui->labelMp3Text->text(), QString("112kbit/s"));
        clickRadio(*page, "mp3Radio_cbr");
        clickRadio(*page, "mp3Radio_single");
        ui->stackedWidget->setCurrentIndex(5);
        clickRadio(*page, "amrRadio_12_2");
        QCOMPARE(ui->labelAmrText->text(), QString("12.20kbit/s"));
        // The AMR click writes only the label of its own page.
        QCOMPARE(ui->labelMp3Text->text(), QString("112kbit/s"));

        ui->formatSelect->setCurrentIndex(ui->formatSelect->findData("OGG"));
        QCOMPARE(ui->stackedWidget->currentIndex(), 4);
        drop(*page, {"a.mp3", "b.mp3"});
        QCOMPARE(ui->stackedWidget->currentIndex(), 4);
        QVERIFY(ui->oggRadio_same->isChecked());
        QVERIFY(ui->oggRadio_96->isChecked());
        QCOMPARE(ui->labelOggText->text(), QString("128kbit/s"));
        QCOMPARE(row(*page, 0)->bitrate(), QString("128k"));
        QCOMPARE(row(*page, 0)->mp3Mode(), QString("vbr"));
    }

    void bitRatesAndModes()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        fill(*page, {"a.mp3", "b.mp3"}, "AMR");

        // The default 128k has no AMR dot: 7.40 shows, the row keeps its value.
        QCOMPARE(ui->stackedWidget->currentIndex(), 5);
        QVERIFY(ui->amrRadio_7_4->isChecked());
        QCOMPARE(ui->labelAmrText->text(), QString("7.40kbit/s"));
        QCOMPARE(row(*page, 0)->bitrate(), QString("128k"));

        clickRadio(*page, "amrRadio_12_2");
        QCOMPARE(row(*page, 0)->bitrate(), QString("12.20k"));
        QCOMPARE(ui->labelAmrText->text(), QString("12.20kbit/s"));
        ui->convertList->setCurrentRow(1);
        QVERIFY(ui->amrRadio_7_4->isChecked());
        ui->convertList->setCurrentRow(0);
        QVERIFY(ui->amrRadio_12_2->isChecked());
        // The label is written in two ways: a click gives 12.20kbit/s, while a row becoming
        // current gives 12.2kbit/s. The same goes for 6.70 and 6.7 below, where going to row 1 and
        // back forces the second spelling.
        QCOMPARE(ui->labelAmrText->text(), QString("12.2kbit/s"));
        clickRadio(*page, "amrRadio_6_7");
        QCOMPARE(ui->labelAmrText->text(), QString("6.70kbit/s"));
        ui->convertList->setCurrentRow(1);
        ui->convertList->setCurrentRow(0);
        QCOMPARE(ui->labelAmrText->text(), QString("6.7kbit/s"));
        QCOMPARE(ui->labelMp3Text->text(), QString("16kbit/s"));

        // One bit rate for every format: 4.75k has no OGG dot.
        clickRadio(*page, "amrRadio_4_75");
        ui->convertList->setCurrentRow(1);
        row(*page, 1)->SetOutputFormat("OGG");
        clickRadio(*page, "oggRadio_155");
        QCOMPARE(ui->labelOggText->text(), QString("224kbit/s"));
        // Row 0 brings its 4.75k to OGG, where no dot matches. The dot and label seen here are
        // those last clicked for row 1, and the row's stored rate is not overwritten by what the
        // panel happens to show, so going back to AMR finds 4.75 again.
        ui->convertList->setCurrentRow(0);
        row(*page, 0)->SetOutputFormat("OGG");
        QCOMPARE(ui->stackedWidget->currentIndex(), 4);
        QVERIFY(ui->oggRadio_155->isChecked());
        QCOMPARE(ui->labelOggText->text(), QString("224kbit/s"));
        QCOMPARE(row(*page, 0)->bitrate(), QString("4.75k"));
        row(*page, 0)->SetOutputFormat("AMR");
        QVERIFY(ui->amrRadio_4_75->isChecked());

        // Rate buttons store the scale's value, not the number in their name.
        row(*page, 0)->SetOutputFormat("MP3");
        clickRadio(*page, "mp3Radio_48");
        QCOMPARE(row(*page, 0)->bitrate(), QString("64k"));
        QCOMPARE(ui->labelMp3Text->text(), QString("64kbit/s"));
        clickRadio(*page, "mp3Radio_32");
        // Leaving the row and coming back makes the panel rebuild itself from the stored rate,
        // which proves that the dot is found from the value and did not merely stay checked.
        ui->convertList->setCurrentRow(1);
        ui->convertList->setCurrentRow(0);
        QVERIFY(ui->mp3Radio_32->isChecked());
        QCOMPARE(ui->labelMp3Text->text(), QString("32kbit/s"));

        // The coding mode follows each row.
        clickRadio(*page, "mp3Radio_cbr");
        QCOMPARE(row(*page, 0)->mp3Mode(), QString("cbr"));
        row(*page, 1)->SetOutputFormat("MP3");
        ui->convertList->setCurrentRow(1);
        QVERIFY(ui->mp3Radio_vbr->isChecked());
        ui->convertList->setCurrentRow(0);
        QVERIFY(ui->mp3Radio_cbr->isChecked());

        // Groups of one page do not exclude each other.
        clickRadio(*page, "mp3Radio_single");
        QVERIFY(ui->mp3Radio_cbr->isChecked());
        QVERIFY(ui->mp3Radio_32->isChecked());
        QCOMPARE(row(*page, 0)->channels(), QString("1"));
    }

    // Every radio of the form is in the panel's table, on the page the table
    // says, and its click (its slot, or the AMR connection) writes its own value.
    void everyRadioWritesItsValue()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        fill(*page, {"a.mp3"});
        ConvertItem *r = current(*page);
        QVERIFY(r);

        const QList<QRadioButton *> onForm = ui->stackedWidget->findChildren<QRadioButton *>();
        // Equal counts plus a table entry for each radio on the form rule out a radio that was
        // added to the form but forgotten in the table. The loop after this checks the other
        // direction, from table to form.
        QCOMPARE(onForm.size(), formatpanel::radios().size());
        for (QRadioButton *radio : onForm)
            QVERIFY2(formatpanel::findRadio(radio->objectName()), qPrintable(radio->objectName()));

        for (const formatpanel::Radio &entry : formatpanel::radios()) {
            const QByteArray name = entry.name.toLatin1();
            QRadioButton *radio = child<QRadioButton>(*page, name.constData());
            QVERIFY(radio);
            QVERIFY2(ui->stackedWidget->widget(entry.page)->isAncestorOf(radio), name.constData());
            // The pages are flipped by hand while the row stays MP3. A click writes to the current
            // row whatever its format is, so one row is enough for the whole table.
            ui->stackedWidget->setCurrentIndex(entry.page);
            clickRadio(*page, name.constData());
            // Reads back the row value the entry is meant to write, with the bit rate as the
            // remaining case. It has to be read right after the click, since the next radio of the
            // same group overwrites it.
            const QString stored = entry.field == formatpanel::Field::Codec      ? r->codec()
                                   : entry.field == formatpanel::Field::Channels ? r->channels()
                                   : entry.field == formatpanel::Field::Mp3Mode  ? r->mp3Mode()
                                                                                 : r->bitrate();
            QVERIFY2(stored == entry.value, name.constData());
            // Only entries that name a label are checked for its text, and it is the text a click
            // writes, such as 12.20kbit/s, not the one shown when a row becomes current.
            if (!entry.label.isEmpty())
                QCOMPARE(child<QLabel>(*page, qPrintable(entry.label))->text(), entry.clickText);
        }
    }

    void batchRunsOneRowAtATime()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        gUserInfo->audioTip = true;
        fill(*page, {"a.mp3", "deep.wav", "b.mp3"});
        RunWatch watch;
        // Started before the batch so that the first row is sampled from the beginning and the
        // order starts with "0".
        watch.start(*page);

        click(ui->startStaticButton);
        QVERIFY(page->isWorking());
        QCOMPARE(ui->footerstackedWidget->currentIndex(), 1);
        QVERIFY(!ui->formatSelect->isEnabled());
        QVERIFY(!ui->changeFolderButton->isEnabled());
        // The first row starts within the click itself; no waiting is needed before its state is
        // 1.
        QCOMPARE(states(*page), QStringList({"1", "0", "0"}));
        // Added during the batch: not part of it.
        drop(*page, {"c.mp3"});
        QTRY_VERIFY_WITH_TIMEOUT(!page->isWorking(), 60000);
        watch.timer.stop();

        QCOMPARE(states(*page), QStringList({"2", "2", "2", "0"}));
        QCOMPARE(watch.most, 1);
        QCOMPARE(watch.mostFfmpeg, 1);
        QCOMPARE(watch.order, QStringList({"0", "1", "2"}));
        QVERIFY(ui->formatSelect->isEnabled());
        QVERIFY(ui->changeFolderButton->isEnabled());
        QVERIFY(Door::batch(*page)->isEmpty());

        QStringList outputs = QDir(outFolder()).entryList(QDir::Files, QDir::Name);
        // c.mp3 is missing because the set of rows was fixed when the batch started. deep.wav
        // shows up under its new suffix, and sorting by name puts it after b.mp3.
        QCOMPARE(outputs, QStringList({"a.mp3", "b.mp3", "deep.mp3"}));
        for (const QString &name : outputs) {
            const auto info = testmedia::probeStreams(QDir(outFolder()).filePath(name));
            QCOMPARE(info.value("codec_name"), QString("mp3"));
            QVERIFY(qAbs(info.value("duration").toDouble() - 2.0) < 0.2);
        }

        // The end sound's player played the last success sound.
        QMediaPlayer *sound = endsound::player();
        QVERIFY(sound);
        QCOMPARE(sound->media().request().url().toString(), QString("qrc:/Res/STD//succ.wav"));
        // Waiting for the end of the media shows that the sound was really played through, not
        // just set. No SoundLog is attached in this test, so the real player is in use.
        QTRY_COMPARE_WITH_TIMEOUT(sound->mediaStatus(), QMediaPlayer::EndOfMedia, 10000);
        QCOMPARE(sound->error(), QMediaPlayer::NoError);
    }

    void failedRowAndSounds()
    {
        auto page = makePage();
        gUserInfo->audioTip = true;
        // The input must exist while it is probed and be gone when its conversion starts. It is a
        // copy, so the shared b.mp3 stays. The row remains in the list because it never becomes
        // the current one; selecting it would remove it, as vanishedInputsAreRemoved() shows.
        QVERIFY(QFile::copy(p("b.mp3"), p("vanishing.mp3")));
        fill(*page, {"a.mp3", "vanishing.mp3", "c.mp3"});
        QVERIFY(QFile::remove(p("vanishing.mp3")));
        SoundLog sounds;
        sounds.attach(*page);
        click(form(*page)->startStaticButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isWorking(), 60000);
        QCOMPARE(states(*page), QStringList({"2", "3", "2"}));
        QCOMPARE(sounds.played, QStringList({"succ.wav", "fail.wav", "succ.wav"}));
        QCOMPARE(QDir(outFolder()).entryList(QDir::Files, QDir::Name),
                 QStringList({"a.mp3", "c.mp3"}));

        // Without the sound setting nothing plays.
        gUserInfo->audioTip = false;
        sounds.played.clear();
        // A converted row is not converted again as it stands; the new format takes it back to
        // waiting, so that this start has something to do.
        row(*page, 0)->SetOutputFormat("WAV");
        click(form(*page)->startStaticButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isWorking(), 60000);
        QCOMPARE(row(*page, 0)->state(), 2);
        QCOMPARE(sounds.played, QStringList());
    }

    // Stopping the running row must hand the batch to the next one before the button call returns.
    // The states are compared directly, without waiting, so a handover that relied on ffmpeg's
    // exit would fail here.
    void cancelAndCloseMoveTheBatchOn()
    {
        auto page = makePage();
        gUserInfo->audioTip = true;
        fill(*page, {"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
        SoundLog sounds;
        sounds.attach(*page);
        click(form(*page)->startStaticButton);
        // Each step happens while the running row's ffmpeg is still at work.
        QCOMPARE(states(*page), QStringList({"1", "0", "0", "0"}));
        clickRowButton(row(*page, 0), "cancelButton");
        QCOMPARE(states(*page), QStringList({"0", "1", "0", "0"}));
        ConvertItem *closed = row(*page, 1);
        clickRowButton(closed, "closeButton");
        QCOMPARE(names(*page), QStringList({"a.mp3", "c.mp3", "d.mp3"}));
        QCOMPARE(states(*page), QStringList({"0", "1", "0"}));
        // The closed row is looked up by its address only and is not dereferenced. If it stayed in
        // the queue, the batch would later try to start a row that has left the list.
        QVERIFY(!Door::batch(*page)->contains(closed));
        QVERIFY(page->isWorking());
        clickRowButton(row(*page, 1), "cancelButton");
        QCOMPARE(states(*page), QStringList({"0", "0", "1"}));
        clickRowButton(row(*page, 2), "cancelButton");
        QCOMPARE(states(*page), QStringList({"0", "0", "0"}));
        QVERIFY(!page->isWorking());
        QVERIFY(form(*page)->formatSelect->isEnabled());
        // One fail sound for each stopped row: a.mp3 cancelled, b.mp3 closed, c.mp3 and d.mp3
        // cancelled.
        QCOMPARE(sounds.played, QStringList({"fail.wav", "fail.wav", "fail.wav", "fail.wav"}));
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        // Stopped conversions must not leave partial files. The folder is read only after the
        // ffmpeg processes are gone, since until then one could still be writing.
        QCOMPARE(QDir(outFolder()).entryList(QDir::Files), QStringList());
    }

    void rowsStartedByTheirOwnButton()
    {
        auto page = makePage();
        gUserInfo->audioTip = true;
        fill(*page, {"a.mp3", "b.mp3", "c.mp3"});
        SoundLog sounds;
        sounds.attach(*page);

        // Idle page: the row runs alone and the page stays idle.
        clickRowButton(row(*page, 0), "converButton");
        QCOMPARE(row(*page, 0)->state(), 1);
        QVERIFY(!page->isWorking());
        QTRY_COMPARE_WITH_TIMEOUT(row(*page, 0)->state(), 2, 30000);
        QCOMPARE(states(*page), QStringList({"2", "0", "0"}));
        QCOMPARE(sounds.played, QStringList({"succ.wav"}));
        QVERIFY(!page->isWorking());

        // A batch of two; the second started by its own button meanwhile: the
        // page goes idle when the first ends, the second's end continues nothing.
        click(form(*page)->startStaticButton);
        // Row 0 is already converted and is passed over, so the batch begins with row 1.
        QCOMPARE(states(*page), QStringList({"2", "1", "0"}));
        clickRowButton(row(*page, 2), "converButton");
        QTRY_COMPARE_WITH_TIMEOUT(row(*page, 1)->state(), 2, 30000);
        // When row 1 ends, row 2 is no longer waiting, so the batch finds nothing to start and the
        // page turns idle even if row 2 is still converting.
        QVERIFY(!page->isWorking());
        QTRY_COMPARE_WITH_TIMEOUT(row(*page, 2)->state(), 2, 30000);
        QVERIFY(!page->isWorking());

        // A lone row cancelled during a batch does not end the batch's look.
        row(*page, 0)->SetOutputFormat("WAV");
        row(*page, 1)->SetOutputFormat("WAV");
        click(form(*page)->startStaticButton);
        QCOMPARE(states(*page), QStringList({"1", "0", "2"}));
        row(*page, 2)->SetOutputFormat("FLAC");
        clickRowButton(row(*page, 2), "converButton");
        clickRowButton(row(*page, 2), "cancelButton");
        // The batch's own row still converts; the next one waits for it.
        QCOMPARE(states(*page), QStringList({"1", "0", "0"}));
        QVERIFY(page->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isWorking(), 60000);
        QCOMPARE(states(*page), QStringList({"2", "2", "0"}));
    }

    void nothingToStart()
    {
        auto page = makePage();
        fill(*page, {"a.mp3"});
        click(form(*page)->startStaticButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isWorking(), 30000);
        QCOMPARE(row(*page, 0)->state(), 2);
        // The only row is already converted, so this start must leave the page idle at once, with
        // the normal footer and no ffmpeg started.
        click(form(*page)->startStaticButton);
        QVERIFY(!page->isWorking());
        QCOMPARE(form(*page)->footerstackedWidget->currentIndex(), 0);
        QVERIFY(Door::batch(*page)->isEmpty());
        QVERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
    }

    void clearList()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        fill(*page, {"long.flac", "a.mp3"});
        click(ui->startStaticButton);
        QVERIFY(page->isWorking());

        // Declined: nothing changes.
        QSignalSpy shadows(page.get(), &NewConvertWidget::show_shadow);
        QSignalSpy unshadows(page.get(), &NewConvertWidget::hide_shadow);
        QStringList questions;
        // Captured by reference, so changing it between the two clicks changes the answer. In
        // ConfirmDialog "pushButton" is the one that confirms and "acceptButton" the one that
        // declines, unlike the NotSupportDialog, where acceptButton just closes the notice.
        bool confirm = false;
        std::unique_ptr<QTimer> answer(answerModals([&](QWidget *modal) {
            QVERIFY(qobject_cast<ConfirmDialog *>(modal));
            questions << modal->findChild<QLabel *>("textLabel")->text();
            QTest::mouseClick(
                modal->findChild<QPushButton *>(confirm ? "pushButton" : "acceptButton"),
                Qt::LeftButton);
        }));
        click(ui->clearButton);
        QCOMPARE(rows(*page), 2);
        QVERIFY(page->isWorking());

        // Confirmed during the batch: empty and idle, no row left to continue.
        confirm = true;
        click(ui->clearButton);
        QCOMPARE(questions, QStringList({"确定要清空所有文件？", "确定要清空所有文件？"}));
        QCOMPARE(shadows.count(), 2);
        QCOMPARE(unshadows.count(), 2);
        QCOMPARE(rows(*page), 0);
        QCOMPARE(ui->stackedWidget_30->currentIndex(), 1);
        QVERIFY(!ui->startStaticButton->isEnabled());
        QVERIFY(!page->isWorking());
        QVERIFY(ui->formatSelect->isEnabled());
        QVERIFY(ui->changeFolderButton->isEnabled());
        QVERIFY(Door::batch(*page)->isEmpty());
        QVERIFY(!Door::player(*page));
        QVERIFY(!ui->widget_33->isEnabled());
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        // The partial output of the interrupted long.flac must be gone as well.
        QCOMPARE(QDir(outFolder()).entryList(QDir::Files), QStringList());

        // The page works on after it.
        fill(*page, {"a.mp3"});
        click(ui->startStaticButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isWorking(), 30000);
        QCOMPARE(row(*page, 0)->state(), 2);
    }

    void vanishedInputsAreRemoved()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        for (const char *name : {"v1.mp3", "v2.mp3"})
            QVERIFY(QFile::copy(p("a.mp3"), p(name)));
        fill(*page, {"a.mp3", "v1.mp3", "v2.mp3", "b.mp3"});
        QVERIFY(QFile::remove(p("v1.mp3")));
        QVERIFY(QFile::remove(p("v2.mp3")));
        QSignalSpy banner(page.get(), &NewConvertWidget::show_notexist);
        // Selecting a row whose file is missing triggers its removal. v1.mp3 goes, v2.mp3 takes
        // its place as the current row and is found missing too, and b.mp3 is left as current. The
        // count is still 4 on the next line, because removal waits for the event loop.
        ui->convertList->setCurrentRow(1);
        // Removed from the event loop, one after the other.
        QCOMPARE(rows(*page), 4);
        QTRY_COMPARE(names(*page), QStringList({"a.mp3", "b.mp3"}));
        QCOMPARE(banner.count(), 2);
        QCOMPARE(banner.at(0).at(0).toString(), QString("v1.mp3"));
        QCOMPARE(banner.at(1).at(0).toString(), QString("v2.mp3"));
        QTRY_VERIFY(current(*page));
        QCOMPARE(current(*page)->mediaProfile().fileName, QString("b.mp3"));
        QVERIFY(current(*page)->isSelected());
        QVERIFY(ui->widget_33->isEnabled());
        QTRY_COMPARE(testmedia::childProcesses("mpv").size(), 1);

        // The last row removed: the empty page.
        QVERIFY(QFile::copy(p("a.mp3"), p("v1.mp3")));
        // Row 0 is closed twice: after a.mp3 has gone, b.mp3 has moved up to index 0.
        clickRowButton(row(*page, 0), "closeButton");
        clickRowButton(row(*page, 0), "closeButton");
        QCOMPARE(rows(*page), 0);
        QCOMPARE(ui->stackedWidget_30->currentIndex(), 1);
        QVERIFY(!ui->startStaticButton->isEnabled());
        QVERIFY(!ui->widget_33->isEnabled());
        QVERIFY(!Door::player(*page));
    }

    void preview()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        fill(*page, {"long.wav", "other.wav"});
        QVERIFY(Door::player(*page));
        // A second client on the player's own socket. It asks mpv itself for its state, so the
        // checks do not depend on what the page believes.
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(Door::player(*page)->socketPath()));
        QTRY_VERIFY(mpv.get("time-pos").toDouble(-1) > 0.3);
        // The fallback given to toBool is the opposite of the expected value throughout this test,
        // so a missing answer from mpv cannot pass as the right pause state.
        QCOMPARE(mpv.get("pause").toBool(true), false);
        QTRY_VERIFY(ui->currentTime->time() > QTime(0, 0, 0, 300));
        QCOMPARE(ui->totalTime->time(), QTime(0, 0, 20));
        QCOMPARE(ui->progressSlider->maximum(), 20000);
        QVERIFY(ui->progressSlider->currentValue() > 0);
        QVERIFY(Door::playMovie(*page)->state() == QMovie::Running);

        // Pause and play again.
        click(ui->playCheck);
        QVERIFY(!ui->playCheck->isChecked());
        QTRY_COMPARE(mpv.get("pause").toBool(false), true);
        // -1 means that no timer is running: a paused preview does not keep polling for its
        // position.
        QCOMPARE(Door::previewTimerId(*page), -1);
        const QTime frozen = ui->currentTime->time();
        QTest::qWait(700);
        QCOMPARE(ui->currentTime->time(), frozen);
        click(ui->playCheck);
        QTRY_COMPARE(mpv.get("pause").toBool(true), false);

        // Holding the slider freezes the marker; releasing seeks there and plays.
        RangeSlider *slider = ui->progressSlider;
        click(ui->playCheck); // paused first: releasing plays again
        // The track is inset by 8 px at both ends, which leaves 147 of the 163 px for 0 to 20000
        // ms. At 1000 ms the marker is at 8 + 147 * 1000 / 20000 = 15. The press has to land on
        // the marker to grab it.
        const int markerX = 8 + (slider->width() - 16) * slider->currentValue() / 20000;
        // Three quarters along the track: 8 + 147 * 3 / 4 = 118 px, which is close to 15000 ms.
        // The check below asks only for more than 13000 and so leaves room for the offset within
        // the marker.
        const QPoint at(8 + (slider->width() - 16) * 3 / 4, 10);
        mouse(slider, QEvent::MouseButtonPress, QPoint(markerX, 10));
        QVERIFY(Door::sliderPressed(*page));
        mouse(slider, QEvent::MouseMove, at);
        const int held = slider->currentValue();
        QVERIFY2(held > 13000, qPrintable(QString::number(held)));
        // Playback is resumed during the hold, so the position moves on while the marker must stay
        // at the held value.
        click(ui->playCheck);
        QTest::qWait(700);
        QCOMPARE(slider->currentValue(), held);
        mouse(slider, QEvent::MouseButtonRelease, at);
        QVERIFY(!Door::sliderPressed(*page));
        QVERIFY(ui->playCheck->isChecked());
        // Half a second of tolerance, as the seek need not land on the exact millisecond.
        QTRY_VERIFY(mpv.get("time-pos").toDouble(-1) >= held / 1000.0 - 0.5);
        QCOMPARE(mpv.get("pause").toBool(true), false);
        QTRY_VERIFY(ui->currentTime->time().msecsSinceStartOfDay() >= held);

        // Stop: position 0, paused.
        click(ui->stopButton);
        QVERIFY(!ui->playCheck->isChecked());
        QCOMPARE(slider->currentValue(), 0);
        QTRY_COMPARE(mpv.get("pause").toBool(false), true);
        QTRY_VERIFY(mpv.get("time-pos").toDouble(-1) < 0.5);
        click(ui->playCheck);
        QTRY_COMPARE(mpv.get("pause").toBool(true), false);

        // Volume: the pop-up centred 5 px above the button; applied at once.
        click(ui->volumeButton);
        QVERIFY(Door::volumeFrame(*page) && Door::volumeFrame(*page)->isVisible());
        const QPoint button = ui->volumeButton->mapToGlobal(QPoint(0, 0));
        // bottom() is the last pixel row inside the pop-up. For a button at y = 500 it is 494,
        // which leaves the five rows 495 to 499 free, hence 6 and not 5.
        QCOMPARE(Door::volumeFrame(*page)->geometry().bottom(), button.y() - 6);
        QCOMPARE(Door::volumeFrame(*page)->x(), button.x() + ui->volumeButton->width() / 2 -
                                                    Door::volumeFrame(*page)->width() / 2);
        Door::volumeFrame(*page)->setValue(30);
        QCOMPARE(Door::volume(*page), 30);
        // The page's 30 reaches mpv as 60, while the page and the player go on reporting 30.
        QTRY_COMPARE(mpv.get("volume").toDouble(), 60.0);

        // Leaving the tab pauses, coming back resumes.
        page->setActive(false);
        QVERIFY(!ui->playCheck->isChecked());
        QTRY_COMPARE(mpv.get("pause").toBool(false), true);
        page->setActive(true);
        QVERIFY(ui->playCheck->isChecked());
        QTRY_COMPARE(mpv.get("pause").toBool(true), false);
        // Left while paused: stays paused.
        click(ui->playCheck);
        page->setActive(false);
        page->setActive(true);
        QVERIFY(!ui->playCheck->isChecked());
        QTRY_COMPARE(mpv.get("pause").toBool(false), true);

        // Another row: the old mpv ends, the new one plays from 0 at the page's volume.
        const QList<int> before = testmedia::childProcesses("mpv");
        QCOMPARE(before.size(), 1);
        ui->convertList->setCurrentRow(1);
        QVERIFY(ui->playCheck->isChecked());
        QCOMPARE(ui->currentTime->time(), QTime(0, 0));
        QCOMPARE(ui->totalTime->time(), QTime(0, 0, 12));
        QTRY_VERIFY(testmedia::childProcesses("mpv").size() == 1 &&
                    !before.contains(testmedia::childProcesses("mpv").first()));
        // The client must connect again, as its earlier connection belonged to the mpv that has
        // ended.
        QTRY_VERIFY(mpv.open(Door::player(*page)->socketPath()));
        QTRY_COMPARE(mpv.get("volume").toDouble(), 60.0);
        QCOMPARE(Door::player(*page)->volume(), 30);
    }

    void timeFields()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        // 65250 ms is 1 min 5 s and 250 ms, and 190000 ms is 3 min 10 s. The two fields differ in
        // the character before the milliseconds: a dot for the current time, a colon for the
        // total.
        ui->currentTime->setTime(QTime(0, 0).addMSecs(65250));
        ui->totalTime->setTime(QTime(0, 0).addMSecs(190000));
        QCOMPARE(ui->currentTime->text(), QString("00:01:05.250"));
        QCOMPARE(ui->totalTime->text(), QString("00:03:10:000"));
    }

    void outputFolderControls()
    {
        auto page = makePage();
        Ui::NewConvertWidget *ui = form(*page);
        const QString other = p("elsewhere");
        // Changed from outside the page, to show that the label follows the setting itself and not
        // just the page's own button.
        gUserInfo->setOutputFolder(other);
        QCOMPARE(ui->outputPathLabel->text(), other);

        // The folder dialog, with "\" turned into "/".
        QDir().mkpath(p("with\\slash"));
        QSignalSpy shadows(page.get(), &NewConvertWidget::show_shadow);
        QSignalSpy unshadows(page.get(), &NewConvertWidget::hide_shadow);
        {
            QString title;
            std::unique_ptr<QTimer> answer(answerFileDialog(dir.path(), {"with\\slash"}, &title));
            click(ui->changeFolderButton);
            QCOMPARE(title, QString("浏览文件夹"));
        }
        QCOMPARE(gUserInfo->outputFolder, p("with/slash"));
        QCOMPARE(ui->outputPathLabel->text(), p("with/slash"));
        QCOMPARE(shadows.count(), 1);
        QCOMPARE(unshadows.count(), 1);

        UrlSink sink;
        // From here on, file URLs go to the sink and no file manager starts. The handler is global
        // and has to be unset before the sink goes out of scope.
        QDesktopServices::setUrlHandler("file", &sink, "open");
        click(ui->openFolderButton);
        QDesktopServices::unsetUrlHandler("file");
        // Comparing the whole list also makes sure that one click opens the folder exactly once.
        QCOMPARE(sink.urls, QList<QUrl>{QUrl::fromLocalFile(p("with/slash"))});
    }
};

// Creates the QApplication that the widgets need and runs the tests. Classes with Q_OBJECT in a
// .cpp file need the generated .moc included after their definitions, so that include has to stay
// at the end.
QTEST_MAIN(TestConvertPage)
#include "tst_convertpage.moc"
