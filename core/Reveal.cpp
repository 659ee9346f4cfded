/*
 * Asks the file manager over D-Bus to select a file and falls back to opening its folder. An
 * installed handler replaces the whole request, fallback included. The handler is shared state
 * without a lock, so it must not be changed while another thread reveals a file.
 */
#include "Reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

RevealHandler &revealHandler()
{
    static RevealHandler handler;
    return handler;
}

void openContainingFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void showItemsOverDBus(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes URIs, not plain paths, followed by a startup id.
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()}
         << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(path);
        return;
    }
    // Asynchronous so that a slow file manager never blocks the window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The reply comes after this function has returned, so `path` is captured by value. An error,
    // or no answer within 5000 ms, opens the folder instead.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [path](QDBusPendingCallWatcher *w) {
                         if (w->isError())
                             openContainingFolder(path);
                         // The watcher has no parent and must free itself; deleteLater() because
                         // it is still emitting its signal here.
                         w->deleteLater();
                     });
}

} // namespace

void revealInFinder(const QString &path)
{
    if (revealHandler()) {
        revealHandler()(path);
        return;
    }
    showItemsOverDBus(path);
}

void setRevealHandler(RevealHandler handler)
{
    revealHandler() = std::move(handler);
}
