#pragma once

#include <QFrame>

namespace Ui {
class VolumeFrame;
}

// The small vertical volume slider that pops up above a preview's volume
// button. It only reports the value; the page applies it to its player.
class VolumeFrame : public QFrame
{
    Q_OBJECT
public:
    explicit VolumeFrame(QWidget *parent = nullptr);
    ~VolumeFrame() override;

    void setValue(int value);

signals:
    void volume_change(int value);

private slots:
    void on_volumeSlider_valueChanged(int value);

protected:
    bool event(QEvent *event) override;

private:
    Ui::VolumeFrame *ui;
};
