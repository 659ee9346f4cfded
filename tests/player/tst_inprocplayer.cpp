#include "AudioPlay.h"
#include "AudioThread.h"
#include "DemuxThread.h"
#include "ImageDisplay.h"
#include "TestMedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>

namespace {

// Pictures of the ramp clips are grey at 16 + 50 * t (video levels), so a picture tells
// its own time: about 58 grey steps per second.
constexpr double kGreyPerSecond = 50.0 * 255.0 / 219.0;

// What the view shows on the screen.
QImage shown(ImageDisplay &view)
{
    return view.screen()->grabWindow(view.winId()).toImage();
}

int greyAt(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

// Seconds of the picture the view shows, from the ramp's grey.
double shownTime(ImageDisplay &view)
{
    const QImage fb = shown(view);
    return greyAt(fb, fb.width() / 2, fb.height() / 2) / kGreyPerSecond;
}

// Counts sendEnd() on the main thread, where the page receives it.
class EndCount : public QObject
{
public:
    explicit EndCount(DemuxThread *player)
    {
        connect(player, &DemuxThread::sendEnd, this, [this] { ++count; });
    }
    int count = 0;
};

} // namespace

class TstInprocPlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString file(const QString &name) const { return dir.filePath(name); }

    // Starts `player` on `name` painting into `view`, as the page does.
    bool play(DemuxThread *player, const QString &name, ImageDisplay *view)
    {
        player->Start();
        return player->Open(file(name).toUtf8().constData(), view);
    }

    std::unique_ptr<DemuxThread> open(const QString &name, ImageDisplay *view)
    {
        auto player = std::make_unique<DemuxThread>();
        if (!play(player.get(), name, view))
            return nullptr;
        return player;
    }

    static void waitMs(int ms) { QTest::qWait(ms); }

private slots:
    void initTestCase();
    void probe_data();
    void probe();
    void onlyLocalFiles();
    void openRefused_data();
    void openRefused();
    void startWithoutOpen();
    void playsInRealTime_data();
    void playsInRealTime();
    void pauseHoldsTheClock();
    void seek_data();
    void seek();
    void seekDuringTheLastSecondsIsKept();
    void loopsAtTheEnd();
    void pauseOnEndIsKept();
    void closeWhileRunning_data();
    void closeWhileRunning();
    void callsDoNotWaitForAFullQueue();
    void queueHoldsAtMost100();
    void outputFollowsTheSource_data();
    void outputFollowsTheSource();
    void picture_data();
    void picture();
    void sizeChange();
    void viewWithoutPicture();
};

