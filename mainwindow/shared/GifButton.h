#pragma once

#include <QPushButton>

class QMovie;

// A push button whose icon is the current frame of an animated picture. It plays
// while the pointer is over it, or, once setAlwaysPlay(true) was called, all the
// time it is visible.
class GifButton : public QPushButton
{
    Q_OBJECT
public:
    explicit GifButton(QWidget *parent = nullptr);

    void setGif(const QString &path);
    void setAlwaysPlay(bool on);

public slots:
    void IconChged(int frame);
    void IconFinish();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showFirstFrame();

    QMovie *m_movie = nullptr;
    bool m_stopped = true;
    bool m_alwaysPlay = false;
};
