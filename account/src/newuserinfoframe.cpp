#include "newuserinfoframe.h"

#include "RoundAvatar.h"
#include "UserManager.h"
#include "qskconfirmdialog.h"

#include <QBitmap>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLayout>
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
    defaultAvatarSheet_ = avatar ? avatar->styleSheet() : QString();
}

void NewUserInfoFrame::refresh()
{
    const auto user = UserManager::Instance();
    ensurePolished(); // the style sheets' fonts, also before the first show
    if (idLabel_)
        idLabel_->setText(QStringLiteral("（ID:%1）").arg(user->getUID()));
    if (!nicknameLabel_)
        return;
    if (!user->isLogin()) {
        setAvatar(QPixmap());
        nicknameLabel_->setText(QStringLiteral("未登录"));
        return;
    }
    // The label's current width is that of its last text. Measure instead the room
    // the name row leaves beside the whole ID, at most the label's maximum.
    QList<QWidget *> chain;
    for (QWidget *w = nicknameLabel_->parentWidget(); w;
         w = w == this ? nullptr : w->parentWidget())
        chain.prepend(w);
    for (QWidget *w : chain) // each nested widget has its own layout
        if (w->layout())
            w->layout()->activate();
    const QWidget *row = nicknameLabel_->parentWidget();
    int width = nicknameLabel_->maximumWidth();
    if (row && idLabel_ && row->layout())
        width = qMin(width, row->contentsRect().width() - idLabel_->sizeHint().width() -
                                row->layout()->spacing());
    QString name = user->getNickName();
    const QFontMetrics metrics(nicknameLabel_->font());
    if (metrics.horizontalAdvance(name) >= width)
        name = metrics.elidedText(name, Qt::ElideMiddle, width);
    nicknameLabel_->setText(name);
}

void NewUserInfoFrame::setAvatar(const QPixmap &picture)
{
    if (!avatarLabel_)
        return;
    avatarLabel_->setScaledContents(true);
    // The default picture is the label's background: only while it holds no picture,
    // or it would fill the corners around a round one.
    avatarLabel_->setStyleSheet(picture.isNull() ? defaultAvatarSheet_ : QString());
    avatarLabel_->setPixmap(picture.isNull() ? picture : roundAvatar(picture));
    avatarLabel_->show();
}

void NewUserInfoFrame::scheduleHide()
{
    // A hidden panel has nothing to hide; a check left ticking there would never end
    // while the pointer rests where the panel was.
    if (!isVisible()) {
        cancelHide();
        return;
    }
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

void NewUserInfoFrame::hideEvent(QHideEvent *e)
{
    // No check keeps ticking for a panel that is gone, whichever way it went.
    cancelHide();
    QFrame::hideEvent(e);
}

void NewUserInfoFrame::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    updateMask();
}

void NewUserInfoFrame::updateMask()
{
    // Only the header band and the footer are painted. Without a compositor the
    // translucent rest would show black, so the window is shaped to what is drawn;
    // the whole rectangle still counts for the hide check.
    const auto *header = findChild<QWidget *>(QStringLiteral("widget"));
    const auto *footer = findChild<QWidget *>(QStringLiteral("widget_2"));
    if (!header || !footer || !layout())
        return;
    layout()->activate();
    QRegion shape;
    const QPixmap band(QStringLiteral(":/Res/status/shapev.png"));
    if (band.isNull() || !band.hasAlpha())
        shape = QRegion(header->geometry());
    else
        shape = QRegion(band.mask()).translated(header->pos()) & QRegion(header->geometry());
    shape += QRegion(footer->geometry());
    setMask(shape);
}

void NewUserInfoFrame::on_logoutButton_clicked()
{
    hide();
    const auto user = UserManager::Instance();
    if (user->callbacks.beforeModal)
        user->callbacks.beforeModal();
    {
        QSKConfirmDialog dialog(user->parentWindow);
        if (dialog.exec() == QDialog::Accepted)
            emit logout();
    }
    if (user->callbacks.afterModal)
        user->callbacks.afterModal();
}
