#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>

class QLabel;

// The account panel under the header: avatar, nickname and user ID. It hides
// itself once the pointer has left it (checked every 200 ms) or when it loses
// activation.
class NewUserInfoFrame : public QFrame
{
    Q_OBJECT
public:
    explicit NewUserInfoFrame(QWidget *parent);

    void bindWidgets(QLabel *nickname, QLabel *id, QLabel *avatar);
    void refresh();
    void setAvatar(const QPixmap &picture);
    void scheduleHide();
    void cancelHide();
    bool hidePending() const { return hideTimerId != -1; }

signals:
    void logout();

private slots:
    void on_logoutButton_clicked();

protected:
    bool event(QEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void updateMask();

    QLabel *nicknameLabel_ = nullptr;
    QLabel *idLabel_ = nullptr;
    QLabel *avatarLabel_ = nullptr;
    QString defaultAvatarSheet_;
    int hideTimerId = -1;
};
