/*
 * Builds the frameless, translucent about box and fills in its version text; with no title bar,
 * its own close button is wired to reject it.
 */
#include "AboutDialog.h"

#include "ui_AboutDialog.h"

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent), ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->versionLabel->setText(tr("版本号：") + QStringLiteral("1.5.0.0"));
    ui->closeButton->setGif(QStringLiteral(":/Res/header/close.gif"));
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}
