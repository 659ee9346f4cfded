// Ten 30 s ringtones saved one after another through the ringtone dialog, against
// the same ffmpeg command lines run by a plain shell loop, in three alternating
// rounds; the best round of each counts (the machine is shared). Prints the ratio last.
//
//   bench_ringtone [saves] [rounds]

#include "EndSound.h"
#include "FfmpegJob.h"
#include "FragmentJob.h"
#include "Paths.h"
#include "RingDialog.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <cstdio>

namespace {

// Makes one shell word of any argument. Inside single quotes only the quote itself is special, so
// each one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString shellQuoted(const QString &arg)
{
    QString out = arg;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

// Loads one song into the dialog and, in each round, saves it `saves` times with shifted ranges
// while writing the matching commands into a script, which is then run and timed. Any failure ends
// the run with 1 before a ratio is printed.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int saves = argc > 1 ? atoi(argv[1]) : 10;
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    // An empty handler takes the place of the end sound, so that nothing is played during the
    // saves.
    endsound::setHandler([](const QString &) {});
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("song.mp3"));
    // The ranges move up by 1 s per save, so the tenth ends at 39 s. A song of 60 s has room for
    // 31 saves; more would reach past its end.
    if (!testmedia::tone(song, 60.0))
        return 1;

    gUserInfo->setOutputFolder(dir.filePath(QStringLiteral("dialog-out")));
    RingDialog d;
    d.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(song)});
    // The song arrives as a user's drop would bring it, enter event first. sendEvent delivers at
    // once and takes no ownership, so events and data can live on the stack.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &enter);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &dropped);
    // The drop may be handled later, so this waits until the dialog holds the song and no modal
    // window is open.
    if (!QTest::qWaitFor(
            [&] { return d.song().filePath == song && !QApplication::activeModalWidget(); }, 10000))
        return 1;
    auto *start = d.findChild<QTimeEdit *>(QStringLiteral("handStartTime"));
    auto *end = d.findChild<QTimeEdit *>(QStringLiteral("handEndTime"));
    auto *accept = d.findChild<QPushButton *>(QStringLiteral("acceptButton"));
    // One spy serves all rounds, so its count keeps growing; `saved` follows it and is not reset
    // per round.
    QSignalSpy ended(&d, &RingDialog::succ);

    // -1 means that no round has been timed yet.
    qint64 bestDialog = -1;
    qint64 bestShell = -1;
    int saved = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString shellOut = dir.filePath(QStringLiteral("shell-out-%1").arg(round));
        QDir().mkpath(shellOut);
        QString script = QStringLiteral("set -e\n");
        QElapsedTimer timer;
        qint64 dialogMs = 0;
        for (int i = 0; i < saves; ++i) {
            // The end goes first so that the range stays valid on the way: from 0-30 s, the end
            // moves to 31 s and then the start to 1 s. A new round goes from 9-39 s back by 30 s
            // and then 0 s.
            end->setTime(QTime(0, 0).addMSecs(30000 + i * 1000));
            start->setTime(QTime(0, 0).addMSecs(i * 1000)); // back to "保存"
            timer.start();
            accept->click();
            // Waits for exactly one more end signal than before. last() is read only once the
            // count is reached, so the spy is not empty then.
            if (!QTest::qWaitFor([&] { return ended.count() == saved + 1; }, 30000) ||
                !ended.last().at(0).toBool())
                return 1;
            ++saved;
            // Only the time from the click to the end of the save is added up; setting the times
            // and writing the script stay outside.
            dialogMs += timer.elapsed();
            // Range and order are those of the save just made; the names song_1.MP3, song_2.MP3
            // and so on keep the outputs of a round apart.
            QStringList args = jobrun::withOutputFormat(
                fragment::arguments(song, i * 1000, 30000 + i * 1000,
                                    shellOut + QStringLiteral("/song_%1.MP3").arg(i + 1)),
                jobrun::muxerFor(".MP3"));
            args << "-hide_banner"
                 << "-y"
                 << "-progress" << FfmpegJob::newProgressFile();
            QStringList quoted{shellQuoted(gUserInfo->ffmpegPath)};
            for (const QString &a : args)
                quoted << shellQuoted(a);
            script +=
                quoted.join(QLatin1Char(' ')) + QStringLiteral(" </dev/null >/dev/null 2>&1\n");
        }
        const QString scriptPath = dir.filePath(QStringLiteral("loop.sh"));
        QFile f(scriptPath);
        // Each round writes the same loop.sh again, so the old script has to be cut off first.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        f.write(script.toUtf8());
        f.close();
        timer.restart();
        if (QProcess::execute(QStringLiteral("/bin/bash"), {scriptPath}) != 0)
            return 1;
        const qint64 shellMs = timer.elapsed();
        std::printf("round %d: dialog %lld ms, shell loop %lld ms\n", round + 1, dialogMs, shellMs);
        // Each side keeps its own fastest round, and the two need not be the same round: dialog
        // times of 3100, 2900 and 3000 ms leave 2900, whatever the shell loop did in the second
        // round.
        if (bestDialog < 0 || dialogMs < bestDialog)
            bestDialog = dialogMs;
        if (bestShell < 0 || shellMs < bestShell)
            bestShell = shellMs;
    }
    std::printf("%d ringtones of 30 s, best of %d rounds: dialog %lld ms, shell loop %lld ms\n",
                saves, rounds, bestDialog, bestShell);
    // Below 1 the dialog was faster than the plain loop: 2900 against 3000 ms prints 0.967.
    std::printf("ratio %.3f\n", double(bestDialog) / double(bestShell));
    return 0;
}
