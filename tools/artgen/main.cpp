// Draws the program's art from the manifest: PNGs directly, GIFs as frames that
// ffmpeg assembles. Also writes the .qrc that lists everything it drew.

#include "Manifest.h"
#include "Painters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>
#include <vector>

namespace {

// Paints the manifest's entries one by one through art::drawEntry. A still picture is saved
// straight to its target, while an animation goes as numbered frames into a temporary folder and
// is handed to an ffmpeg process of its own. Those processes run side by side and are waited for
// only after the last entry is drawn, so the frame folder has to outlive them. The resource list
// and the contact sheet come last, because the sheet loads the still pictures back from the output
// folder.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// GIF transparency is one bit: blend soft edges onto the colour the picture sits on.
void applyMatte(QImage &img, const QColor &matte)
{
    // The pixel access below needs 32-bit pixels with colours not premultiplied. On premultiplied
    // data the blend would apply alpha twice and darken the edges.
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Fully clear and fully opaque pixels stay as they are, so after this pass alpha is
            // either 0 or 255.
            const int a = qAlpha(row[x]);
            if (a == 0 || a == 255)
                continue;
            // Weighted mean of picture and matte: c = 200 at a = 128 over m = 40 gives (25600 +
            // 5080) / 255 = 120. qRgb then makes the pixel opaque.
            auto over = [a](int c, int m) { return (c * a + m * (255 - a)) / 255; };
            row[x] = qRgb(over(qRed(row[x]), matte.red()), over(qGreen(row[x]), matte.green()),
                          over(qBlue(row[x]), matte.blue()));
        }
    }
}

struct Gif
{
    QString out;
    // QProcess can be neither copied nor moved, so a pointer holds it and lets the vector move its
    // elements as it grows.
    std::unique_ptr<QProcess> proc;
};

