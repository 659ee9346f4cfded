// The conversion page's settings panel as data: every radio's setting, value and
// texts as the page's tables give them, and what a row's settings show.

#include "FormatPanelTable.h"

#include <QSet>
#include <QTest>

using formatpanel::Field;

namespace {

// The radios as the conversion page has them, table by table.
const struct
{
    // The page number ties a row to its format's page. Page 5, the AMR page, has no entry because
    // it has no channel radios.
    int page;
    const char *same, *single, *both;
} kChannelRows[] = {{0, "wavRadio_same", "wavRadio_single", "wavRadio_double"},
                    {1, "flacRadio_same", "flacRadio_single", "flacRadio_double"},
                    {2, "mp3Radio_same", "mp3Radio_single", "mp3Radio_double"},
                    {3, "aacRadio_same", "aacRadio_single", "aacRadio_double"},
                    {4, "oggRadio_same", "oggRadio_single", "oggRadio_double"}};

// One row describes three radios, one each for the MP3, AAC and OGG pages, with a shared value and
// text. The number in a radio's name is not its rate: from the third row on they differ, so
// mp3Radio_48 sets 64k and mp3Radio_96 sets 128k. Look at the value, not at the name.
const struct
{
    const char *mp3, *aac, *ogg, *value, *text;
} kRateRows[] = {
    {"mp3Radio_16", "aacRadio_16", "oggRadio_16", "16k", "16kbit/s"},
    {"mp3Radio_32", "aacRadio_32", "oggRadio_32", "32k", "32kbit/s"},
    {"mp3Radio_48", "aacRadio_48", "oggRadio_48", "64k", "64kbit/s"},
    {"mp3Radio_64", "aacRadio_64", "oggRadio_64", "96k", "96kbit/s"},
    {"mp3Radio_80", "aacRadio_80", "oggRadio_80", "112k", "112kbit/s"},
    {"mp3Radio_96", "aacRadio_96", "oggRadio_96", "128k", "128kbit/s"},
    {"mp3Radio_112", "aacRadio_112", "oggRadio_112", "160k", "160kbit/s"},
    {"mp3Radio_128", "aacRadio_128", "oggRadio_128", "192k", "192kbit/s"},
    {"mp3Radio_155", "aacRadio_155", "oggRadio_155", "224k", "224kbit/s"},
    {"mp3Radio_192", "aacRadio_192", "oggRadio_192", "256k", "256kbit/s"},
    {"mp3Radio_224", "aacRadio_224", "oggRadio_224", "320k", "320kbit/s"},
};

// AMR radios have one text for the click and another for the refresh from stored settings. They
// differ for two rates: 6.70k gives 6.70kbit/s and then 6.7kbit/s, and 12.20k gives 12.20kbit/s
// and then 12.2kbit/s.
const struct
{
    const char *radio, *value, *clickText, *refreshText;
} kAmrRows[] = {
    {"amrRadio_4_75", "4.75k", "4.75kbit/s", "4.75kbit/s"},
    {"amrRadio_5_15", "5.15k", "5.15kbit/s", "5.15kbit/s"},
    {"amrRadio_5_9", "5.90k", "5.90kbit/s", "5.90kbit/s"},
    {"amrRadio_6_7", "6.70k", "6.70kbit/s", "6.7kbit/s"},
    {"amrRadio_7_4", "7.40k", "7.40kbit/s", "7.40kbit/s"},
    {"amrRadio_7_95", "7.95k", "7.95kbit/s", "7.95kbit/s"},
    {"amrRadio_10_2", "10.20k", "10.20kbit/s", "10.20kbit/s"},
    {"amrRadio_12_2", "12.20k", "12.20kbit/s", "12.2kbit/s"},
};

// Expands the tables into one flat list: 6 codec and mode radios, 5 x 3 channel radios, 11 x 3
// rates and 8 AMR rates, 62 in total. The order differs from the page order, which is harmless
// because the test looks radios up by name.
QVector<formatpanel::Radio> expectedRadios()
{
    // Codec, mode and channel radios change no label, so their label and both texts stay empty.
    QVector<formatpanel::Radio> all = {{"wavRadio_8", 0, Field::Codec, "pcm_u8", {}, {}, {}},
                                       {"wavRadio_16", 0, Field::Codec, "pcm_s16le", {}, {}, {}},
                                       {"wavRadio_24", 0, Field::Codec, "pcm_s24le", {}, {}, {}},
                                       {"wavRadio_32", 0, Field::Codec, "pcm_s32le", {}, {}, {}},
                                       {"mp3Radio_vbr", 2, Field::Mp3Mode, "vbr", {}, {}, {}},
                                       {"mp3Radio_cbr", 2, Field::Mp3Mode, "cbr", {}, {}, {}}};
    for (const auto &row : kChannelRows) {
        // The empty value means the source's own channels; it is a real setting with a radio of
        // its own, not a missing one.
        all.append({row.same, row.page, Field::Channels, "", {}, {}, {}});
        all.append({row.single, row.page, Field::Channels, "1", {}, {}, {}});
        all.append({row.both, row.page, Field::Channels, "2", {}, {}, {}});
    }
    for (const auto &row : kRateRows) {
        // For these three pages the click text and the refresh text are the same, so one column
        // fills both.
        all.append({row.mp3, 2, Field::Bitrate, row.value, "labelMp3Text", row.text, row.text});
        all.append({row.aac, 3, Field::Bitrate, row.value, "labelAacText", row.text, row.text});
        all.append({row.ogg, 4, Field::Bitrate, row.value, "labelOggText", row.text, row.text});
    }
    for (const auto &row : kAmrRows)
        all.append({row.radio, 5, Field::Bitrate, row.value, "labelAmrText", row.clickText,
                    row.refreshText});
    return all;
}

// The five parameters have the same type, and channels come before bitrate, so swapped arguments
// compile without a warning. Keep to this order when adding rows.
ConvertSettings settings(const char *format, const char *codec, const char *channels,
                         const char *bitrate, const char *mode)
{
    ConvertSettings s;
    s.oformat = QLatin1String(format);
    s.codec = QLatin1String(codec);
    s.channels = QLatin1String(channels);
    s.bitrate = QLatin1String(bitrate);
    s.mp3Mode = QLatin1String(mode);
    return s;
}

} // namespace

