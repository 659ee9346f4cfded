// The record page against the private sound server: what the user does with
// its buttons and boxes, and what lands in the output folder.

#include "ForbidDlg.h"
#include "MyMessageBox.h"
#include "PageTestKit.h"
#include "RecordItem.h"
#include "RecordPrivate.h"
#include "RecordSDK.h"
#include "RecordWidget.h"
#include "SoundRig.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace soundrig;

namespace {

QString modulesText()
{
    return pactlText({"list", "short", "modules"});
}

// Closes the refusal notice once it is up; counts how many were shown.
class ForbidCloser : public QObject
{
public:
    // `when`: holds the notice open until it is true.
    explicit ForbidCloser(std::function<bool()> when = [] { return true; })
    {
        connect(&poll_, &QTimer::timeout, this, [this, when] {
            if (!when())
                return;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (qobject_cast<ForbidDlg *>(w) && w->isVisible()) {
                    ++shown;
                    QTest::mouseClick(w->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
                }
            }
        });
        poll_.start(50);
    }
    int shown = 0;

private:
    QTimer poll_;
};

} // namespace

class TestRecordPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sources_data();
    void sources();
    void ticks();
    void pressesWhileStarting();
    void settingsRefusedWhileRecording();
    void clearDuringRecording();
    void failingSource();
    void serverGoneMidRecording();
    void failedSave();

private:
    void press(const char *button) { QTest::mouseClick(btn(button), Qt::LeftButton); }
    // A start-button press, carried out by the recorder on its own thread.
    void pressStart(int state)
    {
        press("btnStartRecord");
        QTRY_VERIFY_WITH_TIMEOUT(!page_->pressPending(), 20000);
        QCOMPARE(page_->recordState(), state);
    }
    QPushButton *btn(const char *name) { return page_->findChild<QPushButton *>(name); }
    QComboBox *combo(const char *name) { return page_->findChild<QComboBox *>(name); }
    QListWidget *list() { return page_->findChild<QListWidget *>("outputList"); }
    RecordItem *row(int i)
    {
        return qobject_cast<RecordItem *>(list()->itemWidget(list()->item(i)));
    }
    QString pageTime() { return page_->findChild<QTimeEdit *>("recordTime")->text(); }
    // Streams recording from the sound server in use.
    static int captureStreams()
    {
        QProcess pactl;
        pactl.start("pactl", {"list", "short", "source-outputs"});
        if (!pactl.waitForFinished(10000))
            return 0;
        return pactl.readAllStandardOutput().count('\n');
    }
    QString rowTime(int i) { return row(i)->findChild<QTimeEdit *>("recordTime")->text(); }
    // Picks an item as the user does: the box emits activated.
    void pick(const char *box, const QString &text)
    {
        QComboBox *c = combo(box);
        const int i = c->findText(text);
        c->setCurrentIndex(i);
        emit c->activated(i);
        // The page listens to the text form, which is deprecated for callers.
        QMetaObject::invokeMethod(c, "activated", Q_ARG(QString, text));
    }
    // The page's own ending of a recording whose capture failed.
    void endedAsFailure(const QSignalSpy &notices)
    {
        QCOMPARE(notices.at(0).at(0).toString(), QString("录制已停止：未能从录音设备取得声音"));
        QCOMPARE(page_->recordState(), 0);
        QVERIFY(!page_->timerRunning());
        QCOMPARE(pageTime(), QString("00:00:00"));
        QCOMPARE(row(0)->state(), 3);
    }
    void waitForSaves()
    {
        // The stop reaches the recorder's thread after the press.
        page_->waitForRecorder();
        QTRY_COMPARE_WITH_TIMEOUT(page_->recorder()->backEnd()->runningJoins(), 0, 30000);
    }

    QString baseline_;
    std::unique_ptr<ShortLatency> latency_;
    std::unique_ptr<QTemporaryDir> out_;
    std::unique_ptr<RecordWidget> page_;
};

void TestRecordPage::initTestCase()
{
    if (!present())
        QSKIP("needs the sound server of scripts/test");
    initTonariaResources();
    testmedia::useSystemTools();
    baseline_ = modulesText();
    latency_ = std::make_unique<ShortLatency>();
}

void TestRecordPage::init()
{
    out_ = std::make_unique<QTemporaryDir>();
    gUserInfo->setOutputFolder(out_->path());
    page_ = std::make_unique<RecordWidget>();
    page_->resize(1280, 560);
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
}

void TestRecordPage::cleanup()
{
    page_.reset();
    QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
    QCOMPARE(modulesText(), baseline_);
}

void TestRecordPage::sources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("systemHeard");
    QTest::addColumn<bool>("micHeard");
    QTest::newRow("microphone") << "仅麦克风声音"
                                << "MP3" << false << true;
    QTest::newRow("system sound") << "仅系统声音"
                                  << "WAV" << true << false;
    QTest::newRow("both") << "全部"
                          << "MP3" << true << true;
}