// A contact sheet of everything drawn (or of the paths containing `only`), enlarged
// `zoom` times without smoothing, to look at the art.
void drawSheet(const QVector<art::Entry> &entries, const QString &outDir, const QString &file,
               const QString &only, int zoom)
{
    const int pad = 10;
    int cellW = 250;
    QVector<QImage> shots;
    QStringList names;
    for (const art::Entry &e : entries) {
        if (!only.isEmpty() && !e.path.contains(only))
            continue;
        QImage img;
        if (e.isGif()) {
            QString why;
            // The fallback of 12 has to match the one in main, or the sheet would show other
            // moments than the GIF has.
            const int frames = e.params.value("frames", "12").toInt();
            QImage a = art::drawEntry(e, 0, frames, &why);
            QImage b = art::drawEntry(e, frames / 2, frames, &why);
            // An animation is shown by its first and middle frames, side by side with a gap of 6:
            // frames 100 wide make a picture 206 wide.
            img = QImage(a.width() * 2 + 6, a.height(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.drawImage(0, 0, a);
            p.drawImage(a.width() + 6, 0, b);
        } else {
            img.load(outDir + "/" + e.path);
        }
        if (zoom > 1)
            img = img.scaled(img.size() * zoom);
        // Keeps the widest cell at 1500, so that 1500 / cellW below is still at least one column.
        if (img.width() > 1500 - 2 * pad)
            img = img.scaledToWidth(1500 - 2 * pad, Qt::SmoothTransformation);
        // Without zoom a picture is held to 230, which leaves cellW at 250 and gives six columns.
        if (zoom <= 1 && img.width() > cellW - 2 * pad)
            img = img.scaledToWidth(cellW - 2 * pad, Qt::SmoothTransformation);
        // The widest picture sets the width of all cells: one 400 wide makes cells of 420, and so
        // 1500 / 420 = 3 columns.
        cellW = qMax(cellW, img.width() + 2 * pad);
        shots << img;
        names << e.path.section('/', -1);
    }
    const int cols = qMax(1, 1500 / cellW);
    QVector<int> rowH;
    for (int i = 0; i < shots.size(); i += cols) {
        int h = 0;
        for (int k = i; k < qMin(i + cols, shots.size()); ++k)
            h = qMax(h, shots[k].height());
        // A row is as high as its tallest picture, plus the padding above and below and 16 for the
        // name.
        rowH << h + 2 * pad + 16;
    }
    int total = 0;
    for (int h : rowH)
        total += h;
    QImage sheet(cols * cellW, total, QImage::Format_RGB32);
    sheet.fill(QColor("#1B1F2E"));
    QPainter p(&sheet);
    QFont f(art::artFontFamily());
    f.setPixelSize(11);
    p.setFont(f);
    int y = 0;
    for (int r = 0; r < rowH.size(); ++r) {
        for (int c = 0; c < cols && r * cols + c < shots.size(); ++c) {
            const QImage &img = shots[r * cols + c];
            const int x = c * cellW;
            // A checker shows what is transparent.
            for (int cy = 0; cy < img.height(); cy += 8)
                for (int cx = 0; cx < img.width(); cx += 8)
                    p.fillRect(x + pad + cx, y + pad + cy, qMin(8, img.width() - cx),
                               qMin(8, img.height() - cy),
                               ((cx + cy) / 8) % 2 ? QColor("#3A3F52") : QColor("#444A5E"));
            p.drawImage(x + pad, y + pad, img);
            p.setPen(QColor("#AAB0C6"));
            p.drawText(QRect(x + pad, y + pad + img.height() + 2, cellW - pad, 14),
                       Qt::AlignLeft | Qt::AlignTop, names[r * cols + c]);
        }
        y += rowH[r];
    }
    p.end();
    sheet.save(file);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QGuiApplication is constructed, which is when Qt picks its platform
    // plugin. It lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime; // the offscreen platform wants a runtime folder
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);
    QString manifest, outDir, ffmpeg, sheet, qrc, only;
    int zoom = 1;
    const QStringList args = app.arguments();
    // Options come in pairs of name and value. An unknown name is skipped with its value, and a
    // last name without a value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &k = args[i], &v = args[i + 1];
        if (k == "--manifest")
            manifest = v;
        else if (k == "--out")
            outDir = v;
        else if (k == "--ffmpeg")
            ffmpeg = v;
        else if (k == "--sheet")
            sheet = v;
        else if (k == "--qrc")
            qrc = v;
        else if (k == "--only")
            only = v;
        else if (k == "--zoom")
            zoom = v.toInt();
    }
    if (manifest.isEmpty() || outDir.isEmpty() || ffmpeg.isEmpty()) {
        err() << "usage: tonaria_artgen --manifest FILE --out DIR --ffmpeg PATH"
                 " [--qrc FILE] [--sheet FILE [--only TEXT] [--zoom N]]\n";
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    QVector<art::Entry> entries;
    QString why;
    if (!art::readManifest(manifest, &entries, &why)) {
        err() << why << "\n";
        return 1;
    }
    // Declared before gifs and so destroyed after it: on an early return the processes end before
    // their frames are deleted.
    QTemporaryDir frames;
    if (!frames.isValid()) {
        err() << "no temporary folder\n";
        return 1;
    }
    std::vector<Gif> gifs;
    int pngs = 0;
    for (const art::Entry &e : entries) {
        const QString target = outDir + "/" + e.path;
        QDir().mkpath(QFileInfo(target).path());
        // Returns the exit code, so a caller can report and leave main in one statement.
        auto fail = [&](const QString &msg) {
            err() << "manifest line " << e.line << " (" << e.path << "): " << msg << "\n";
            return 1;
        };
        if (!e.isGif()) {
            const QImage img = art::drawEntry(e, e.frame, e.frameCount, &why);
            if (img.isNull())
                return fail(why);
            if (!img.save(target, "PNG"))
                return fail("cannot write " + target);
            ++pngs;
            continue;
        }
        // A value that is not a number becomes 0 and is turned down by the check for n < 2.
        const int n = e.params.value("frames", "12").toInt();
        const QString loop = e.params.value("loop", "forever");
        if (n < 2 || (loop != "once" && loop != "forever"))
            return fail("a GIF takes frames=N (2 or more) and loop=once|forever");
        const QColor matte(e.params.value("matte", "#24283E"));
        // gifs grows only once an animation has been started, so its size is a folder name not
        // used before: 0, 1, 2 and so on.
        const QString dir = frames.filePath(QString::number(gifs.size()));
        QDir().mkpath(dir);
        for (int f = 0; f < n; ++f) {
            QImage img = art::drawEntry(e, f, n, &why);
            if (img.isNull())
                return fail(why);
            applyMatte(img, matte);
            // Frame 7 becomes f007.png, the name the f%03d.png pattern given to ffmpeg looks for.
            img.save(QStringLiteral("%1/f%2.png").arg(dir).arg(f, 3, 10, QLatin1Char('0')));
        }
        Gif g;
        g.out = target;
        g.proc = std::make_unique<QProcess>();
        g.proc->setProcessChannelMode(QProcess::ForwardedChannels);
        // start() does not wait, so drawing goes on while ffmpeg encodes. The filter splits the
        // frames: one branch builds a palette with a transparent entry, the other maps the frames
        // to it. The threshold of 128 meets no doubtful pixel, as applyMatte left only 0 and 255.
        // A loop value of -1 plays once, 0 repeats forever.
        g.proc->start(ffmpeg,
                      {"-v", "error", "-y", "-framerate", e.params.value("fps", "25"), "-i",
                       dir + "/f%03d.png", "-filter_complex",
                       "[0:v]split[a][b];[a]palettegen=reserve_transparent=1:stats_mode=full[p];"
                       "[b][p]paletteuse=dither=none:alpha_threshold=128",
                       "-loop", loop == "once" ? "-1" : "0", target});
        gifs.push_back(std::move(g));
    }
    int failed = 0;
    for (Gif &g : gifs) {
        // Also false when ffmpeg never started. The limit of 60 seconds counts from this call and
        // not from the start of the process. The loop goes on after a failure so that each bad
        // file is named.
        if (!g.proc->waitForFinished(60000) || g.proc->exitStatus() != QProcess::NormalExit ||
            g.proc->exitCode() != 0) {
            err() << "ffmpeg could not assemble " << g.out << "\n";
            ++failed;
        }
    }
    if (failed)
        return 1;
    if (!qrc.isEmpty()) {
        QFile f(qrc);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            err() << "cannot write " << qrc << "\n";
            return 1;
        }
        QTextStream s(&f);
        s << "<RCC>\n  <qresource prefix=\"/\">\n";
        // rcc resolves the listed files from the folder of the .qrc: with /b/art.qrc and --out
        // /b/Res, an entry x.png is listed as Res/x.png.
        const QDir base = QFileInfo(qrc).dir();
        for (const art::Entry &e : entries)
            s << "    <file>" << base.relativeFilePath(outDir + "/" + e.path) << "</file>\n";
        s << "  </qresource>\n</RCC>\n";
    }
    if (!sheet.isEmpty())
        drawSheet(entries, outDir, sheet, only, zoom);
    QTextStream(stdout) << "art: " << pngs << " pictures, " << gifs.size() << " animations in "
                        << clock.elapsed() << " ms" << Qt::endl;
    return 0;
}
