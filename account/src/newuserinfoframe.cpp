#include "newuserinfoframe.h"

#include "UserManager.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QTimerEvent>

NewUserInfoFrame::NewUserInfoFrame(QWidget *parent) : QFrame(parent)
{
    setWindowFlags(Qt::Popup | Qt::Window);
    setAttribute(Qt::WA_TranslucentBackground);
}

void NewUserInfoFrame::bindWidgets(QLabel *nickname, QLabel *id, QLabel *avatar)
{
    nicknameLabel_ = nickname;
    idLabel_ = id;
    avatarLabel_ = avatar;
}

void NewUserInfoFrame::refresh()
{
    const auto user = UserManager::Instance();
    QString name = user->getNickName();
    if (nicknameLabel_) {
        const QFontMetrics metrics(nicknameLabel_->font());
        const int width = nicknameLabel_->width();
        if (metrics.horizontalAdvance(name) >= width)
            name = metrics.elidedText(name, Qt::ElideMiddle, width);
        if (user->isLogin()) {
            nicknameLabel_->setText(name);
        } else {
            setAvatar(QPixmap());
            nicknameLabel_->setText(QStringLiteral("未登录"));
        }
    }
    if (idLabel_)
        idLabel_->setText(QStringLiteral("（ID:%1）").arg(user->getUID()));
}

void NewUserInfoFrame::setAvatar(const QPixmap &picture)
{
    if (!avatarLabel_)
        return;
    avatarLabel_->setScaledContents(true);
    avatarLabel_->setPixmap(picture);
    avatarLabel_->show();
}

void NewUserInfoFrame::scheduleHide()
{
    if (hideTimerId != -1)
        killTimer(hideTimerId);
    hideTimerId = startTimer(200, Qt::CoarseTimer);
}

void NewUserInfoFrame::cancelHide()
{
    if (hideTimerId == -1)
        return;
    killTimer(hideTimerId);
    hideTimerId = -1;
}

bool NewUserInfoFrame::event(QEvent *e)
{
    if (e->type() == QEvent::Enter)
        cancelHide();
    else if (e->type() == QEvent::Leave)
        scheduleHide();
    if (e->type() == QEvent::WindowDeactivate)
        hide();
    return QFrame::event(e);
}

void NewUserInfoFrame::timerEvent(QTimerEvent *e)
{
    if (e->timerId() != hideTimerId)
        return;
    const QPoint p = QCursor::pos();
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const bool inside = p.x() >= topLeft.x() && p.x() <= topLeft.x() + width() &&
                        p.y() >= topLeft.y() && p.y() <= topLeft.y() + height();
    if (inside)
        return;
    cancelHide();
    hide();
}
