/*
 * Shows a fixed, frameless message that either button closes through accept(). As the window has
 * no system title bar, the header's events are filtered into m_drag instead.
 */
#include "NotSupportDialog.h"

#include "ui_NotSupportDialog.h"

NotSupportDialog::NotSupportDialog(QWidget *parent) : QDialog(parent), ui(new Ui::NotSupportDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->closeButton->setGif(QStringLiteral(":/Res/header/close.gif"));
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->acceptButton, &QPushButton::clicked, this, &QDialog::accept);
    ui->headerWidget->installEventFilter(this);
}

NotSupportDialog::~NotSupportDialog()
{
    delete ui;
}

bool NotSupportDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Events that m_drag consumes stop here; other ones, and those of other objects, take
    // QDialog's usual path.
    if (watched == ui->headerWidget && m_drag.filter(this, event))
        return true;
    return QDialog::eventFilter(watched, event);
}
