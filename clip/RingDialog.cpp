#include "RingDialog.h"

#include "GifButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

RingDialog::RingDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RingDialog"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(470, 470);
    setStyleSheet(
        QStringLiteral("#RingDialog{background: #333B52;}"
                       "#headerWidget{background: #24283E;}"
                       "#titleLabel{color: #FFFFFF; font: 14px \"Microsoft YaHei UI\";}"));

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("headerWidget"));
    header->setFixedHeight(37);
    header->setAttribute(Qt::WA_StyledBackground);
    auto *title = new QLabel(QStringLiteral("手机铃声制作"), header);
    title->setObjectName(QStringLiteral("titleLabel"));
    closeButton = new GifButton(header);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setFixedSize(28, 26);
    closeButton->setGif(QStringLiteral(":/Res/header/close.gif"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 8, 0);
    row->addWidget(title);
    row->addStretch();
    row->addWidget(closeButton);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(header);
    column->addStretch();

    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}
