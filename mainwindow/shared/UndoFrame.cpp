#include "UndoFrame.h"

#include "ui_UndoFrame.h"

UndoFrame::UndoFrame(QWidget *parent) : QFrame(parent), ui(new Ui::UndoFrame)
{
    ui->setupUi(this);
}

UndoFrame::~UndoFrame()
{
    delete ui;
}

void UndoFrame::setCount(int n)
{
    ui->label->setText(tr("已删除") + QString::number(n) + tr("个文件。"));
}

// Hidden first, so a receiver that shows the bar again keeps it visible.
void UndoFrame::on_pushButton_clicked()
{
    hide();
    emit undo();
}

void UndoFrame::on_pushButton_2_clicked()
{
    hide();
    emit cancel_undo();
}
