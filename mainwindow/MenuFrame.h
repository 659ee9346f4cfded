#pragma once

#include <QFrame>

namespace Ui {
class MenuFrame;
}

// The header's main menu: the end-of-job sound switch, "about" and the users'
// chat-group page. Its entries are labels driven by one event filter.
class MenuFrame : public QFrame
{
    Q_OBJECT
public:
    explicit MenuFrame(QWidget *parent = nullptr);
    ~MenuFrame() override;

    // Closes the sound sub-menu and rests "提示音"; called before each opening.
    void resetHover();
    // Lights and ticks the sub-menu row of the current sound setting.
    void showSoundState();

signals:
    void about_us();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    Ui::MenuFrame *ui;
};
