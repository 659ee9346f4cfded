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

// A row for `profile` at the end of `list` (the list's width x 40), with the
// list's page of `stack` shown.
InputItem *append(QStackedWidget *stack, QListWidget *list, const MediaProfile &profile);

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
