/*
 * Ends this guide step on a click; the signal must follow close(), when the panel is hidden.
 */
#include "ClipThirdFrame.h"

#include "ui_ClipThirdFrame.h"

ClipThirdFrame::ClipThirdFrame(QWidget *parent) : QFrame(parent), ui(new Ui::ClipThirdFrame)
{
    ui->setupUi(this);
}

ClipThirdFrame::~ClipThirdFrame()
{
    delete ui;
}

void ClipThirdFrame::on_pushButton_2_clicked()
{
    close();
    emit clipthird_finished();
}
