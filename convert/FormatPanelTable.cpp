/*
 * Holds the settings panel as one flat table of radios, built once from small lists of name
 * suffixes and values. Clicks look a radio up by name to learn which setting it writes; viewFor()
 * goes the other way and collects the radios whose value equals the row's setting. Both directions
 * read the same entries, so a radio added to the lists works for clicks and refreshes alike.
 */
#include "FormatPanelTable.h"

namespace formatpanel {

namespace {

// The eleven dots of the MP3, AAC-family and OGG pages. The name's number is not
// the rate.
struct Rate
{
    const char *suffix;
    const char *value;
};
// The suffix must match the form's object name and the value is what the row stores: the dot
// ending in "_48" stands for 64k.
const Rate kRates[] = {{"16", "16k"},   {"32", "32k"},   {"48", "64k"},   {"64", "96k"},
                       {"80", "112k"},  {"96", "128k"},  {"112", "160k"}, {"128", "192k"},
                       {"155", "224k"}, {"192", "256k"}, {"224", "320k"}};

// The AMR dots: a click shows the value and "bit/s", a refresh its own text.
struct AmrRate
{
    const char *suffix;
    const char *value;
    const char *refreshText;
};
// The two texts can differ: a click on "6_7" shows "6.70kbit/s", a refresh "6.7kbit/s".
const AmrRate kAmrRates[] = {{"4_75", "4.75k", "4.75kbit/s"},   {"5_15", "5.15k", "5.15kbit/s"},
                             {"5_9", "5.90k", "5.90kbit/s"},    {"6_7", "6.70k", "6.7kbit/s"},
                             {"7_4", "7.40k", "7.40kbit/s"},    {"7_95", "7.95k", "7.95kbit/s"},
                             {"10_2", "10.20k", "10.20kbit/s"}, {"12_2", "12.20k", "12.2kbit/s"}};

// The AMR page shows this dot for a bit rate it has none of.
const char *const kAmrFallback = "amrRadio_7_4";

struct Choice
{
    const char *suffix;
    const char *value;
};
const Choice kDepths[] = {
    {"8", "pcm_u8"}, {"16", "pcm_s16le"}, {"24", "pcm_s24le"}, {"32", "pcm_s32le"}};
// "same" stores an empty string, which makes buildArguments() leave out "-ac" for the formats that
// use the row's channel setting.
const Choice kChannels[] = {{"same", ""}, {"single", "1"}, {"double", "2"}};
const Choice kModes[] = {{"vbr", "vbr"}, {"cbr", "cbr"}};

// The pages with channels, in page order.
struct Family
{
    const char *prefix;
    Page page;
    const char *label; // of the bit-rate track; null without one
};
const Family kFamilies[] = {{"wavRadio", WavPage, nullptr},
                            {"flacRadio", FlacPage, nullptr},
                            {"mp3Radio", Mp3Page, "labelMp3Text"},
                            {"aacRadio", AacPage, "labelAacText"},
                            {"oggRadio", OggPage, "labelOggText"}};

QString radioName(const char *prefix, const char *suffix)
{
    return QLatin1String(prefix) + QLatin1Char('_') + QLatin1String(suffix);
}

// The order of the appends is the order in which viewFor() lists the radios to check: depths on
// the WAV page, then channels, then rates, then the MP3 modes.
QVector<Radio> buildRadios()
{
    QVector<Radio> all;
    for (const Family &family : kFamilies) {
        auto add = [&](const Choice &choice, Field field) {
            all.append({radioName(family.prefix, choice.suffix), family.page, field,
                        QLatin1String(choice.value), QString(), QString(), QString()});
        };
        if (family.page == WavPage)
            for (const Choice &depth : kDepths)
                add(depth, Field::Codec);
        for (const Choice &channels : kChannels)
            add(channels, Field::Channels);
        // WAV and FLAC have a null label and so get no rate dots; viewFor() then returns no label
        // text for them.
        if (family.label) {
            for (const Rate &rate : kRates) {
                const QString text = QLatin1String(rate.value) + QStringLiteral("bit/s");
                all.append({radioName(family.prefix, rate.suffix), family.page, Field::Bitrate,
                            QLatin1String(rate.value), QLatin1String(family.label), text, text});
            }
        }
        if (family.page == Mp3Page)
            for (const Choice &mode : kModes)
                add(mode, Field::Mp3Mode);
    }
    for (const AmrRate &rate : kAmrRates)
        all.append({radioName("amrRadio", rate.suffix), AmrPage, Field::Bitrate,
                    QLatin1String(rate.value), QStringLiteral("labelAmrText"),
                    QLatin1String(rate.value) + QStringLiteral("bit/s"),
                    QLatin1String(rate.refreshText)});
    return all;
}

const QString &valueOf(const ConvertSettings &settings, Field field)
{
    switch (field) {
    case Field::Codec:
        return settings.codec;
    case Field::Channels:
        return settings.channels;
    case Field::Mp3Mode:
        return settings.mp3Mode;
    case Field::Bitrate:
        // Leaves the switch for the final return, which also gives the function a result after the
        // switch. The reference points into the caller's settings and is valid only as long as
        // they are.
        break;
    }
    return settings.bitrate;
}

} // namespace

const QVector<Radio> &radios()
{
    // Built on the first call and constant afterwards, so the pointers findRadio() returns stay
    // valid for the rest of the run.
    static const QVector<Radio> all = buildRadios();
    return all;
}

const Radio *findRadio(const QString &name)
{
    for (const Radio &radio : radios())
        if (radio.name == name)
            return &radio;
    return nullptr;
}

// Six formats share the AAC page. The comparison is case-sensitive, unlike extensionFor(): "mp3"
// gives -1 here.
int pageFor(const QString &format)
{
    static const struct
    {
        const char *format;
        Page page;
    } pages[] = {{"WAV", WavPage}, {"FLAC", FlacPage}, {"MP3", Mp3Page}, {"AAC", AacPage},
                 {"M4A", AacPage}, {"WMA", AacPage},   {"AC3", AacPage}, {"M4R", AacPage},
                 {"APE", AacPage}, {"OGG", OggPage},   {"AMR", AmrPage}};
    for (const auto &entry : pages)
        if (format == QLatin1String(entry.format))
            return entry.page;
    return -1;
}

// For MP3 with channels "2", mode "cbr" and bit rate "128k" this checks mp3Radio_double,
// mp3Radio_96 and mp3Radio_cbr, and the label text is "128kbit/s". An empty channels value matches
// the "same" radio.
View viewFor(const ConvertSettings &settings)
{
    View view;
    view.page = pageFor(settings.oformat);
    if (view.page < 0)
        return view;
    const Radio *dot = nullptr;
    for (const Radio &radio : radios()) {
        if (radio.page != view.page || valueOf(settings, radio.field) != radio.value)
            continue;
        view.checked << radio.name;
        if (radio.field == Field::Bitrate)
            dot = &radio;
    }
    // A row switched to AMR with "128k" matches no dot, so the 7.40 dot is checked and its text
    // shown.
    if (!dot && view.page == AmrPage) {
        // The row keeps its bit rate; only the panel shows 7.40.
        dot = findRadio(QLatin1String(kAmrFallback));
        view.checked << dot->name;
    }
    if (dot) {
        view.label = dot->label;
        view.text = dot->refreshText;
    }
    return view;
}

} // namespace formatpanel
