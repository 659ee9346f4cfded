/*
 * Turns a text list of pictures into Entry records, one per file to draw. parseManifest skips
 * blank and # lines, cuts the rest into tokens, checks the size and the key=value parts into a
 * base Entry, then has expandPath turn a {…} group into variants that each get a copy of that
 * base. The first fault stops the parse with a message; entries appended before it stay in the
 * caller's vector, which is not cleared at the start either. readManifest only adds loading the
 * file as UTF-8.
 */
#include "Manifest.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace art {
namespace {

// Splits at blanks; double quotes keep blanks inside a value and are dropped.
QStringList tokens(const QString &line)
{
    QStringList out;
    QString cur;
    bool quoted = false, any = false;
    for (QChar c : line) {
        if (c == QLatin1Char('"')) {
            // Quotes may open in mid-token, so text="Add file" yields one token, text=Add file.
            // Setting any here lets "" count as a token though it adds no character.
            quoted = !quoted;
            any = true;
        } else if (!quoted && c.isSpace()) {
            if (any)
                out << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any)
        out << cur;
    return out;
}

struct Variant
{
    QString path;
    int state = 0, frame = 0, count = 1;
};

bool expandPath(const QString &path, QVector<Variant> *out, QString *why)
{
    const int open = path.indexOf(QLatin1Char('{'));
    if (open < 0) {
        out->append({path, 0, 0, 1});
        return true;
    }
    const int close = path.indexOf(QLatin1Char('}'), open);
    if (close < 0 || path.indexOf(QLatin1Char('{'), open + 1) >= 0) {
        *why = QStringLiteral("a path takes one {…} group");
        return false;
    }
    const QString pre = path.left(open), post = path.mid(close + 1);
    const QString group = path.mid(open + 1, close - open - 1);
    static const QRegularExpression range(QStringLiteral("^(\\d+)\\.\\.(\\d+)$"));
    const auto m = range.match(group);
    if (m.hasMatch()) {
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
        const int width = m.captured(1).size();
        if (b < a) {
            *why = QStringLiteral("empty range");
            return false;
        }
        // {08..10} gives 08, 09 and 10 with frames 0 to 2 and count 3; the padding width is that
        // of the first number as typed.
        for (int i = a; i <= b; ++i)
            out->append({pre + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0')) + post, 0,
                         i - a, b - a + 1});
        return true;
    }
    const QStringList alts = group.split(QLatin1Char(','));
    if (alts.size() > 4) {
        *why = QStringLiteral("at most four states: normal, hover, pressed, disabled");
        return false;
    }
    // An empty alternative is kept: btn{,_h}.png gives btn.png as state 0 and btn_h.png as state
    // 1.
    for (int i = 0; i < alts.size(); ++i)
        out->append({pre + alts.at(i) + post, i, 0, 1});
    return true;
}

} // namespace

bool parseManifest(const QString &text, QVector<Entry> *entries, QString *error)
{
    static const QRegularExpression sizeRx(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        auto fail = [&](const QString &why) {
            *error = QStringLiteral("manifest line %1: %2").arg(n + 1).arg(why);
            return false;
        };
        const QStringList t = tokens(line);
        if (t.size() < 3)
            return fail(QStringLiteral("expected <path> <width>x<height> <painter> [key=value…]"));
        const auto sm = sizeRx.match(t.at(1));
        if (!sm.hasMatch())
            return fail(QStringLiteral("bad size \"%1\"").arg(t.at(1)));
        Entry base;
        base.size = QSize(sm.captured(1).toInt(), sm.captured(2).toInt());
        base.painter = t.at(2);
        base.line = n + 1;
        // Catches sizes such as 0x16, which the pattern lets through.
        if (base.size.isEmpty())
            return fail(QStringLiteral("empty size"));
        for (int i = 3; i < t.size(); ++i) {
            const int eq = t.at(i).indexOf(QLatin1Char('='));
            if (eq <= 0)
                return fail(QStringLiteral("expected key=value, got \"%1\"").arg(t.at(i)));
            // Only the first = splits, so a value may hold more of them; a repeated key keeps its
            // last value.
            base.params.insert(t.at(i).left(eq), t.at(i).mid(eq + 1));
        }
        QString path = t.at(0);
        // Stripped before the duplicate check, so :/a.png and a.png count as the same file.
        if (path.startsWith(QLatin1String(":/")))
            path = path.mid(2);
        QVector<Variant> variants;
        QString why;
        if (!expandPath(path, &variants, &why))
            return fail(why);
        for (const Variant &v : variants) {
            Entry e = base;
            e.path = v.path;
            e.state = v.state;
            e.frame = v.frame;
            e.frameCount = v.count;
            // Earlier variants of this same line are in *entries too, so {a,a} is refused and the
            // message names its own line.
            for (const Entry &seen : *entries)
                if (seen.path == e.path)
                    return fail(QStringLiteral("%1 is already drawn by line %2")
                                    .arg(e.path)
                                    .arg(seen.line));
            entries->append(e);
        }
    }
    return true;
}

bool readManifest(const QString &file, QVector<Entry> *entries, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(file);
        return false;
    }
    return parseManifest(QString::fromUtf8(f.readAll()), entries, error);
}

} // namespace art
