#include "InputItem.h"

#include "Elide.h"
#include "TimeText.h"
#include "ui_InputItem.h"

#include <QFileInfo>

InputItem::InputItem(QWidget *parent) : QWidget(parent), ui(new Ui::InputItem)
{
    ui->setupUi(this);
    showLook(false);
}

InputItem::~InputItem()
{
    delete ui;
}

void InputItem::setMedia(const MediaProfile &media)
{
    profile = media;
    clip::showElided(ui->nameLabel, profile.fileName, ui->nameLabel->width() - 10);
    ui->timeLabel->setText(timetext::text(profile.durationMs));
}

bool InputItem::fileExists() const
{
    return QFileInfo::exists(profile.filePath);
}

void InputItem::showLook(bool highlighted)
{
    ui->widget->setStyleSheet(
        QStringLiteral("#widget { background-color: %1; border-bottom: 1px solid #30384A; }\n"
                       "#widget QWidget { background: transparent; }")
            .arg(QLatin1String(highlighted ? "#363F54" : "#2B3245")));
    ui->deleteButton->setVisible(highlighted);
}

void InputItem::setSelected(bool on)
{
    selected = on;
    showLook(on);
}

void InputItem::enterEvent(QEvent *event)
{
    if (!selected)
        showLook(true);
    QWidget::enterEvent(event);
}

void InputItem::leaveEvent(QEvent *event)
{
    if (!selected)
        showLook(false);
    QWidget::leaveEvent(event);
}

void InputItem::on_deleteButton_clicked()
{
    emit remove();
}
