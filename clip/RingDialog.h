#pragma once

#include <QDialog>

class GifButton;

// The ringtone maker, opened modally from the switch bar. For now only its
// frame: the song, the range and the saving come with the dialog's own work.
class RingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RingDialog(QWidget *parent = nullptr);

signals:
    void show_notexist(QString text);

private:
    GifButton *closeButton;
};
