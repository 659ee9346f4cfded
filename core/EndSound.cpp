/*
 * Picks one of two wav files by the outcome of a job and hands it to the installed handler, or
 * else to a media player that is made at the first sound and used again after that.
 */
#include "EndSound.h"

#include "UserInfoManager.h"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>

namespace endsound {

namespace {

std::function<void(const QString &)> &handler()
{
    static std::function<void(const QString &)> h;
    return h;
}

// Goes with the application object.
QPointer<QMediaPlayer> &thePlayer()
{
    static QPointer<QMediaPlayer> p;
    return p;
}

} // namespace

void play(bool ok)
{
    if (!gUserInfo->audioTip)
        return;
    const QString file =
        gUserInfo->soundBase + (ok ? QStringLiteral("/succ.wav") : QStringLiteral("/fail.wav"));
    if (handler()) {
        handler()(file);
        return;
    }
    // This reads null again once the player is deleted, so one test covers the first sound and a
    // lost player.
    QPointer<QMediaPlayer> &p = thePlayer();
    if (!p)
        p = new QMediaPlayer(QCoreApplication::instance());
    p->setMedia(QUrl(file));
    p->setVolume(100);
    p->play();
}

void setHandler(std::function<void(const QString &file)> h)
{
    handler() = std::move(h);
}

QMediaPlayer *player()
{
    return thePlayer();
}

} // namespace endsound