void TestRecordPage::sources()
{
    QFETCH(QString, source);
    QFETCH(QString, format);
    QFETCH(bool, systemHeard);
    QFETCH(bool, micHeard);
    pick("comboFormat", format);
    pick("comboInputType", source);
    {
        Tone system(kSystemSink, kSystemTone);
        Tone mic(kMicSink, kMicTone);
        pressStart(1);
        QTRY_COMPARE_WITH_TIMEOUT(pageTime(), QString("00:00:03"), 10000);
        press("btnStopRecord");
    }
    QCOMPARE(page_->recordState(), 0);
    waitForSaves();
    const QString file = out_->filePath("Rec0000." + format.toLower());
    QCOMPARE(row(0)->filePath(), file);
    const double sys = bandLevel(file, kSystemTone, 1.0);
    const double mic = bandLevel(file, kMicTone, 1.0);
    const QByteArray levels = QString("system %1 dB, microphone %2 dB").arg(sys).arg(mic).toUtf8();
    QVERIFY2((sys > -40) == systemHeard, levels.constData());
    QVERIFY2((mic > -40) == micHeard, levels.constData());
}

void TestRecordPage::ticks()
{
    pressStart(1);
    QTRY_COMPARE_WITH_TIMEOUT(pageTime(), QString("00:00:05"), 15000);
    pressStart(2); // pause
    QVERIFY(!page_->timerRunning());
    QCOMPARE(row(0)->state(), 2);
    QTest::qWait(2500);
    // Paused time is not counted (one tick may have been on its way).
    QVERIFY2(pageTime() <= "00:00:06", qPrintable(pageTime()));
    QCOMPARE(rowTime(0), pageTime());
    const QString paused = pageTime();

    pressStart(1); // resume
    const QString target = QTime::fromString(paused, "HH:mm:ss").addSecs(3).toString("HH:mm:ss");
    QTRY_COMPARE_WITH_TIMEOUT(pageTime(), target, 15000);
    press("btnStopRecord");
    QVERIFY2(rowTime(0) == "00:00:08" || rowTime(0) == "00:00:09", qPrintable(rowTime(0)));
    QCOMPARE(pageTime(), QString("00:00:00"));
    QCOMPARE(row(0)->state(), 3);
    QVERIFY(!page_->timerRunning());
    // Stop while idle changes nothing.
    press("btnStopRecord");
    QCOMPARE(list()->count(), 1);
    waitForSaves();
    QVERIFY(QFileInfo(out_->filePath("Rec0000.mp3")).size() > 0);
}

void TestRecordPage::pressesWhileStarting()
{
    // The notice stays up until the recording has begun.
    ForbidCloser closer([this] { return page_->recordState() == 1; });
    btn("btnStartRecord")->click();
    // The press has not waited for the devices.
    QVERIFY(page_->pressPending());
    QCOMPARE(page_->recordState(), 0);
    QCOMPARE(list()->count(), 0);
    // A second press neither starts a second capture nor pauses the first, and
    // the recording being begun keeps its format.
    btn("btnStartRecord")->click();
    pick("comboFormat", "WAV");
    QCOMPARE(closer.shown, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!page_->pressPending(), 20000);
    QCOMPARE(page_->recordState(), 1);
    QCOMPARE(list()->count(), 1);
    QCOMPARE(row(0)->fileName(), QString("Rec0000.mp3"));
    QCOMPARE(combo("comboFormat")->currentText(), QString("MP3"));
    QTest::qWait(1000);
    QCOMPARE(page_->recordState(), 1);
    QCOMPARE(testmedia::childProcesses("ffmpeg").size(), 1);

    // A stop pressed while a press is carried out follows it.
    btn("btnStartRecord")->click(); // pause
    btn("btnStopRecord")->click();
    QTRY_COMPARE_WITH_TIMEOUT(page_->recordState(), 0, 20000);
    QVERIFY(!page_->pressPending());
    QCOMPARE(row(0)->state(), 3);
    QCOMPARE(pageTime(), QString("00:00:00"));
    waitForSaves();
    QCOMPARE(list()->count(), 1);
    QVERIFY(QFileInfo(out_->filePath("Rec0000.mp3")).size() > 0);
}

void TestRecordPage::settingsRefusedWhileRecording()
{
    ForbidCloser closer;
    pressStart(1);
    for (int paused = 0; paused < 2; ++paused) {
        const int before = closer.shown;
        pick("comboFormat", "WAV");
        QCOMPARE(closer.shown, before + 1);
        QCOMPARE(combo("comboFormat")->currentText(), QString("MP3"));
        pick("comboInputType", "全部");
        QCOMPARE(closer.shown, before + 2);
        QCOMPARE(combo("comboInputType")->currentText(), QString("仅麦克风声音"));
        page_->waitForRecorder();
        QCOMPARE(page_->recorder()->backEnd()->config().m_format, 3);
        QCOMPARE(page_->recorder()->backEnd()->config().m_inputType, 2);
        if (!paused)
            pressStart(2); // pause
    }
    press("btnStopRecord");
    // Idle again: taken.
    pick("comboFormat", "WAV");
    page_->waitForRecorder();
    QCOMPARE(page_->recorder()->backEnd()->config().m_format, 4);
    QCOMPARE(closer.shown, 4);
    waitForSaves();
}