// Lets QtTest store a ConvertSettings in a table column. The macro has to stand at global scope,
// outside the unnamed namespace above.
Q_DECLARE_METATYPE(ConvertSettings)

class TestFormatPanel : public QObject
{
    Q_OBJECT

private slots:
    // Proves that both sets are equal in three steps: the names in radios() are unique, the counts
    // match, and each expected name is found. Together these leave no room for a missing or an
    // extra radio.
    void everyRadioAsTheTablesGiveIt()
    {
        QSet<QString> listed;
        for (const formatpanel::Radio &radio : formatpanel::radios()) {
            QVERIFY2(!listed.contains(radio.name), qPrintable(radio.name));
            listed << radio.name;
        }
        const QVector<formatpanel::Radio> expected = expectedRadios();
        QCOMPARE(listed.size(), expected.size());

        for (const formatpanel::Radio &e : expected) {
            const formatpanel::Radio *radio = formatpanel::findRadio(e.name);
            // Stops before the null pointer is used below, and reports which radio is missing.
            QVERIFY2(radio, qPrintable(e.name));
            QCOMPARE(radio->page, e.page);
            QVERIFY2(radio->field == e.field, qPrintable(e.name));
            QCOMPARE(radio->value, e.value);
            QCOMPARE(radio->label, e.label);
            QCOMPARE(radio->clickText, e.clickText);
            QCOMPARE(radio->refreshText, e.refreshText);
        }
        // An unknown name must give a null pointer and not some nearby radio.
        QVERIFY(!formatpanel::findRadio(QStringLiteral("mp3Radio_255")));
    }

