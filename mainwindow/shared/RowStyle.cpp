/*
 * Shares one style sheet among rows of a kind and switches their look through a widget property.
 * Each widget that carries sheets lists their kinds in a property of its own, which share searches
 * up the parents before adding anything. setLook then relies on those rules and forces them to be
 * matched again.
 */
#include "RowStyle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmapCache>
#include <QStringList>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace rowstyle {

namespace {

const char *const kSheetsProperty = "rowSheets";
const char *const kLookProperty = "look";

bool carries(const QWidget *widget, const QString &kind)
{
    return widget->property(kSheetsProperty).toStringList().contains(kind);
}

// Qt does not match style sheet rules again when a property changes, so this does it by hand,
// going down the tree because a rule on the row's look may select a child.
void repolish(QWidget *widget)
{
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(widget, &change);
    for (QObject *child : widget->children())
        if (child->isWidgetType())
            repolish(static_cast<QWidget *>(child));
}

} // namespace

void share(QWidget *row, const char *kind, const QString &sheet)
{
    row->setProperty(kLookProperty, QStringLiteral("normal"));
    const QString name = QLatin1String(kind);
    for (const QWidget *w = row->parentWidget(); w; w = w->parentWidget())
        if (carries(w, name))
            return;
    QWidget *holder = row->parentWidget() ? row->parentWidget() : row;
    QStringList kinds = holder->property(kSheetsProperty).toStringList();
    kinds << name;
    holder->setProperty(kSheetsProperty, kinds);
    const QString own = holder->styleSheet();
    holder->setStyleSheet(own.isEmpty() ? sheet : own + QLatin1Char('\n') + sheet);
}

void setLook(QWidget *row, const char *look)
{
    const QString value = QLatin1String(look);
    if (row->property(kLookProperty).toString() == value)
        return;
    row->setProperty(kLookProperty, value);
    // Before its first polish a row takes the look with it.
    if (!row->testAttribute(Qt::WA_WState_Polished))
        return;
    repolish(row);
    row->update();
}

QPixmap picture(const QString &path)
{
    QPixmap pixmap;
    // A picture that fails to load is not cached: the caller gets a null pixmap and the next call
    // tries again.
    if (!QPixmapCache::find(path, &pixmap) && pixmap.load(path))
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}

} // namespace rowstyle