void TestRecordPage::clearDuringRecording()
{
    pressStart(1);
    QTest::qWait(1200);
    press("btnStopRecord");
    pressStart(1);
    QCOMPARE(list()->count(), 2);
    QCOMPARE(row(1)->fileName(), QString("Rec0001.mp3"));
    QTest::mouseClick(page_->findChild<QPushButton *>("clearoutButton"), Qt::LeftButton);
    QCOMPARE(list()->count(), 1);
    QCOMPARE(row(0)->fileName(), QString("Rec0001.mp3"));
    QVERIFY(!row(0)->findChild<QPushButton *>("deleteButton")->isEnabled());
    QTest::qWait(1200);
    press("btnStopRecord");
    QVERIFY(row(0)->findChild<QPushButton *>("deleteButton")->isEnabled());
    waitForSaves();
    // The files stay.
    QVERIFY(QFileInfo(out_->filePath("Rec0000.mp3")).size() > 0);
    QVERIFY(QFileInfo(out_->filePath("Rec0001.mp3")).size() > 0);
}

void TestRecordPage::failingSource()
{
    QSignalSpy notices(page_.get(), &RecordWidget::show_notexist);
    page_->recorder()->backEnd()->config().m_ffmpegPath = "/nonexistent/ffmpeg";
    press("btnStartRecord");
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 5000);
    endedAsFailure(notices);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
}

void TestRecordPage::serverGoneMidRecording()
{
    QTemporaryDir folder;
    pagekit::OwnSoundServer server;
    QVERIFY(server.start(folder.path(), ownMicrophone()));
    QSignalSpy notices(page_.get(), &RecordWidget::show_notexist);
    pressStart(1);
    QTRY_COMPARE_WITH_TIMEOUT(pageTime(), QString("00:00:03"), 15000);
    // A busy machine can connect the capture late: the server goes two seconds of
    // the clock after the capture's stream is there, so that there is audio to save.
    QTRY_VERIFY_WITH_TIMEOUT(captureStreams() > 0, 30000);
    const QTime connected = QTime::fromString(pageTime(), "HH:mm:ss");
    QTRY_VERIFY_WITH_TIMEOUT(QTime::fromString(pageTime(), "HH:mm:ss") >= connected.addSecs(2),
                             30000);
    server.kill();

    // Ended as the page's own failure ends it, not counted on.
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
    endedAsFailure(notices);
    if (QTest::currentTestFailed())
        return;
    const QString shownAtEnd = rowTime(0);
    QTest::qWait(1500);
    QVERIFY(rowTime(0) <= shownAtEnd);

    // What was captured is saved, and the row shows its real length.
    waitForSaves();
    const QString file = out_->filePath("Rec0000.mp3");
    const double seconds = testmedia::probeStreams(file).value("duration").toDouble();
    QVERIFY2(seconds > 1.0, qPrintable(QString::number(seconds)));
    const QString real = QTime(0, 0).addMSecs(qint64(seconds * 1000)).toString("HH:mm:ss");
    QTRY_COMPARE_WITH_TIMEOUT(rowTime(0), real, 10000);
    QCOMPARE(notices.count(), 1);

    // Without a server a press only brings up the prompt.
    bool prompted = false;
    std::unique_ptr<QTimer> answer(pagekit::answerModals([&](QWidget *w) {
        prompted = qobject_cast<MyMessageBox *>(w);
        QTest::mouseClick(w->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    }));
    pressStart(0);
    QVERIFY(prompted);
    QCOMPARE(list()->count(), 1);
}

void TestRecordPage::failedSave()
{
    QSignalSpy notices(page_.get(), &RecordWidget::show_notexist);
    // A folder that went away after it was chosen.
    const QString gone = out_->filePath("gone");
    gUserInfo->outputFolder = gone;
    pressStart(1);
    QTest::qWait(1200);
    press("btnStopRecord");
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
    QCOMPARE(notices.at(0).at(0).toString(), QString("录音文件保存失败"));
    QCOMPARE(list()->count(), 0);
    QVERIFY(!notices.at(0).at(0).toString().contains('/'));
    // The segments are kept for the user; the test tidies them.
    removeSegmentFolder(page_->recorder()->backEnd()->config().m_segmentDir);
    gUserInfo->outputFolder = out_->path();
}

QTEST_MAIN(TestRecordPage)
#include "tst_recordpage.moc"
