#pragma once

#include <QFrame>

namespace Ui {
class ClipSecondFrame;
}

// First-use guide, step 2 of 3: darkens the covered window except for the preview, where a piece is
// chosen with the range slider and confirmed. Its button closes it (it stays a hidden child) and
// then reports the end.
class ClipSecondFrame : public QFrame
{
    Q_OBJECT
public:
    explicit ClipSecondFrame(QWidget *parent = nullptr);
    ~ClipSecondFrame() override;

signals:
    void clipsecond_finished();

private slots:
    void on_pushButton_2_clicked();

private:
    Ui::ClipSecondFrame *ui;
};
