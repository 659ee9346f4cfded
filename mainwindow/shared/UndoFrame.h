#pragma once

#include <QFrame>

namespace Ui {
class UndoFrame;
}

// The blue bar that offers to undo the removal of output files.
class UndoFrame : public QFrame
{
    Q_OBJECT
public:
    explicit UndoFrame(QWidget *parent = nullptr);
    ~UndoFrame() override;

    void setCount(int n);

signals:
    void undo();
    void cancel_undo();

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    Ui::UndoFrame *ui;
};