void TstInprocPlayer::initTestCase()
{
    QVERIFY(dir.isValid());
    const auto ramp = [](double seconds) {
        return QStringLiteral("nullsrc=s=320x240:r=25:d=%1,geq=lum='16+T*50':cb=128:cr=128")
            .arg(seconds);
    };
    const auto sine = [](double seconds, int rate) {
        return QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2")
            .arg(rate)
            .arg(seconds);
    };
    const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "50", "-crf", "10"};
    // Key frames every 2 s, so a seek between them has pictures to decode and drop.
    QVERIFY(testmedia::generate(
        file("ramp.mp4"),
        QStringList{"-f", "lavfi", "-i", ramp(4), "-f", "lavfi", "-i", sine(4, 44100), "-ac", "2"} +
            h264 + QStringList{"-c:a", "aac"}));
    QVERIFY(testmedia::generate(
        file("ramp.mkv"),
        QStringList{"-f", "lavfi", "-i", ramp(4), "-f", "lavfi", "-i", sine(4, 48000), "-ac", "1"} +
            h264 + QStringList{"-c:a", "libvorbis"}));
    QVERIFY(testmedia::generate(file("short.mp4"), QStringList{"-f", "lavfi", "-i", ramp(2), "-f",
                                                               "lavfi", "-i", sine(2, 44100)} +
                                                       h264 + QStringList{"-c:a", "aac"}));
    QVERIFY(testmedia::generate(file("ramp.flv"), {"-i", file("ramp.mp4"), "-c", "copy"}));
    // A second audio track that nobody may decode.
    QVERIFY(testmedia::generate(
        file("tracks.mkv"),
        QStringList{"-f", "lavfi", "-i", ramp(4), "-f", "lavfi", "-i", sine(4, 44100), "-f",
                    "lavfi", "-i", "anoisesrc=duration=4:sample_rate=44100"} +
            h264 + QStringList{"-map", "0", "-map", "1", "-map", "2", "-c:a", "aac"}));
    QVERIFY(testmedia::generate(
        file("surround.mkv"),
        QStringList{"-f", "lavfi", "-i", ramp(2), "-f", "lavfi", "-i", sine(2, 44100), "-ac", "6"} +
            h264 + QStringList{"-c:a", "aac"}));
    QVERIFY(testmedia::tone(file("audio.m4a"), 2));
    // One picture and one sound packet a second: the queues fill far ahead, and
    // each packet leaves them only a second after the one before.
    QVERIFY(testmedia::generate(
        file("slow.mkv"),
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1:duration=150", "-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=8000:samples_per_frame=8000:duration=150", "-c:v",
         "libx264", "-pix_fmt", "yuv420p", "-g", "1", "-c:a", "pcm_s16le"}));
    QVERIFY(
        testmedia::generate(file("silent.mp4"), QStringList{"-f", "lavfi", "-i", ramp(2)} + h264));
    QFile text(file("text.mp4"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("this is not a video\n");
    text.close();

    // Red left and blue right of column `split`; odd sizes need 4:4:4 for H.264.
    const auto halves = [&](const QString &name, int w, int h, const QString &left,
                            const QString &right, double seconds) {
        const QString graph =
            QStringLiteral("color=c=%3:s=%1x%2:r=25:d=%6[l];color=c=%4:s=%5x%2:r=25:d=%6[r];"
                           "[l][r]hstack")
                .arg(w / 2)
                .arg(h)
                .arg(left)
                .arg(right)
                .arg(w - w / 2)
                .arg(seconds);
        return testmedia::generate(file(name),
                                   QStringList{"-f", "lavfi", "-i", graph, "-f", "lavfi", "-i",
                                               sine(seconds, 44100), "-c:v", "libx264", "-pix_fmt",
                                               "yuv444p", "-crf", "0", "-c:a", "aac"});
    };
    QVERIFY(halves("odd.mkv", 321, 241, "red", "blue", 2));
    // Two sizes one after the other in one stream.
    QVERIFY(halves("part1.ts", 320, 240, "red", "blue", 1.5));
    QVERIFY(halves("part2.ts", 480, 270, "lime", "yellow", 1.5));
    QFile list(file("parts.txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(
        QStringLiteral("file '%1'\nfile '%2'\n").arg(file("part1.ts"), file("part2.ts")).toUtf8());
    list.close();
    QVERIFY(testmedia::generate(
        file("change.mkv"), {"-f", "concat", "-safe", "0", "-i", file("parts.txt"), "-c", "copy"}));
}

void TstInprocPlayer::probe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");
    QTest::newRow("mp4") << "ramp.mp4" << true;
    QTest::newRow("mkv") << "ramp.mkv" << true;
    // Its streams appear only in the packets.
    QTest::newRow("flv") << "ramp.flv" << true;
    QTest::newRow("audio only") << "audio.m4a" << false;
    QTest::newRow("no audio") << "silent.mp4" << false;
    QTest::newRow("text named .mp4") << "text.mp4" << false;
    QTest::newRow("missing") << "missing.mp4" << false;
}

void TstInprocPlayer::probe()
{
    QFETCH(QString, name);
    QFETCH(bool, expected);
    QCOMPARE(probeAudioVideoStreams(file(name).toUtf8().constData()), expected);
}

void TstInprocPlayer::onlyLocalFiles()
{
    // A playlist naming a network address must not make the player reach out.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QFile list(file("remote.m3u8"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n"
                              "http://127.0.0.1:%1/a.ts\n#EXT-X-ENDLIST\n")
                   .arg(server.serverPort())
                   .toUtf8());
    list.close();
    const QByteArray path = file("remote.m3u8").toUtf8();
    QVERIFY(!probeAudioVideoStreams(path.constData()));
    DemuxThread player;
    player.Start();
    QVERIFY(!player.Open(path.constData(), nullptr));
    QVERIFY(!server.waitForNewConnection(200));
}

void TstInprocPlayer::openRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("audio only") << "audio.m4a";
    QTest::newRow("no audio") << "silent.mp4";
    QTest::newRow("text named .mp4") << "text.mp4";
    QTest::newRow("missing") << "missing.mp4";
}

void TstInprocPlayer::openRefused()
{
    QFETCH(QString, name);
    ImageDisplay view;
    QElapsedTimer t;
    t.start();
    auto player = std::make_unique<DemuxThread>();
    EndCount ends(player.get());
    player->Start();
    QVERIFY(!player->Open(file(name).toUtf8().constData(), &view));
    QVERIFY(!player->isRunning());
    player.reset();
    QVERIFY(t.elapsed() < 3000);
    QCoreApplication::processEvents();
    QCOMPARE(ends.count, 0);
}

