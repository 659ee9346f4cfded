#pragma once

#include "MediaProfile.h"

#include <QWidget>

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

signals:
    void remove();

public slots:
    void on_deleteButton_clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showLook(bool highlighted);

    Ui::InputItem *ui;
    bool selected = false;
    MediaProfile profile;
};
