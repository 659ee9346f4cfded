// Gallery sheets of the cut and extraction pages' rows and hint bubbles.

#include "ClueFrame.h"
#include "InputItem.h"
#include "OutputItem.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Renders list rows, small pictures and hint bubbles into PNG files, one file for each block of
// the function. The widget blocks build a host on the stack, show it, let settle() work off the
// pending events and then grab it. Rows and bubbles are children of their host and are deleted
// with it at the end of the block. The picture block uses no widgets and paints resources straight
// onto a pixmap. The application object and the resources have to be in place before the call.
void settle()
{
    // Handling one event can post another, such as a layout request followed by a repaint, so a
    // single pass may not be enough.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Sets only the path, the name and the length in milliseconds; the other fields keep their
// defaults.
MediaProfile song(const QString &name, int ms)
{
    MediaProfile p;
    p.filePath = "/music/" + name;
    p.fileName = name;
    p.durationMs = ms;
    return p;
}

} // namespace

void galleryClipRows(const QString &outDir)
{
    // Output rows: each state in both modes, the last with a long source name.
    {
        QWidget host;
        // The pages' own sheet, whose background reaches every widget below.
        host.setStyleSheet("QWidget { background-color: #53576A; }");
        auto *v = new QVBoxLayout(&host);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        // Two modes of four states make eight rows of 33, a picture 264 high.
        for (int mode = 0; mode < 2; ++mode)
            for (int state = 0; state < 4; ++state) {
                auto *row = new OutputItem(&host);
                row->setFixedSize(1209, 33);
                row->setMode(mode);
                const QString name = state == 3
                                         ? QString("一首名字很长很长很长很长的歌曲（现场版）.mp3")
                                         : QString("song.mp3");
                // The last number runs from 90000 to 93000 with the state, which tells the rows of
                // one mode apart, and stays below the song's length of 200000.
                row->setSegment(song(name, 200000), "song_1.MP3", 65250, 90000 + state * 1000);
                // Only state 1 is left unchecked, so both looks of the check mark appear in each
                // mode.
                row->setChecked(state != 1);
                row->setState(state);
                v->addWidget(row);
            }
        host.show();
        settle();
        host.grab().save(outDir + "/clip_outputrows.png");
    }
    // Input rows: normal, hovered, selected, and an elided name.
    {
        QWidget host;
        // The pages' own sheet, whose background reaches every widget below.
        host.setStyleSheet("QWidget { background-color: #53576A; }");
        auto *v = new QVBoxLayout(&host);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        QList<InputItem *> rows;
        const QStringList names = {"song.mp3", "hovered.flac", "selected.wav",
                                   QString("很长的文件名").repeated(6) + ".mp3"};
        for (const QString &n : names) {
            auto *row = new InputItem(&host);
            row->setFixedSize(530, 40);
            row->setMedia(song(n, 212260));
            v->addWidget(row);
            rows << row;
        }
        host.show();
        settle();
        // Hover is imitated by sending the Enter event directly, so the shot does not depend on
        // where the real pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(rows[1], &enter);
        rows[2]->setSelected(true);
        settle();
        host.grab().save(outDir + "/clip_inputrows.png");
    }
    // The pages' small pictures, twice enlarged, each state beside the next.
    {
        const QList<QStringList> lines = {
            {"clip/btn_qie_0", "clip/btn_qie01_0", "clip/btn_qie02_0", "clip/btn_qie03_0"},
            {"extract/btn_tiqu_0", "extract/btn_zhong_0", "extract/btn_ctq_0", "clip/btn_yc_0"},
            {"clip/btn_delete_0", "clip/icon_time", "clip/btn_piay_0", "clip/btn_zanting_0",
             "clip/ico_stop_0", "clip/btn_voice_0"},
            {"add/btn_qklb_0", "footer/btn_ksjq_0"},
            {"open/btn_clip_0"}};
        QPixmap sheet(1300, 560);
        sheet.fill(QColor("#30374A"));
        QPainter p(&sheet);
        int y = 4;
        for (const QStringList &line : lines) {
            int x = 4, h = 0;
            for (const QString &base : line)
                for (int s = 1; s <= 4; ++s) {
                    // The state number completes the file name: "clip/btn_qie_0" with s = 1 gives
                    // ":/Res/clip/btn_qie_01.png". Names under open/ have a different root.
                    const QString prefix = base.startsWith("open/") ? ":/open/Res/" : ":/Res/";
                    QPixmap pix(prefix + base + QString::number(s) + ".png");
                    // Not each picture has all four states. A missing one is skipped before x
                    // moves on, so it leaves no gap.
                    if (pix.isNull())
                        continue;
                    p.drawPixmap(x, y, pix);
                    x += pix.width() + 6;
                    h = qMax(h, pix.height());
                }
            // The next line starts below the tallest picture of this one.
            y += h + 8;
        }
        int x = 4;
        for (const char *single : {":/Res/clip/13.png", ":/Res/clip/ico_successful.png",
                                   ":/Res/clip/ico_fai.png", ":/Res/clip/pic_xfbg02.png",
                                   ":/Res/clip/pic_xfbg.png", ":/Res/clip/pic_moren_02.png"}) {
            const QPixmap pix(single);
            p.drawPixmap(x, y, pix);
            x += pix.width() + 8;
        }
        p.end();
        // Scaling without smoothing repeats pixels, which keeps single pixels visible; 1300 x 560
        // becomes 2600 x 1120.
        sheet.scaled(sheet.size() * 2).save(outDir + "/clip_art.png");
    }
    // Both bubbles on the page colour, three times enlarged.
    {
        QWidget host;
        host.setFixedSize(300, 60);
        host.setStyleSheet("background:#2B3245;");
        // The first argument selects the bubble, 0 here and 1 for the other one.
        auto *range = new ClueFrame(0, QString(), &host);
        range->move(10, 16);
        auto *time = new ClueFrame(1, QString(), &host);
        time->move(160, 16);
        host.show();
        settle();
        const QPixmap pix = host.grab();
        pix.scaled(pix.size() * 3).save(outDir + "/clip_bubbles.png");
    }
}
