// The cut page's batch against a plain shell loop over the same ffmpeg command
// lines: each of two generated songs split into equal parts, all parts cut.
//
//   bench_clippages [songs] [seconds-per-song] [parts]     (defaults 2 300 10)
//
// Runs headless (offscreen) unless a display is chosen with QT_QPA_PLATFORM.

#include "ClippingWidget.h"
#include "FfmpegJob.h"
#include "FragmentJob.h"
#include "OutputItem.h"
#include "OutputSide.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

QString shellQuoted(const QString &arg)
{
    QString out = arg;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int songs = argc > 1 ? atoi(argv[1]) : 2;
    const double seconds = argc > 2 ? atof(argv[2]) : 300.0;
    const int parts = argc > 3 ? atoi(argv[3]) : 10;

    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    gUserInfo->audioTip = false;
    gUserInfo->clueTip = true;
    gUserInfo->setTimeTip(true);
    QTemporaryDir dir;
    const QString inputs = dir.filePath("in");
    QDir().mkpath(inputs);
    for (int i = 0; i < songs; ++i) {
        const QString path = QStringLiteral("%1/song%2.wav").arg(inputs).arg(i);
        if (!testmedia::generate(
                path,
                {"-f", "lavfi", "-i",
                 QStringLiteral("sine=frequency=%1:duration=%2").arg(330 + 110 * i).arg(seconds),
                 "-ac", "2"}))
            return 1;
    }

    ClippingWidget page;
    page.setPageMode(0);
    page.resize(1280, 609);
    page.show();
    gUserInfo->setOutputFolder(dir.filePath("page-out"));
    auto *inputList = page.findChild<QListWidget *>("inputList");
    QList<QUrl> urls{QUrl::fromLocalFile(inputs)};
    page.addDrap(urls);
    if (!waitFor([&] { return inputList->count() == songs && !QApplication::activeModalWidget(); },
                 120000)) {
        std::fprintf(stderr, "adding failed: %d rows\n", inputList->count());
        return 1;
    }
    // Each song in equal parts, as the user chooses them.
    auto *tabs = page.findChild<QTabWidget *>("tabWidget");
    auto *count = page.findChild<QComboBox *>("countSelect");
    auto *output = page.findChild<QPushButton *>("outputButton");
    for (int i = 0; i < songs; ++i) {
        inputList->setCurrentRow(i);
        tabs->setCurrentIndex(1);
        count->setCurrentIndex(count->findData(parts));
        output->click();
    }
    // The preview is paused: the batch alone is measured.
    auto *play = page.findChild<QCheckBox *>("playCheck");
    if (play->isChecked())
        play->click();
    OutputSide *side = page.outputSide();
    if (side->rowCount() != songs * parts) {
        std::fprintf(stderr, "%d rows\n", side->rowCount());
        return 1;
    }
    QTest::qWait(300);

    auto *footer = page.findChild<QStackedWidget *>("stackedWidget_3");
    QElapsedTimer timer;
    timer.start();
    page.findChild<QPushButton *>("startStaticButton")->click();
    if (!waitFor([&] { return footer->currentIndex() == 0; }, 900000)) {
        std::fprintf(stderr, "batch did not finish\n");
        return 1;
    }
    const qint64 pageMs = timer.elapsed();
    for (int i = 0; i < side->rowCount(); ++i)
        if (side->row(i)->state() != 2) {
            std::fprintf(stderr, "row %d ended in state %d\n", i, side->row(i)->state());
            return 1;
        }

    // The same command lines, with the options the job runner adds, one after another.
    const QString shellOut = dir.filePath("shell-out");
    QDir().mkpath(shellOut);
    QString script = QStringLiteral("set -e\n");
    for (int i = 0; i < side->rowCount(); ++i) {
        const OutputItem *r = side->row(i);
        QStringList args = fragment::arguments(r->mediaProfile().filePath, r->startMs(), r->endMs(),
                                               shellOut + QLatin1Char('/') + r->outputName());
        args << "-hide_banner"
             << "-y"
             << "-progress" << FfmpegJob::newProgressFile();
        QStringList quoted{shellQuoted(gUserInfo->ffmpegPath)};
        for (const QString &a : args)
            quoted << shellQuoted(a);
        script += quoted.join(QLatin1Char(' ')) + QStringLiteral(" </dev/null >/dev/null 2>&1\n");
    }
    const QString scriptPath = dir.filePath("loop.sh");
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(script.toUtf8());
    f.close();
    timer.restart();
    const int rc = QProcess::execute("/bin/bash", {scriptPath});
    const qint64 shellMs = timer.elapsed();
    if (rc != 0) {
        std::fprintf(stderr, "shell loop failed\n");
        return 1;
    }
    for (const QString &p : QDir(appDataFolder()).entryList(QDir::Files))
        if (p.contains(QLatin1Char('_')) && !p.contains(QLatin1Char('.')))
            QFile::remove(appDataFolder() + QLatin1Char('/') + p);
    std::printf(
        "%d fragments of %.0f s from %d songs of %.0f s: page %lld ms, shell loop %lld ms\n",
        side->rowCount(), seconds / parts, songs, seconds, pageMs, shellMs);
    std::printf("ratio %.3f\n", double(pageMs) / double(shellMs));
    return 0;
}
