/*
 * Hides this guide step on the button's click, then signals so that a receiver can go on.
 */
#include "ClipSecondFrame.h"

#include "ui_ClipSecondFrame.h"

ClipSecondFrame::ClipSecondFrame(QWidget *parent) : QFrame(parent), ui(new Ui::ClipSecondFrame)
{
    ui->setupUi(this);
}

ClipSecondFrame::~ClipSecondFrame()
{
    delete ui;
}

void ClipSecondFrame::on_pushButton_2_clicked()
{
    close();
    emit clipsecond_finished();
}
