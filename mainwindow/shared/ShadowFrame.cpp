/*
 * Builds the overlay from its form and frees that form.
 */
#include "ShadowFrame.h"

#include "ui_ShadowFrame.h"

ShadowFrame::ShadowFrame(QWidget *parent) : QFrame(parent), ui(new Ui::ShadowFrame)
{
    ui->setupUi(this);
}

ShadowFrame::~ShadowFrame()
{
    delete ui;
}
