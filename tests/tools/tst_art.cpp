// The resource tree holds every picture of the manifest, at the sizes the widgets
// are built for, and the manifest's grammar expands as later entries will rely on.

#include "Manifest.h"
#include "init_resources.h"

#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QSet>
#include <QtTest>

// Compares the built-in pictures with two separate sources: the entries parsed from the manifest,
// and tables of paths, sizes and loop counts written by hand. Qt Test runs initTestCase() first,
// which sets up the resources and fills `entries`; the two tests that walk the manifest then read
// that list without changing it. The size and GIF tests open resource paths directly, so they can
// fail even where manifest and tree agree. The last two tests hand short texts to the parser and
// need neither list nor pictures. A function ending in _data supplies the rows its namesake
// fetches.
class TestArt : public QObject
{
    Q_OBJECT

private:
    QVector<art::Entry> entries;

    // Looks for two things in one pass: a pixel that is not fully transparent, and a pixel that
    // differs from the top left one. An empty transparent picture fails the first, a flat coloured
    // one the second. The image must not be null, because pixel (0, 0) is read without a check;
    // the caller tests for that beforehand.
    static bool hasInk(const QImage &img)
    {
        // In ARGB32 a pixel is a plain QRgb including its alpha, so one comparison covers colour
        // and opacity together.
        const QImage a = img.convertToFormat(QImage::Format_ARGB32);
        const QRgb first = a.pixel(0, 0);
        bool differs = false, visible = false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                visible |= qAlpha(p) > 0;
                differs |= p != first;
            }
        // Pictures one or two pixels wide may be a single colour, as a thin divider is: a 2x20
        // strip of one opaque grey passes, a 3x20 strip of the same grey does not.
        return visible && (differs || a.width() <= 2);
    }

