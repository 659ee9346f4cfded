/*
 * Turns a window id into its top-level widget and makes that widget frameless; an unknown id
 * changes nothing.
 */
#include "MacHelper.h"

void MacHelper::setupNativeWindow(WId windowId)
{
    QWidget *window = QWidget::find(windowId);
    if (!window)
        return;
    window = window->window();
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint);
}
