/*
 * Shows one recording as a row and keeps its full name and path, even where the label has room for
 * a shortened name only. The page drives the row through setInfo, setState and slotUpdateTime; the
 * row itself reveals the file but leaves its own removal to whoever receives remove().
 */
#include "RecordItem.h"

#include "RowList.h"
#include "UserInfoManager.h"
#include "ui_RecordItem.h"

#include <QDir>
#include <QFontMetrics>

QTime recordingTime(int seconds)
{
    return QTime(0, 0).addSecs(seconds);
}

RecordItem::RecordItem(QWidget *parent) : QWidget(parent), ui(new Ui::RecordItem)
{
    auto *form = new QWidget;
    ui->setupUi(form);
    new LateForm(this, form);
    ui->recordTime->setFocusPolicy(Qt::NoFocus);
    ui->recordTime->setTime(QTime(0, 0));
}

RecordItem::~RecordItem()
{
    delete ui;
}

void RecordItem::setInfo(const QString &name, const QString &path)
{
    m_name = name;
    m_path = path;
    const QFontMetrics fm(ui->inputLabel->font());
    // A label 200 pixels wide leaves 160 for the name; a longer one loses its middle, so its
    // number and extension stay readable.
    const int room = int(0.8 * ui->inputLabel->width());
    ui->inputLabel->setText(
        fm.horizontalAdvance(name) < room ? name : fm.elidedText(name, Qt::ElideMiddle, room));
    setState(0);
}

void RecordItem::setState(int state)
{
    m_state = state;
    // While recording or paused the file is not there to reveal, and the row must not be removed.
    const bool busy = state == 1 || state == 2;
    ui->actionButton->setEnabled(!busy);
    ui->deleteButton->setEnabled(!busy);
}

void RecordItem::slotUpdateTime(int seconds)
{
    ui->recordTime->setTime(recordingTime(seconds));
}

void RecordItem::on_actionButton_clicked()
{
    UserInfoManager::revealFile(QDir::toNativeSeparators(m_path));
}

void RecordItem::on_deleteButton_clicked()
{
    emit remove();
}