    // Six formats share page 3, since they offer the same rates. Unlike the argument builder, this
    // lookup is exact about case: "mp3" gives -1, as do an empty and an unknown format.
    void pageOfEachFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("page");
        const struct
        {
            const char *format;
            int page;
        } rows[] = {{"WAV", 0}, {"FLAC", 1}, {"MP3", 2}, {"AAC", 3},  {"M4A", 3},
                    {"WMA", 3}, {"AC3", 3},  {"M4R", 3}, {"APE", 3},  {"OGG", 4},
                    {"AMR", 5}, {"mp3", -1}, {"", -1},   {"OPUS", -1}};
        // An empty format would leave the row without a readable tag, so it is named "empty" while
        // the column still gets the empty string.
        for (const auto &row : rows)
            QTest::newRow(*row.format ? row.format : "empty") << row.format << row.page;
    }
    void pageOfEachFormat()
    {
        QFETCH(QString, format);
        QFETCH(int, page);
        QCOMPARE(formatpanel::pageFor(format), page);
    }

    // The checked column is compared as a list, so its order counts: codec, channels, bitrate,
    // then MP3 mode, leaving out what the page lacks.
    void viewOfARow_data()
    {
        QTest::addColumn<ConvertSettings>("row");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");

        // The codec is set but the MP3 page has no codec radios, so it adds nothing. The 128k
        // setting checks mp3Radio_96, by value.
        QTest::newRow("new MP3 row")
            << settings("MP3", "mp3", "", "128k", "vbr") << 2
            << QStringList{"mp3Radio_same", "mp3Radio_96", "mp3Radio_vbr"} << "labelMp3Text"
            << "128kbit/s";
        QTest::newRow("MP3 at 32k, CBR, mono")
            << settings("MP3", "", "1", "32k", "cbr") << 2
            << QStringList{"mp3Radio_single", "mp3Radio_32", "mp3Radio_cbr"} << "labelMp3Text"
            << "32kbit/s";
        // Values that match no radio check nothing and leave the label empty, but the page is
        // still found from the format.
        QTest::newRow("values without a radio")
            << settings("MP3", "", "6", "512k", "abr") << 2 << QStringList() << ""
            << "";
        // The WAV page shows codec and channels; the bitrate and mode that the row also holds are
        // ignored.
        QTest::newRow("WAV of a 24-bit source")
            << settings("WAV", "pcm_s24le", "", "128k", "vbr") << 0
            << QStringList{"wavRadio_24", "wavRadio_same"} << ""
            << "";
        // One setting without a radio does not hold back the others: the codec is unknown here,
        // yet the stereo radio is checked.
        QTest::newRow("WAV of another codec") << settings("WAV", "pcm_f32le", "2", "128k", "vbr")
                                              << 0 << QStringList{"wavRadio_double"} << ""
                                              << "";
        QTest::newRow("FLAC") << settings("FLAC", "flac", "1", "128k", "vbr") << 1
                              << QStringList{"flacRadio_single"} << ""
                              << "";
        // M4R borrows the AAC page, so the names and the label are those of AAC. The 256k setting
        // checks aacRadio_192.
        QTest::newRow("M4R on the AAC page")
            << settings("M4R", "", "2", "256k", "vbr") << 3
            << QStringList{"aacRadio_double", "aacRadio_192"} << "labelAacText"
            << "256kbit/s";
        // 4.75k does have a radio, but on the AMR page. The search must stay on the page of the
        // row's format.
        QTest::newRow("OGG with an AMR rate")
            << settings("OGG", "", "", "4.75k", "vbr") << 4 << QStringList{"oggRadio_same"} << ""
            << "";
        // 128k is no AMR rate, yet here a radio is checked all the same: the view falls back to
        // 7.40k. The row above shows that OGG has no such fallback.
        QTest::newRow("AMR with the default rate") << settings("AMR", "", "", "128k", "vbr") << 5
                                                   << QStringList{"amrRadio_7_4"} << "labelAmrText"
                                                   << "7.40kbit/s";
        QTest::newRow("AMR shows its refresh text")
            << settings("AMR", "", "", "12.20k", "vbr") << 5 << QStringList{"amrRadio_12_2"}
            << "labelAmrText"
            << "12.2kbit/s";
        QTest::newRow("AMR at 6.70k") << settings("AMR", "", "", "6.70k", "vbr") << 5
                                      << QStringList{"amrRadio_6_7"} << "labelAmrText"
                                      << "6.7kbit/s";
        // Without a page nothing is checked, even though 128k has a radio on three pages.
        QTest::newRow("format in lower case")
            << settings("mp3", "", "", "128k", "vbr") << -1 << QStringList() << ""
            << "";
    }
    void viewOfARow()
    {
        QFETCH(ConvertSettings, row);
        QFETCH(int, page);
        QFETCH(QStringList, checked);
        QFETCH(QString, label);
        QFETCH(QString, text);
        const formatpanel::View view = formatpanel::viewFor(row);
        QCOMPARE(view.page, page);
        QCOMPARE(view.checked, checked);
        QCOMPARE(view.label, label);
        QCOMPARE(view.text, text);
    }
};

QTEST_GUILESS_MAIN(TestFormatPanel)
#include "tst_formatpanel.moc"
