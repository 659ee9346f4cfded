// The extraction page's form, its video inputs (real ffprobe) and its output side
// (real ffmpeg).

#include "Doors.h"
#include "EndSound.h"
#include "ExtractWidget.h"
#include "FolderDialogAnswer.h"
#include "GifButton.h"
#include "InputItem.h"
#include "MenuDialog.h"
#include "OutputItem.h"
#include "OutputSide.h"
#include "PageAdder.h"
#include "PageTestKit.h"
#include "Paths.h"
#include "RangeSlider.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"
#include "ui_ExtractWidget.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using pagekit::answerModals;

using Door = PageDoor<ExtractWidget>;

// Drives an ExtractWidget from choosing videos to the finished MP3, with a page of its own for
// each test. Videos reach it through its dialogs and drop(), and waitForAdd() must pass before the
// rows are read, since probing goes on after the click or drop. The output button then turns the
// slider's range into a row of the OutputSide, and the start button runs the batch that writes the
// file. Inputs and output lie in one temporary folder, filled once in initTestCase().
class TestExtractPage : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString p(const QString &name) const { return dir.filePath(name); }

    // Mode 1 is set before the page is shown. As QVERIFY cannot be used in a function that returns
    // a value, a window that is not exposed gives only a warning.
    std::unique_ptr<ExtractWidget> makePage()
    {
        auto page = std::make_unique<ExtractWidget>();
        page->setObjectName("extract");
        page->setPageMode(1);
        page->resize(1280, 609);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning() << "page not exposed";
        return page;
    }
    static Ui::ExtractWidget *form(ExtractWidget &page) { return Door::ui(page); }
    static QStringList names(ExtractWidget &page)
    {
        QStringList out;
        for (int i = 0; i < Door::ui(page)->inputList->count(); ++i)
            out << qobject_cast<InputItem *>(
                       Door::ui(page)->inputList->itemWidget(Door::ui(page)->inputList->item(i)))
                       ->mediaProfile()
                       .fileName;
        return out;
    }
    // -1 when there are rows but none is current, a state dropsAndFolders() looks for.
    static int current(ExtractWidget &page) { return Door::ui(page)->inputList->currentRow(); }
    static void waitForAdd(ExtractWidget &page)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!Door::adder(page)->busy(), 30000);
        QTRY_VERIFY(page.findChildren<MenuDialog *>().isEmpty());
    }
    void drop(ExtractWidget &page, const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(p(path));
        page.addDrap(urls);
        waitForAdd(page);
    }
    // Makes a 3 s test picture with a 440 Hz tone as its sound. ffmpeg picks the container from
    // the suffix of the name, so the same arguments serve for both mp4 and mkv.
    bool video(const QString &name)
    {
        return testmedia::generate(p(name),
                                   {"-f", "lavfi", "-i", "testsrc=duration=3:size=160x120:rate=10",
                                    "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:v",
                                    "mpeg4", "-c:a", "aac", "-shortest"});
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(makePrivateFolder(appDataFolder()));
        initTonariaResources();
        testmedia::useSystemTools();
        // The end-of-batch handler is replaced by one that does nothing, so the extraction test
        // stays quiet.
        endsound::setHandler([](const QString &) {});
        // An empty folder with a video suffix, which adding "folder" must not take for a video.
        QDir(dir.path()).mkpath("folder/x.mp4");
        for (const char *name : {"clip.mp4", "CLIP.MP4", "folder/a.mp4", "folder/b.mkv"})
            QVERIFY(video(name));
        QVERIFY(testmedia::tone(p("song.mp3"), 2.0));
        // A video suffix over plain text: it can be chosen in the dialog, but the probe must turn
        // it away.
        QFile fake(p("x.avi"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not a video");
    }

    // Checks what mode 1 makes of the form: which stacked pages are in front, the images on the
    // big add button and the start button, and the preview text on the audition button.
    void pageModeLook()
    {
        auto page = makePage();
        Ui::ExtractWidget *ui = form(*page);
        QCOMPARE(ui->stackedWidget->currentIndex(), 0);
        QCOMPARE(ui->stackedWidget_2->currentIndex(), 1);
        QCOMPARE(ui->stackedWidget_4->currentIndex(), 1);
        QVERIFY(!ui->startStaticButton->isEnabled());
        QVERIFY(ui->startStaticButton->styleSheet().contains(":/Res/footer/btn_kstq_04.png"));
        QVERIFY(ui->addButton->styleSheet().contains(":/open/Res/open/btn_extract_01.png"));
        QCOMPARE(ui->addButton->size(), QSize(280, 152));
        QCOMPARE(ui->btnAudition->text(), QString("预览"));
        QVERIFY(!ui->widget_17->isEnabled());
        QCOMPARE(ui->countSelect->count(), 9);
        QVERIFY(!page->isWorking());
    }

    void fileDialog()
    {
        auto page = makePage();
        QString title;
        // Captures by reference, which works because title is declared before the timer and so
        // outlives it. The timer may live to the end of the test, as no second dialog follows.
        std::unique_ptr<QTimer> answer(answerModals([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            dialog->setDirectory(dir.path());
            dialog->findChild<QLineEdit *>()->setText("\"x.avi\" \"clip.mp4\"");
            static_cast<QDialog *>(dialog)->accept();
        }));
        QTest::mouseClick(form(*page)->addFileButton, Qt::LeftButton);
        waitForAdd(*page);
        QCOMPARE(title, QString("请选择视频文件"));
        // x.avi was chosen first but gives no row, so clip.mp4 becomes row 0 and is selected.
        QCOMPARE(names(*page), QStringList{"clip.mp4"});
        QCOMPARE(current(*page), 0);
    }

    void dropsAndFolders()
    {
        auto page = makePage();
        QSignalSpy notices(page.get(), &ExtractWidget::show_notexist);
        // Audio is refused on this page by the same notice that the cut page gives for unknown
        // files.
        drop(*page, {"song.mp3"});
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QString("当前格式不支持。 "));
        // That empty add used up the first-add selection.
        drop(*page, {"CLIP.MP4"});
        QCOMPARE(names(*page), QStringList{"CLIP.MP4"});
        QCOMPARE(current(*page), -1);

        // The answer has to be in place before the click, because the folder dialog opens within
        // it.
        testmedia::answerFolderDialog("folder", dir.path());
        QTest::mouseClick(form(*page)->addFolderButton, Qt::LeftButton);
        // Rows but none current: row 0 at once after the dialog.
        QCOMPARE(current(*page), 0);
        waitForAdd(*page);
        // New rows go below the one already there, b before a, and the folder x.mp4 is left out.
        QCOMPARE(names(*page), (QStringList{"CLIP.MP4", "b.mkv", "a.mp4"}));

        // Removing every row brings back the big add button and the first-add selection.
        while (form(*page)->inputList->count() > 0) {
            // Row 0 is taken again each time because the rest move up. The loop does not wait for
            // events, so it relies on the slot taking the row out before it returns.
            auto *row = qobject_cast<InputItem *>(
                form(*page)->inputList->itemWidget(form(*page)->inputList->item(0)));
            row->on_deleteButton_clicked();
        }
        QCOMPARE(form(*page)->stackedWidget->currentIndex(), 0);
        drop(*page, {"clip.mp4"});
        QCOMPARE(current(*page), 0);
        QCOMPARE(form(*page)->stackedWidget->currentIndex(), 1);
    }

    // One range of a video through the page's batch: its sound as an MP3.
    void extraction()
    {
        // Set before the page is made, and inside the temporary folder, so nothing is written to
        // the user's own output folder.
        gUserInfo->setOutputFolder(p("out"));
        auto page = makePage();
        Ui::ExtractWidget *ui = form(*page);
        drop(*page, {"clip.mp4"});
        QVERIFY(ui->widget_17->isEnabled());
        // Compared with the probed duration and not with 3000, since encoding may make the file
        // slightly longer or shorter than asked.
        QCOMPARE(ui->progressSlider->maximum(),
                 Door::currentInput(*page)->mediaProfile().durationMs);
        ui->progressSlider->setLowerValue(500);
        ui->progressSlider->setUpperValue(2500);
        ui->lineEdit->setText("sound");
        // This click only lists the job. Nothing is written until the start button, which the
        // first row enables.
        QTest::mouseClick(ui->outputButton, Qt::LeftButton);
        OutputSide *side = page->outputSide();
        QCOMPARE(side->rowCount(), 1);
        QCOMPARE(side->row(0)->mode(), 1);
        QCOMPARE(side->row(0)->outputName(), QString("sound.MP3"));
        QVERIFY(ui->startStaticButton->isEnabled());
        QTest::mouseClick(ui->startStaticButton, Qt::LeftButton);
        QVERIFY(page->isWorking());
        // The start button's stack going back to its first page is the sign that the batch has
        // ended, so the row's state is read only after it.
        QTRY_VERIFY_WITH_TIMEOUT(ui->stackedWidget_3->currentIndex() == 0, 30000);
        QCOMPARE(side->row(0)->state(), 2);
        QCOMPARE(side->row(0)->findChild<QLabel *>("stateLabel")->text(), QString("已提取"));
        // The row is called sound.MP3, but the file on disk gets _1 added to its name.
        const QMap<QString, QString> s = testmedia::probeStreams(p("out/sound_1.MP3"));
        QCOMPARE(s.value("codec_name"), QString("mp3"));
        // 2500 - 500 = 2000 ms, so 2.0 s are expected. An MP3 consists of whole frames and cannot
        // match a length exactly, hence the tolerance.
        QVERIFY(qAbs(s.value("duration").toDouble() - 2.0) <= 0.15);
        QVERIFY(!page->isWorking());

        // A range of no length is refused with a message; nothing more is written.
        QSignalSpy notices(page.get(), &ExtractWidget::show_notexist);
        // The start goes to 1000 while the end is still at 2500, then the end comes down to meet
        // it, which leaves a length of 0.
        ui->progressSlider->setLowerValue(1000);
        ui->progressSlider->setUpperValue(1000);
        QTest::mouseClick(ui->outputButton, Qt::LeftButton);
        QCOMPARE(side->rowCount(), 1);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QString("所选片段的长度为0，请重新选择范围"));
        // Hidden files are listed as well, so a leftover under a dotted name would also be found.
        QCOMPARE(QDir(p("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"sound_1.MP3"});
    }
};

QTEST_MAIN(TestExtractPage)
#include "tst_extractpage.moc"