void TstInprocPlayer::startWithoutOpen()
{
    auto player = std::make_unique<DemuxThread>();
    EndCount ends(player.get());
    player->Start();
    QVERIFY(!player->Open("", nullptr));
    QVERIFY(player->isRunning());
    // Without an input these reach the demuxer and must do nothing.
    player->Seek(0.5);
    player->Clear();
    player->SetPause(true);
    player->SetPause(false);
    waitMs(300);
    QCOMPARE(ends.count, 0);
    QCOMPARE(qint64(player->positionMs), qint64(0));
    QElapsedTimer t;
    t.start();
    player->Close();
    QVERIFY(t.elapsed() < 1000);
    QVERIFY(!player->isRunning());
}

void TstInprocPlayer::playsInRealTime_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("mp4") << "ramp.mp4";
    QTest::newRow("mkv") << "ramp.mkv";
    // Packets of the second audio track would double the sound written and halve the pace.
    QTest::newRow("two audio tracks") << "tracks.mkv";
}

void TstInprocPlayer::playsInRealTime()
{
    QFETCH(QString, name);
    ImageDisplay view;
    view.resize(160, 120);
    view.show();
    auto player = open(name, &view);
    QVERIFY(player);
    QVERIFY(qAbs(qint64(player->lengthMs) - 4000) < 50);
    QCOMPARE(qint64(player->totalMs), qint64(player->lengthMs));
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs > 200, 3000);
    const qint64 p0 = player->positionMs;
    QElapsedTimer t;
    t.start();
    waitMs(1500);
    const qint64 p1 = player->pts;
    const double rate = double(p1 - p0) / t.elapsed();
    QVERIFY2(rate > 0.8 && rate < 1.25, qPrintable(QString::number(rate)));
    // The picture follows the sound.
    QVERIFY2(qAbs(shownTime(view) * 1000 - player->positionMs) < 400,
             qPrintable(QString::number(shownTime(view))));
}

void TstInprocPlayer::pauseHoldsTheClock()
{
    ImageDisplay view;
    view.resize(160, 120);
    view.show();
    auto player = open("ramp.mp4", &view);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs > 500, 3000);
    player->SetPause(true);
    waitMs(100);
    const qint64 held = player->positionMs;
    const double picture = shownTime(view);
    waitMs(600);
    QCOMPARE(qint64(player->positionMs), held);
    QCOMPARE(shownTime(view), picture);
    player->SetPause(false);
    // Resuming goes on from where it stood, without a step back to 0 on the way.
    QElapsedTimer t;
    t.start();
    qint64 lowest = held;
    while (t.elapsed() < 500) {
        lowest = qMin<qint64>(lowest, player->positionMs);
        QTest::qWait(2);
    }
    QVERIFY2(lowest >= held - 50, qPrintable(QString::number(lowest)));
    QVERIFY(player->positionMs > held + 200);
}

void TstInprocPlayer::seek_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<double>("pos");
    QTest::newRow("mp4 playing, key frame") << "ramp.mp4" << false << 0.5;
    QTest::newRow("mp4 playing, between key frames") << "ramp.mp4" << false << 0.375;
    QTest::newRow("mp4 paused") << "ramp.mp4" << true << 0.75;
    QTest::newRow("mp4 back to start") << "ramp.mp4" << true << 0.0;
    QTest::newRow("mkv playing") << "ramp.mkv" << false << 0.625;
    QTest::newRow("mkv paused") << "ramp.mkv" << true << 0.375;
}

void TstInprocPlayer::seek()
{
    QFETCH(QString, name);
    QFETCH(bool, paused);
    QFETCH(double, pos);
    ImageDisplay view;
    view.resize(160, 120);
    view.show();
    auto player = open(name, &view);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs > 300, 3000);
    if (paused) {
        player->SetPause(true);
        waitMs(50);
    }
    const qint64 target = qint64(player->lengthMs * pos);
    player->Seek(pos);
    QCOMPARE(qint64(player->positionMs), target);
    // The picture at the target is shown even while paused, then playback goes on.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(shownTime(view) - target / 1000.0) < 0.2, 1000);
    waitMs(700);
    const qint64 now = player->positionMs;
    QVERIFY2(now > target + 300 && now < target + 1200, qPrintable(QString::number(now)));
}

