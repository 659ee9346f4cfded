/*
 * Closes the guide panel before emitting its signal, so receivers find it already hidden.
 */
#include "ClipFirstFrame.h"

#include "ui_ClipFirstFrame.h"

ClipFirstFrame::ClipFirstFrame(QWidget *parent) : QFrame(parent), ui(new Ui::ClipFirstFrame)
{
    ui->setupUi(this);
}

ClipFirstFrame::~ClipFirstFrame()
{
    delete ui;
}

void ClipFirstFrame::on_pushButton_clicked()
{
    close();
    emit clipfirst_finished();
}
