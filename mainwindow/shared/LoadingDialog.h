#pragma once

#include <functional>

class FileAdder;
class QWidget;

namespace adding {

// Runs the loading dialog modally over `page` between showShadow() and
// hideShadow(), closed by the adder's finish signal whichever comes first (a
// finish that came before the dialog opened closes it at once). False when
// the page was destroyed during exec(): the caller then returns at once,
// touching nothing of itself.
bool runLoadingDialog(QWidget *page, FileAdder *adder, const std::function<void()> &showShadow,
                      const std::function<void()> &hideShadow);

// Closes the loading dialog open over `page`, if any; for a finish handler that
// runs before the dialog's own connection does.
void closeLoadingDialog(QWidget *page);

} // namespace adding