void TstInprocPlayer::seekDuringTheLastSecondsIsKept()
{
    // The demuxer reaches the end of this clip long before the sound does; a seek then
    // must not be overtaken by the rewind at the end.
    ImageDisplay view;
    auto player = std::make_unique<DemuxThread>();
    EndCount ends(player.get());
    QVERIFY(play(player.get(), "ramp.mp4", &view));
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs > 2000, 4000);
    player->Seek(0.25);
    waitMs(500);
    const qint64 now = player->positionMs;
    QVERIFY2(now > 1200 && now < 2200, qPrintable(QString::number(now)));
    QCOMPARE(ends.count, 0);
}

void TstInprocPlayer::loopsAtTheEnd()
{
    ImageDisplay view;
    view.resize(160, 120);
    view.show();
    auto player = std::make_unique<DemuxThread>();
    EndCount ends(player.get());
    QVERIFY(play(player.get(), "short.mp4", &view));
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs > 1500, 4000);
    // The pictures run to the last one (1.96 s), also those the decoder held back.
    double latest = 0;
    QElapsedTimer t;
    t.start();
    while (ends.count == 0 && t.elapsed() < 3000) {
        latest = qMax(latest, shownTime(view));
        QTest::qWait(5);
    }
    QVERIFY2(latest > 1.85, qPrintable(QString::number(latest)));
    // Sent once the sound has played out, and playback starts over by itself.
    QCOMPARE(ends.count, 1);
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs > 300 && player->positionMs < 1500, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(ends.count == 2, 4000);
    waitMs(300);
    QCOMPARE(ends.count, 2);
}

void TstInprocPlayer::pauseOnEndIsKept()
{
    // What the page does at the end of an audition: pause from the end signal. Called
    // directly, the pause comes before the rewind to the start, which must keep it.
    auto player = std::make_unique<DemuxThread>();
    DemuxThread *p = player.get();
    std::atomic<int> ends{0};
    connect(
        p, &DemuxThread::sendEnd, this,
        [p, &ends] {
            p->SetPause(true);
            ++ends;
        },
        Qt::DirectConnection);
    QVERIFY(play(p, "short.mp4", nullptr));
    QTRY_VERIFY_WITH_TIMEOUT(ends == 1, 5000);
    waitMs(300);
    const qint64 held = player->positionMs;
    waitMs(700);
    QCOMPARE(qint64(player->positionMs), held);
    QCOMPARE(int(ends), 1);
    // And the play button brings it back.
    p->SetPause(false);
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs > held + 300, 3000);
}

void TstInprocPlayer::closeWhileRunning_data()
{
    QTest::addColumn<int>("playMs");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("close");
    QTest::newRow("close at once") << 0 << false << true;
    QTest::newRow("close while playing") << 600 << false << true;
    QTest::newRow("close while paused") << 600 << true << true;
    QTest::newRow("delete while playing") << 600 << false << false;
    QTest::newRow("delete while paused") << 300 << true << false;
}

// While the control thread waits for room in a full queue, the page's calls
// still get through at once.
void TstInprocPlayer::callsDoNotWaitForAFullQueue()
{
    ImageDisplay view;
    view.resize(160, 120);
    view.show();
    auto player = open("slow.mkv", &view);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs > 1500, 10000);
    qint64 longest = 0;
    QElapsedTimer span;
    span.start();
    while (span.elapsed() < 3000) {
        QElapsedTimer call;
        call.start();
        player->SetPause(false);
        longest = qMax(longest, call.elapsed());
        QTest::qWait(10);
    }
    QVERIFY2(longest < 250, qPrintable(QString::number(longest)));
}

void TstInprocPlayer::closeWhileRunning()
{
    QFETCH(int, playMs);
    QFETCH(bool, paused);
    QFETCH(bool, close);
    ImageDisplay view;
    view.show();
    for (int round = 0; round < 3; ++round) {
        auto player = open("ramp.mp4", &view);
        QVERIFY(player);
        waitMs(playMs);
        if (paused)
            player->SetPause(true);
        QElapsedTimer t;
        t.start();
        if (close) {
            // What the page does when it leaves a file.
            player->Clear();
            player->Close();
            QVERIFY(!player->isRunning());
        }
        player.reset();
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
    }
}

