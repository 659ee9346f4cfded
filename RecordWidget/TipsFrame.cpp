#include "TipsFrame.h"

#include "ui_TipsFrame.h"

TipsFrame::TipsFrame(QWidget *parent) : QFrame(parent), ui(new Ui::TipsFrame)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

TipsFrame::~TipsFrame()
{
    delete ui;
}

bool TipsFrame::event(QEvent *event)
{
    // A click elsewhere takes the tip away even while the pointer is on the button.
    if (event->type() == QEvent::WindowDeactivate)
        hide();
    return QFrame::event(event);
}
