#pragma once

// What the noise-suppression and background-music page tests look at on a page and
// its rows (both pages list their rows in "atempoList").

#include "MediaProbe.h"
#include "MediaProfile.h"

#include <QFileInfo>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

namespace effectkit {

// The probe's profile of `path`; files the probe refuses still make rows, to fail
// in their job.
inline MediaProfile profileOf(const QString &path)
{
    MediaProfile m;
    if (!probeAudioFile(path, m)) {
        m.filePath = path;
        m.fileName = QFileInfo(path).fileName();
        m.durationMs = 1000;
    }
    return m;
}

inline QListWidget *list(QWidget &page)
{
    return page.findChild<QListWidget *>("atempoList");
}

template <class Row> Row *row(QWidget &page, int i)
{
    return qobject_cast<Row *>(list(page)->itemWidget(list(page)->item(i)));
}

template <class Row> QList<int> states(QWidget &page)
{
    QList<int> out;
    for (int i = 0; i < list(page)->count(); ++i)
        out << row<Row>(page, i)->state();
    return out;
}

// The footer's page: 0 the start button, 1 the running batch.
inline int footer(QWidget &page)
{
    return page.findChild<QStackedWidget *>("footerstackedWidget")->currentIndex();
}

inline QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QString::fromLatin1(name));
}

// The row's failure line, made the first time a run fails, is shown.
inline bool failureLineShown(QWidget *row)
{
    auto *label = row->findChild<QLabel *>("helpLabel");
    auto *link = button(row, "helpButton");
    return label && link && label->isVisibleTo(row) && link->isVisibleTo(row);
}

} // namespace effectkit
