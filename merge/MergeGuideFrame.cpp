/*
 * Closes the hint when its button is clicked, then signals that the guide is finished.
 */
#include "MergeGuideFrame.h"

#include "ui_MergeGuideFrame.h"

MergeGuideFrame::MergeGuideFrame(QWidget *parent) : QFrame(parent), ui(new Ui::MergeGuideFrame)
{
    ui->setupUi(this);
}

MergeGuideFrame::~MergeGuideFrame()
{
    delete ui;
}

void MergeGuideFrame::on_pushButton_clicked()
{
    close();
    emit merge_guide_finished();
}