private slots:
    void initTestCase()
    {
        // Comes first because the tests open ":/" paths, which can be found once the resources are
        // registered.
        initTonariaResources();
        QString error;
        // A failure in initTestCase() makes Qt Test skip the test functions, so none of them runs
        // on a half-read list.
        QVERIFY2(art::readManifest(TONARIA_ART_MANIFEST, &entries, &error), qPrintable(error));
        // With an empty list everyEntryIsInTheTree() would have nothing to check and would pass.
        QVERIFY(entries.size() > 100);
    }

    // Every manifest line is in the tree, at its size, and not blank.
    void everyEntryIsInTheTree()
    {
        // Entries are already expanded: a line with three states is checked as three pictures. The
        // macros return on failure, so the loop ends at the first bad entry.
        for (const art::Entry &e : entries) {
            // Entry paths carry no ":/", even where the manifest line is written with it; the
            // "prefix dropped" row of grammar_data() holds the parser to that.
            const QString path = ":/" + e.path;
            QImageReader reader(path);
            QVERIFY2(reader.canRead(), qPrintable(path));
            // Asked before read(), so a wrong size is reported as such before the picture is
            // decoded.
            QCOMPARE(reader.size(), e.size);
            // For a GIF this takes the first frame alone, so that frame already has to show
            // something.
            const QImage img = reader.read();
            QVERIFY2(!img.isNull(), qPrintable(path));
            QVERIFY2(hasInk(img), qPrintable(path + " is blank"));
        }
    }

    // A button's states must look different, or hover and press show nothing.
    void statesDiffer()
    {
        QMap<QString, QVector<QImage>> families; // key: the line that made them
        // Frames of a sequence stay out, since neighbours in an animation may look alike. GIFs
        // stay out because a QImage holds just one of their frames.
        for (const art::Entry &e : entries)
            if (e.frameCount == 1 && !e.isGif())
                families[QString::number(e.line)] << QImage(":/" + e.path);
        int checked = 0;
        for (auto it = families.cbegin(); it != families.cend(); ++it) {
            const QVector<QImage> &imgs = it.value();
            // Each image is compared with the one before it, in the order of the entries: three
            // states give two comparisons, and a line with one picture gives none.
            for (int i = 1; i < imgs.size(); ++i) {
                QVERIFY2(imgs[i] != imgs[i - 1], qPrintable("line " + it.key()));
                ++checked;
            }
        }
        // Guards the grouping itself: if each picture landed in a family of its own, the loops
        // above would compare nothing and still succeed.
        QVERIFY(checked > 30);
    }

    // The sizes are written out here and not taken from the manifest. When a size is edited there,
    // the picture and its entry still agree in everyEntryIsInTheTree(), and it is the row here
    // that fails. A widget built for a new size needs both places changed together.
    void sizesOfTheWidgets_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        auto row = [](const char *p, int w, int h) {
            // The path doubles as the row's name, so a failure names the picture. Callers often
            // pass qPrintable() of a temporary string, whose bytes last until the call ends;
            // newRow() and QString both copy them before that.
            QTest::newRow(p) << QString(p) << QSize(w, h);
        };
        row(":/Res/logo/32.png", 32, 32);
        row(":/1.3/Res/1.3/icon_logo.png", 106, 106);
        for (const char *s : {"01", "02", "03"}) {
            row(qPrintable(QString(":/Res/header/btn_denglu_%1.png").arg(s)), 96, 26);
            row(qPrintable(QString(":/Res/header/btn_caidan_%1.png").arg(s)), 55, 26);
            row(qPrintable(QString(":/Res/dialog/btn_sure01_%1.png").arg(s)), 102, 29);
            row(qPrintable(QString(":/Res/dialog/btn_quxiao01_%1.png").arg(s)), 102, 29);
            row(qPrintable(QString(":/Res/add/btn_wenjian_%1.png").arg(s)), 111, 34);
            row(qPrintable(QString(":/Res/add/btn_wenjia_%1.png").arg(s)), 111, 34);
            row(qPrintable(QString(":/Res/clip/btn_qklb01_%1.png").arg(s)), 67, 13);
            row(qPrintable(QString(":/open/Res/open/btn_convert_%1.png").arg(s)), 534, 410);
            // The two-argument arg() fills %1 and %2 in one pass, from btn_xiu_01.png to
            // btn_sets_03.png: four names by three states, twelve rows.
            for (const char *b : {"btn_xiu", "btn_xius", "btn_set", "btn_sets"})
                row(qPrintable(QString(":/Res/conver/%1_%2.png").arg(b, s)), 18, 18);
            row(qPrintable(QString(":/Res/conver/btn-remove-%1.png").arg(s)), 18, 18);
        }
        // Four pictures here, where the buttons of the loop above have three; btn_kshb, btn_ksjq
        // and btn_kstq further down have four as well.
        for (const char *s : {"01", "02", "03", "04"})
            row(qPrintable(QString(":/Res/footer/btn_kszh_%1.png").arg(s)), 157, 45);
        row(":/1.3/Res/1.3/icon_bzzx_1.png", 82, 26);
        row(":/1.3/Res/1.3/icon_bzzx_2.png", 82, 26);
        row(":/Res/header/close.gif", 28, 26);
        row(":/Res/header/min.gif", 28, 26);
        for (const char *p :
             {":/Res/switch/btn_caiqie_01.png", ":/Res/switch/btn_hebing_01.png",
              ":/Res/switch/btn_tiqu_01.png", ":/Res/switch/btn_zhuanhuan_01.png",
              ":/switch/Res/switch/btn_atempo.png", ":/Res/switch/btn_voice.png",
              ":/switch/Res/switch/btn_record.png", ":/ns/Res/ns/icon_ypjz.png",
              ":/1.3/Res/1.3/icon_tjbjyy.png", ":/Res/switch/ico_jianqie.gif",
              ":/Res/switch/ico_hebing.gif", ":/Res/switch/ico_tiqu.gif",
              ":/Res/switch/ico_zhuanhuan.gif", ":/switch/Res/switch/ico_atempo.gif",
              ":/Res/switch/ico_voice.gif", ":/switch/Res/switch/ico_record.gif",
              ":/1.3/Res/1.3/ns.gif", ":/1.3/Res/1.3/bgm.gif", ":/Res/dialog/btn_yichu_01.png"})
            row(p, 24, 24);
        row(":/ns/Res/ns/icon_lszz.png", 16, 16);
        row(":/1.3/Res/1.3/bg_caidan.png", 110, 106);
        row(":/Res/menu/ico_xuanzhong.png", 12, 12);
        row(":/Res/menu/ico_zhankai.png", 6, 8);
        row(":/Res/undo/ico_chexiao.png", 14, 14);
        row(":/Res/dialog/ico_banquan.png", 28, 28);
        // The number is padded to two digits, so the names run from jz_00000.png to jz_00032.png:
        // 33 pictures, both ends included.
        for (int i = 0; i <= 32; ++i)
            row(qPrintable(QString(":/Res/loading/jz_000%1.png").arg(i, 2, 10, QLatin1Char('0'))),
                130, 110);
        for (const char *p : {":/Res/guide/icon_caozuo.png", ":/Res/guide/icon_caozuot.png",
                              ":/Res/guide/icon_caozuoto.png", ":/Res/guide/icon_caozuof.png"})
            row(p, 348, 194);
        for (const char *p :
             {":/Res/guide/icon_xiayibu.png", ":/Res/guide/icon_xiayibuo.png",
              ":/Res/guide/icon_xiayibut.png", ":/Res/guide/icon_wozhidaole.png",
              ":/Res/guide/icon_wozhidaoleo.png", ":/Res/guide/icon_wozhidaolet.png"})
            row(p, 100, 36);
        row(":/Res/player/icon_tz_01.png", 8, 12);
        row(":/Res/player/icon_tz_02.png", 8, 12);
        row(":/Res/player/ico_jindu.png", 14, 20);
        row(":/Res/player/ico_fenge.png", 2, 20);
        row(":/Res/pop/background-volume.png", 38, 137);
        row(":/Res/pop/background-select.png", 86, 306);
        for (const char *p : {":/Res/footer/convert.gif", ":/Res/footer/clip.gif",
                              ":/Res/footer/extract.gif", ":/Res/footer/merge.gif"})
            row(p, 157, 45);
        for (const char *p : {":/Res/footer/bt_bg_normal.png", ":/Res/footer/bt_bg_hover.png",
                              ":/Res/footer/bt_bg_pre.png"})
            row(p, 101, 34);
        for (const char *p : {":/Res/clip/btn_piay_01.png", ":/Res/clip/btn_zanting_01.png",
                              ":/Res/clip/ico_stop_01.png", ":/Res/clip/btn_voice_01.png"})
            row(p, 20, 20);
        row(":/Res/conver/ico_biao.png", 18, 18);
        row(":/Res/conver/ico_biaos.png", 18, 18);
        row(":/Res/perference/btn-choice-01.png", 14, 14);
        row(":/Res/perference/btn-choice-02.png", 14, 14);
        for (const char *p : {":/Res/perference/ico-blue.png", ":/Res/perference/ico-grey.png",
                              ":/Res/perference/ico-frame01.png"})
            row(p, 8, 8);
        // Cut and extraction rows, hint bubbles.
        for (const char *s : {"01", "02", "03"}) {
            // The directory is part of the name filled in: clip/btn_qie with 02 becomes
            // :/Res/clip/btn_qie_02.png. Seven names by three states make 21 rows.
            for (const char *b :
                 {"clip/btn_qie", "clip/btn_qie01", "clip/btn_qie02", "clip/btn_qie03",
                  "extract/btn_tiqu", "extract/btn_zhong", "extract/btn_ctq"})
                row(qPrintable(QString(":/Res/%1_%2.png").arg(b, s)), 73, 23);
            row(qPrintable(QString(":/Res/clip/btn_yc_%1.png").arg(s)), 52, 20);
            row(qPrintable(QString(":/Res/clip/btn_delete_%1.png").arg(s)), 18, 18);
        }
        for (const char *p :
             {":/Res/clip/13.png", ":/Res/clip/ico_successful.png", ":/Res/clip/ico_fai.png"})
            row(p, 13, 13);
        row(":/Res/clip/ico_gou.png", 12, 12);
        row(":/Res/clip/pic_xfbg02.png", 128, 27);
        row(":/Res/clip/pic_xfbg.png", 128, 27);
        // Noise-suppression page and row.
        for (const char *s : {"01", "02", "03"}) {
            row(qPrintable(QString(":/open/Res/open/btn_ns_%1.png").arg(s)), 534, 410);
            row(qPrintable(QString(":/ns/Res/ns/btn_yc_%1.png").arg(s)), 52, 20);
        }
        // The empty suffix is a picture of its own: btn_jz.png stands beside btn_jz1.png and
        // btn_jz2.png.
        for (const char *s : {"", "1", "2"}) {
            row(qPrintable(QString(":/ns/Res/ns/btn_qbjz%1.png").arg(s)), 157, 45);
            row(qPrintable(QString(":/ns/Res/ns/btn_jz%1.png").arg(s)), 102, 34);
            row(qPrintable(QString(":/ns/Res/ns/btn_dk%1.png").arg(s)), 102, 34);
        }
        row(":/ns/Res/ns/btn_jzz.png", 102, 34);
        // This one sits under :/Res/1.3, unlike the :/ns and :/1.3 rows around it. Resource paths
        // have to match in full, so the prefixes cannot be exchanged.
        row(":/Res/1.3/noise_disable.png", 157, 45);
        row(":/ns/Res/ns/ns.gif", 157, 45);
        row(":/Res/add/btn_qklb_01.png", 78, 20);
        row(":/Res/add/btn_qklb_02.png", 78, 20);
        row(":/Atempo/Res/AtempoWidget/line01.png", 180, 16);
        row(":/Atempo/Res/AtempoWidget/disable.png", 16, 16);
        row(":/Atempo/Res/AtempoWidget/blue.png", 16, 16);
        // Background-music page and row.
        for (const char *s : {"01", "02", "03"})
            row(qPrintable(QString(":/1.3/Res/1.3/btn_tjbjy_%1.png").arg(s)), 534, 410);
        for (const char *s : {"1", "2", "3"}) {
            row(qPrintable(QString(":/1.3/Res/1.3/btn_qbjz_%1.png").arg(s)), 157, 45);
            row(qPrintable(QString(":/1.3/Res/1.3/btn_jz_%1.png").arg(s)), 102, 34);
            row(qPrintable(QString(":/1.3/Res/1.3/icon_shanchu_%1.png").arg(s)), 16, 16);
        }
        row(":/1.3/Res/1.3/btn_jzz.png", 102, 34);
        row(":/Res/1.3/add_disable.png", 157, 45);
        row(":/1.3/Res/1.3/addbgm.gif", 157, 45);
        for (const char *s : {"1", "2"}) {
            row(qPrintable(QString(":/1.3/Res/1.3/btn_kaiguan_%1.png").arg(s)), 30, 18);
            row(qPrintable(QString(":/1.3/Res/1.3/btn_kaiguan_b_%1.png").arg(s)), 42, 25);
        }
        // merge rows, cover and edit dialog
        for (const char *s : {"01", "02", "03"}) {
            row(qPrintable(QString(":/Res/merge/btn_shang_%1.png").arg(s)), 46, 20);
            row(qPrintable(QString(":/Res/merge/btn_xia_%1.png").arg(s)), 46, 20);
            row(qPrintable(QString(":/Res/merge/btn_bj_%1.png").arg(s)), 52, 20);
            row(qPrintable(QString(":/Res/merge/btn_yc_%1.png").arg(s)), 52, 20);
            for (const char *b : {"btn_quxiao01", "btn_haode", "btn_ddwjj01"})
                row(qPrintable(QString(":/Res/merge/%1_%2.png").arg(b, s)), 102, 29);
        }
        row(":/Res/merge/ico_lianjie01.png", 20, 10);
        row(":/Res/merge/ico_lianjie02.png", 20, 10);
        row(":/Res/merge/ico_video.png", 18, 18);
        row(":/Res/merge/ico_videos.png", 18, 18);
        // No padding here, unlike the loading pictures: the names run from ico_zhuan_0.png to
        // ico_zhuan_19.png.
        for (int i = 0; i <= 19; ++i)
            row(qPrintable(QString(":/Res/merge/ico_zhuan_%1.png").arg(i)), 200, 200);
        row(":/Res/edit/pic_moren_01.png", 591, 145);
        row(":/Res/combox/btn-drop-01.png", 12, 12);
        row(":/Res/combox/btn-drop-02.png", 12, 12);
        // merge page
        for (const char *s : {"01", "02", "03", "04"})
            row(qPrintable(QString(":/Res/footer/btn_kshb_%1.png").arg(s)), 157, 45);
        for (const char *s : {"01", "02", "03"})
            row(qPrintable(QString(":/open/Res/open/btn_merge_%1.png").arg(s)), 534, 410);
        // The cut page's form (btn_qklb and btn-drop are checked above).
        for (const char *s : {"01", "02", "03"})
            row(qPrintable(QString(":/open/Res/open/btn_clip_%1.png").arg(s)), 280, 152);
        // Starts at 02 because the 01 pictures of these four names have their rows further up.
        for (const char *s : {"02", "03"})
            for (const char *b : {"btn_piay", "btn_zanting", "ico_stop", "btn_voice"})
                row(qPrintable(QString(":/Res/clip/%1_%2.png").arg(b, s)), 20, 20);
        for (const char *s : {"1", "2", "3"})
            row(qPrintable(QString(":/Res/clip/icon_time%1.png").arg(s)), 19, 19);
        for (const char *s : {"01", "02", "03", "04"})
            row(qPrintable(QString(":/Res/footer/btn_ksjq_%1.png").arg(s)), 157, 45);
        row(":/Res/clip/pic_moren_02.png", 436, 226);
        // The extraction page.
        for (const char *s : {"01", "02", "03"})
            row(qPrintable(QString(":/open/Res/open/btn_extract_%1.png").arg(s)), 280, 152);
        for (const char *s : {"01", "02", "03", "04"})
            row(qPrintable(QString(":/Res/footer/btn_kstq_%1.png").arg(s)), 157, 45);
        // Ringtone dialog.
        row(":/ns/Res/ns/img_lszz.png", 250, 250);
        for (const char *p : {":/ns/Res/ns/icon_xzgq.png", ":/ns/Res/ns/icon_xzgq1.png",
                              ":/ns/Res/ns/icon_xzgq2.png"})
            row(p, 240, 36);
    }
    void sizesOfTheWidgets()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QImageReader reader(path);
        // Checked first so that a missing picture is reported by its path; size() alone would just
        // show a mismatch with an invalid size.
        QVERIFY2(reader.canRead(), qPrintable(path));
        QCOMPARE(reader.size(), size);
    }

    // Header and close images play once per hover; start buttons loop without end.
    void gifLoops_data()
    {
        QTest::addColumn<QString>("path");
        // QMovie counts the repeats after the first showing: 0 plays once, -1 repeats for ever.
        QTest::addColumn<int>("loops");
        QTest::newRow("close") << ":/Res/header/close.gif" << 0;
        QTest::newRow("min") << ":/Res/header/min.gif" << 0;
        QTest::newRow("convert") << ":/Res/footer/convert.gif" << -1;
        QTest::newRow("clip") << ":/Res/footer/clip.gif" << -1;
        QTest::newRow("audio") << ":/Res/clip/audio.gif" << -1;
        QTest::newRow("noise suppression") << ":/ns/Res/ns/ns.gif" << -1;
        QTest::newRow("background music") << ":/1.3/Res/1.3/addbgm.gif" << -1;
    }
    void gifLoops()
    {
        QFETCH(QString, path);
        QFETCH(int, loops);
        QMovie movie(path);
        QVERIFY(movie.isValid());
        QCOMPARE(movie.loopCount(), loops);
        QImageReader reader(path);
        QVector<QImage> frames;
        // Each read() hands out the next frame, and a null image after the last one ends the loop.
        // The common format lets the frames be compared by their pixels.
        for (QImage img = reader.read(); !img.isNull(); img = reader.read())
            frames << img.convertToFormat(QImage::Format_ARGB32);
        // Also keeps first() and last() below from being called on an empty list.
        QVERIFY(frames.size() > 1);
        // Two equal frames would pass the count and show no movement. An animation that returns to
        // its start must therefore end before it repeats the first picture.
        QVERIFY(frames.first() != frames.last());
    }

    // Each row is one manifest line with the paths it must expand to, in order, and the state of
    // each path. Alternatives between commas count up in state; the numbers of a range are frames
    // of one picture, so their state stays 0.
    void grammar_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<int>>("states");
        QTest::newRow("plain") << "Res/a.png 4x4 rect" << QStringList{"Res/a.png"} << QList<int>{0};
        QTest::newRow("prefix dropped")
            << ":/Res/a.png 4x4 rect" << QStringList{"Res/a.png"} << QList<int>{0};
        QTest::newRow("states") << "b_{01,02,03}.png 4x4 rect"
                                << QStringList{"b_01.png", "b_02.png", "b_03.png"}
                                << QList<int>{0, 1, 2};
        QTest::newRow("empty alternative")
            << "g{,o,t}.png 4x4 rect" << QStringList{"g.png", "go.png", "gt.png"}
            << QList<int>{0, 1, 2};
        // The width of the first number is kept, so 08 and 09 come before 10 and 11. This is the
        // one row with four paths, which grammar() uses to pick its frame checks.
        QTest::newRow("range keeps padding")
            << "jz_000{08..11}.png 4x4 rect"
            << QStringList{"jz_00008.png", "jz_00009.png", "jz_00010.png", "jz_00011.png"}
            << QList<int>{0, 0, 0, 0};
    }
    void grammar()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, paths);
        QFETCH(QList<int>, states);
        QVector<art::Entry> out;
        QString error;
        // The line under test stands third, after a comment and a blank line, so skipped lines
        // must still be counted. The quoted value contains spaces and must arrive as one parameter
        // without its quotes.
        QVERIFY2(art::parseManifest("# comment\n\n" + line + " text=\"1 / 3\"\n", &out, &error),
                 qPrintable(error));
        // Returns on a mismatch, so the loop below can index `paths` and `states` with i.
        QCOMPARE(out.size(), paths.size());
        for (int i = 0; i < out.size(); ++i) {
            QCOMPARE(out[i].path, paths[i]);
            QCOMPARE(out[i].state, states[i]);
            QCOMPARE(out[i].size, QSize(4, 4));
            QCOMPARE(out[i].params.value("text"), QString("1 / 3"));
            QCOMPARE(out[i].line, 3);
        }
        // Frames count from 0 whatever number the file carries: jz_00008.png is frame 0 and
        // jz_00011.png is frame 3 of 4.
        if (paths.size() == 4) {
            QCOMPARE(out[0].frame, 0);
            QCOMPARE(out[3].frame, 3);
            QCOMPARE(out[3].frameCount, 4);
        }
    }

    // The faulty line must be the last one of its text, because badLines() works out the expected
    // line number from the text's length in lines.
    void badLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no painter") << "a.png 4x4";
        QTest::newRow("bad size") << "a.png 4by4 rect";
        QTest::newRow("two groups") << "a{1,2}_{3,4}.png 4x4 rect";
        QTest::newRow("five states") << "a{1,2,3,4,5}.png 4x4 rect";
        // What follows the painter has to be key=value, as text="1 / 3" is in grammar().
        QTest::newRow("loose word") << "a.png 4x4 rect fill";
        // The error must name the line that repeats a.png, not the one that drew it first.
        QTest::newRow("drawn twice") << "a.png 4x4 rect\nb.png 4x4 rect\na.png 4x4 rect";
    }
    void badLines()
    {
        QFETCH(QString, text);
        QVector<art::Entry> out;
        QString error;
        QVERIFY(!art::parseManifest("# art\n" + text, &out, &error));
        const int lines = text.count('\n') + 2;
        // Only the start is compared, so the wording after the colon may change freely.
        QVERIFY2(error.startsWith(QString("manifest line %1:").arg(lines)), qPrintable(error));
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestArt)
#include "tst_art.moc"
