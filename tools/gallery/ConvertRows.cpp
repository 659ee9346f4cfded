// Gallery sheet of the conversion page's rows in every look and state.

#include "ConvertItem.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Builds one ConvertItem for each entry of a table of cases, brings it into the look the entry
// asks for and grabs the whole list as one picture. The rows are laid out and shown first and only
// then given their media, state, selection and hover, after which a second settle() lets the
// changes take effect before the grab. An application object with a screen must exist.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

MediaProfile song(const QString &name)
{
    MediaProfile p;
    p.filePath = "/music/" + name;
    p.fileName = name;
    // The format is the text after the last dot: "No.5.ogg" gives OGG.
    p.format = name.section('.', -1).toUpper();
    p.durationMs = 185250;
    p.bitrate = "320 kb/s";
    p.sizeText = "7.07MB";
    return p;
}

} // namespace

// Top to bottom: ready at rest, hovered, selected, selected under the pointer;
// converting at rest and hovered; done hovered and selected; failed at rest and
// hovered; a long name hovered.
void galleryConvertRows(const QString &outDir)
{
    struct Case
    {
        const char *name;
        int state;
        bool hovered, selected;
    };
    const Case cases[] = {
        {"晨光序曲.mp3", 0, false, false},
        {"Field Recording 03.wav", 0, true, false},
        {"podcast-episode-12.flac", 0, false, true},
        {"钢琴练习曲 No.5.ogg", 0, true, true},
        {"long-mix.flac", 1, false, false},
        {"long-mix.flac", 1, true, false},
        {"夜曲.wav", 2, true, false},
        {"夜曲.wav", 2, false, true},
        {"broken.mp3", 3, false, false},
        {"broken.mp3", 3, true, false},
        {"一首名字很长很长很长很长很长很长很长很长很长很长的歌曲（现场版）.flac", 0, true, false},
    };
    QWidget host;
    host.setObjectName("list");
    host.setStyleSheet("#list { background: #2B3245; }");
    auto *v = new QVBoxLayout(&host);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QList<ConvertItem *> rows;
    // The table sets the number of rows, so a new case needs no change here.
    while (rows.size() < int(std::size(cases))) {
        auto *row = new ConvertItem(&host);
        row->setFixedSize(815, 136);
        v->addWidget(row);
        rows << row;
    }
    // Only the rows told so look hovered.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    host.show();
    settle();
    for (int i = 0; i < rows.size(); ++i) {
        ConvertItem *row = rows[i];
        const Case &c = cases[i];
        row->setMedia(song(QString::fromUtf8(c.name)));
        row->SetOutputFormat("MP3");
        // Any row that is not just ready passes through state 1 first, so its progress is filled
        // in before the final state is set.
        if (c.state != 0) {
            row->setState(1);
            // Failed rows get 100 here as well as finished ones; only a converting row stops at
            // 42.
            const int percent = c.state == 1 ? 42 : 100;
            // Found by object name: if the name changes in ConvertItem, findChild returns null and
            // this call crashes.
            row->findChild<QProgressBar *>("progressBar")->setValue(percent);
            row->findChild<QLabel *>("labelProgress")->setText(QString::number(percent) + "%");
        }
        row->setState(c.state);
        if (c.selected)
            row->setSelected(true);
        if (c.hovered) {
            // Sent last, when state and selection are already set, so the row reacts to the
            // pointer in its final state.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(row, &enter);
        }
    }
    settle();
    host.grab().save(outDir + "/convert_rows.png");
}
