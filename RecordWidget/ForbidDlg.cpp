/*
 * Shows a frameless modal notice that the close and OK buttons both end with accept(). Mouse
 * events on the header pass through the event filter to m_drag first, so the window can be moved
 * without a title bar.
 */
#include "ForbidDlg.h"

#include "ui_ForbidDlg.h"

ForbidDlg::ForbidDlg(QWidget *parent) : QDialog(parent), ui(new Ui::ForbidDlg)
{
    ui->setupUi(this);
    ui->headerWidget->installEventFilter(this);
    ui->closeButton->setGif(QStringLiteral(":/Res/header/close.gif"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

ForbidDlg::~ForbidDlg()
{
    delete ui;
}

bool ForbidDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->headerWidget && m_drag.filter(this, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void ForbidDlg::on_closeButton_clicked()
{
    accept();
}

void ForbidDlg::on_btnOK_clicked()
{
    accept();
}
