/*
 * Shows one input file as a row that lights up under the pointer or while selected. showLook does
 * the lighting for both; selected decides whether the pointer may change it. The row never removes
 * itself: the delete button only emits remove, and the owner of the list does the rest.
 */
#include "InputItem.h"

#include "Elide.h"
#include "RowStyle.h"
#include "TimeText.h"
#include "ui_InputItem.h"

#include <QFileInfo>
#include <QLayout>
#include <QPushButton>

namespace {

// The looks of every input row, shared by the rows of a list.
const char *const kSheet = R"(
InputItem QLabel { font-size: 14px; font-family: "微软雅黑"; color: #FFCFD0E5; border: none; }
InputItem #widget { background-color: #2B3245; border-bottom: 1px solid #30384A; }
InputItem #widget QWidget { background: transparent; }
InputItem #widget_2 { border: none; }
InputItem #deleteButton { border: none; border-image: url(:/Res/clip/btn_delete_01.png); }
InputItem #deleteButton:hover { border-image: url(:/Res/clip/btn_delete_02.png); }
InputItem #deleteButton:pressed { border-image: url(:/Res/clip/btn_delete_03.png); }
InputItem[look="highlighted"] #widget { background-color: #363F54; }
)";

} // namespace

InputItem::InputItem(QWidget *parent) : QWidget(parent), ui(new Ui::InputItem)
{
    rowstyle::share(this, "InputItem", QString::fromUtf8(kSheet));
    ui->setupUi(this);
}

InputItem::~InputItem()
{
    delete ui;
}

// The room for the name is the label's width at this moment, less 10 pixels, so the row must have
// its size before this is called.
void InputItem::setMedia(const MediaProfile &media)
{
    profile = media;
    clip::showElided(ui->nameLabel, profile.fileName, ui->nameLabel->width() - 10);
    ui->timeLabel->setText(timetext::text(profile.durationMs));
}

// Looks at the disk on each call, so a file deleted after it was added is noticed.
bool InputItem::fileExists() const
{
    return QFileInfo::exists(profile.filePath);
}

void InputItem::showLook(bool highlighted)
{
    rowstyle::setLook(this, highlighted ? "highlighted" : "normal");
    if (highlighted && !deleteButton) {
        deleteButton = new QPushButton(ui->widget_2);
        deleteButton->setObjectName(QStringLiteral("deleteButton"));
        deleteButton->setMinimumSize(18, 18);
        deleteButton->setMaximumSize(18, 18);
        deleteButton->setCursor(Qt::PointingHandCursor);
        ui->widget_2->layout()->addWidget(deleteButton);
        // Connected by hand, since the button does not exist yet when setupUi connects slots by
        // name.
        connect(deleteButton, &QPushButton::clicked, this, &InputItem::on_deleteButton_clicked);
    }
    if (deleteButton)
        deleteButton->setVisible(highlighted);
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

// A selected row keeps its highlight when the pointer leaves.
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