void TstInprocPlayer::queueHoldsAtMost100()
{
    AudioThread thread;
    QList<AVPacket *> packets;
    for (int i = 0; i < 101; ++i)
        packets << av_packet_alloc();
    for (int i = 0; i < 100; ++i)
        QVERIFY(thread.Push(packets[i]));
    QVERIFY(!thread.Push(packets[100]));
    QCOMPARE(thread.Size(), 100);
    // The refused packet stays with the caller.
    av_packet_free(&packets[100]);
    QCOMPARE(thread.Pop(), packets[0]);
    av_packet_free(&packets[0]);
    thread.Clear();
    QCOMPARE(thread.Size(), 0);
}

void TstInprocPlayer::outputFollowsTheSource_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::newRow("stereo 44100") << "ramp.mp4" << 44100 << 2;
    QTest::newRow("mono 48000") << "ramp.mkv" << 48000 << 1;
    QTest::newRow("six channels") << "surround.mkv" << 44100 << 2;
}

void TstInprocPlayer::outputFollowsTheSource()
{
    QFETCH(QString, name);
    QFETCH(int, rate);
    QFETCH(int, channels);
    auto player = open(name, nullptr);
    QVERIFY(player);
    QCOMPARE(CAudioPlay::instance()->sampleRate, rate);
    QCOMPARE(CAudioPlay::instance()->channels, channels);
    player->SetVolume(35);
    QCOMPARE(player->GetVolume(), 35.0f);
    // The sound is played at its own pace: the clock runs in real time.
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs > 200, 3000);
    const qint64 p0 = player->positionMs;
    waitMs(1000);
    const qint64 step = player->positionMs - p0;
    QVERIFY2(step > 750 && step < 1300, qPrintable(QString::number(step)));
}

void TstInprocPlayer::picture_data()
{
    QTest::addColumn<QSize>("viewSize");
    QTest::newRow("view of the picture's size") << QSize(321, 241);
    QTest::newRow("taller view, stretched") << QSize(200, 300);
    QTest::newRow("smaller view") << QSize(100, 60);
}

void TstInprocPlayer::picture()
{
    QFETCH(QSize, viewSize);
    ImageDisplay view;
    view.resize(viewSize);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto player = open("odd.mkv", &view);
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs > 300, 3000);
    player->SetPause(true);
    waitMs(100);
    const QImage fb = shown(view);
    QCOMPARE(fb.size(), viewSize);
    // The whole picture fills the view: the red/blue border sits at the same column in
    // the top and the bottom row (a wrong stride would slant it).
    const auto border = [&](int y) {
        for (int x = 0; x < fb.width(); ++x) {
            if (qBlue(fb.pixel(x, y)) > qRed(fb.pixel(x, y)))
                return x;
        }
        return -1;
    };
    const int expected = int(160.0 * viewSize.width() / 321 + 0.5);
    QVERIFY2(qAbs(border(1) - expected) <= 2, qPrintable(QString::number(border(1))));
    QVERIFY2(qAbs(border(fb.height() - 2) - expected) <= 2,
             qPrintable(QString::number(border(fb.height() - 2))));
    QVERIFY(qRed(fb.pixel(0, 0)) > 200 && qBlue(fb.pixel(0, 0)) < 60);
    QVERIFY(qBlue(fb.pixel(fb.width() - 1, fb.height() - 1)) > 200);
}

void TstInprocPlayer::sizeChange()
{
    ImageDisplay view;
    view.resize(240, 135);
    view.show();
    auto player = open("change.mkv", &view);
    QVERIFY(player);
    // First part red and blue, second part lime and yellow at a larger size.
    QTRY_VERIFY_WITH_TIMEOUT(qRed(shown(view).pixel(10, 10)) > 200, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(
        qGreen(shown(view).pixel(10, 10)) > 200 && qRed(shown(view).pixel(10, 10)) < 60, 4000);
    const QImage fb = shown(view);
    // Yellow on the right from top to bottom: the larger pictures were converted whole.
    QVERIFY(qRed(fb.pixel(230, 5)) > 200 && qGreen(fb.pixel(230, 5)) > 200);
    QVERIFY(qRed(fb.pixel(230, 130)) > 200 && qGreen(fb.pixel(230, 130)) > 200);
    QVERIFY(qRed(fb.pixel(100, 130)) < 60);
}

void TstInprocPlayer::viewWithoutPicture()
{
    ImageDisplay view;
    view.resize(64, 48);
    QTest::ignoreMessage(QtDebugMsg, "m_img is no data!");
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(50);
    // The page blanks the view with a black picture of its size.
    QImage black(view.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    view.Repaint(black);
    QTRY_COMPARE(shown(view).pixel(30, 20), qRgb(0, 0, 0));
}

QTEST_MAIN(TstInprocPlayer)
#include "tst_inprocplayer.moc"
