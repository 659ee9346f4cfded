#include "ListPopupComboBox.h"

#include <QApplication>
#include <QListView>

ListPopupComboBox::ListPopupComboBox(QWidget *parent) : QComboBox(parent) {}

void ListPopupComboBox::showPopup()
{
    if (!viewMade) {
        viewMade = true;
        auto *list = new QListView(this);
        // The entries in the application's font, as a pop-up made with its box showed
        // them: the box takes its own font from the style sheet only later.
        list->setFont(QApplication::font());
        setView(list);
    }
    QComboBox::showPopup();
}
