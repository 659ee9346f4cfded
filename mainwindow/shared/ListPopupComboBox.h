#pragma once

#include <QComboBox>

// A combo box whose pop-up is a plain list view (so that the style sheet's item
// rules reach its entries), made the first time the pop-up opens: a list holds
// many rows with one of these each, and most are never opened.
class ListPopupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ListPopupComboBox(QWidget *parent = nullptr);

    void showPopup() override;

private:
    bool viewMade = false;
};
