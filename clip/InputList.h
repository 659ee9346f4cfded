#pragma once

#include "MediaProfile.h"

class InputItem;
class QComboBox;
class QListWidget;
class QStackedWidget;
class QWidget;

// The input-list handling the cut and extraction pages share.
namespace inputlist {

// "2" .. "10" with their numbers as data, in a plain pop-up list.
void fillPartCounts(QComboBox *box);

InputItem *current(QListWidget *list);

// Rows for `profiles` at the end of `list` (the list's width x 40, made inside
// it and listed in one insertion), with the list's page of `stack` shown.
QList<InputItem *> append(QStackedWidget *stack, QListWidget *list,
                          const QList<MediaProfile> &profiles);

// Takes `row`'s item out of `list`; the row goes later, since it is inside its own
// signal. False when the row is not listed.
bool take(QListWidget *list, InputItem *row);

// Empties `list`, with no row current first: clearing alone tells the selection
// nothing.
void clear(QListWidget *list);

// Detaches the children of `page` from it: they outlive the page's own part
// while it is destroyed and must not call back into it.
void disconnectChildren(QWidget *page);

} // namespace inputlist
