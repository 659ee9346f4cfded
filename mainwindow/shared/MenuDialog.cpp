/*
 * Plays a numbered picture sequence on one label. The constructor shows picture 0 and fixes the
 * dialog to its size; each timer tick then loads the picture at frameIndex and moves the index on.
 */
#include "MenuDialog.h"

#include "ui_MenuDialog.h"

#include <QTimerEvent>

MenuDialog::MenuDialog(QWidget *parent) : QDialog(parent), ui(new Ui::MenuDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    frameIndex = 1;
    const QPixmap first(QStringLiteral(":/Res/loading/jz_00000.png"));
    setFixedSize(first.size());
    ui->label->setPixmap(first);
    timerId = startTimer(40, Qt::CoarseTimer);
}

MenuDialog::~MenuDialog()
{
    delete ui;
}

void MenuDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId)
        return;
    ui->label->setPixmap(QPixmap(
        QStringLiteral(":/Res/loading/jz_000%1.png").arg(frameIndex, 2, 10, QLatin1Char('0'))));
    // Wraps after 32, so pictures 00 to 32 repeat about every 1.3 s (33 × 40 ms).
    frameIndex = frameIndex < 32 ? frameIndex + 1 : 0;
}
