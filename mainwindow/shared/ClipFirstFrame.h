#pragma once

#include <QFrame>

namespace Ui {
class ClipFirstFrame;
}

// First-use guide, step 1 of 3: darkens the covered window except for the area where files are
// added. Its button closes it (it stays a hidden child) and then reports the end.
class ClipFirstFrame : public QFrame
{
    Q_OBJECT
public:
    explicit ClipFirstFrame(QWidget *parent = nullptr);
    ~ClipFirstFrame() override;

signals:
    void clipfirst_finished();

private slots:
    void on_pushButton_clicked();

private:
    Ui::ClipFirstFrame *ui;
};
