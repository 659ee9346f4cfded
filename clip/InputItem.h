#pragma once

#include "MediaProfile.h"

#include <QWidget>

class QPushButton;

namespace Ui {
class InputItem;
}

// One added file of the cut or extraction input list: its name and length, a
// hover and a selected look, and a delete button that asks the page to remove it.
class InputItem : public QWidget
{
    Q_OBJECT
public:
    explicit InputItem(QWidget *parent = nullptr);
    ~InputItem() override;

    void setMedia(const MediaProfile &profile);
    const MediaProfile &mediaProfile() const { return profile; }
    bool fileExists() const;

    void setSelected(bool on);
    bool isSelected() const { return selected; }

    // The delete button is made the first time the row lights up; the pages call
    // this too, for a row whose file has vanished.
    void on_deleteButton_clicked();

signals:
    void remove();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showLook(bool highlighted);

    Ui::InputItem *ui;
    QPushButton *deleteButton = nullptr;
    bool selected = false;
    MediaProfile profile;
};
