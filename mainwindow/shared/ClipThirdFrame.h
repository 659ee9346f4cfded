#pragma once

#include <QFrame>

namespace Ui {
class ClipThirdFrame;
}

// First-use guide, step 3 of 3: darkens the covered window except for the output list, where the
// files are processed. Its button closes it (it stays a hidden child) and then reports the end.
class ClipThirdFrame : public QFrame
{
    Q_OBJECT
public:
    explicit ClipThirdFrame(QWidget *parent = nullptr);
    ~ClipThirdFrame() override;

signals:
    void clipthird_finished();

private slots:
    void on_pushButton_2_clicked();

private:
    Ui::ClipThirdFrame *ui;
};
