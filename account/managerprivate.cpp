/*
 * Drives the sign-in state and ties together the account client, the user data, the header panel
 * and the avatar download. init() has to come first: it registers the resources, loads the user,
 * creates the client and, given a stored account and token, requests the profile. Replies and
 * pictures come from other threads and reach this object through signals, so the user data and the
 * panel are changed on its own thread. The generation number of UserManager is noted when such
 * work starts, and a result with an outdated number is ignored.
 */
#include "managerprivate.h"

#include "AccountLog.h"
#include "JNSensorsHandler.h"
#include "RoundAvatar.h"
#include "ServiceSettings.h"
#include "UserManager.h"
#include "WebInterfaceClient.h"
#include "loginmanager.h"
#include "newuserinfomanager.h"
#include "ui_LoginDialog.h"
#include "ui_NewUserInfoFrame.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QResource>
#include <QSslConfiguration>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

// The package sits in the program's own resource tree.
static void initAccountPackage()
{
    // Q_INIT_RESOURCE declares a function and cannot be used inside a namespace, so this helper
    // has to stay at file scope.
    Q_INIT_RESOURCE(qsk);
}

namespace {

using PanelManager = NewUseInforManager<Ui::NewUserInfoFrame>;

ManagerPrivate *gController = nullptr;

} // namespace

// State shared by the controller and one download thread. The mutex guards loop and aborted; loop
// points to an object on the thread's stack and is set only while that object may be told to quit.
struct ManagerPrivate::Download
{
    std::thread thread;
    std::mutex mutex;
    QEventLoop *loop = nullptr;
    bool aborted = false;
    std::atomic_bool done{false};

    void abort()
    {
        // The flag and the quit cover both orders. Before the loop is published, the thread sees
        // the flag and sends no request; afterwards the quit ends its loop. Being queued, a quit
        // posted before exec() still takes effect once the loop runs, where a direct call would be
        // lost.
        std::lock_guard<std::mutex> lock(mutex);
        aborted = true;
        if (loop)
            QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
    }
};

bool ManagerPrivate::registerPackage(const char *rccPath)
{
    initAccountPackage();
    return QResource::registerResource(QString::fromUtf8(rccPath), QString());
}

ManagerPrivate *ManagerPrivate::instance()
{
    if (!gController) {
        // The exit routine is added once per process, even if resetInstance() leads to a second
        // controller. shutdown() looks at gController and so handles whichever exists.
        static bool routineAdded = false;
        if (!routineAdded) {
            qAddPostRoutine(&ManagerPrivate::shutdown);
            routineAdded = true;
        }
        gController = new ManagerPrivate;
    }
    return gController;
}

void ManagerPrivate::resetInstance()
{
    delete gController;
    gController = nullptr;
}

// Downloads and the client's workers end before the application object goes.
void ManagerPrivate::shutdown()
{
    if (!gController)
        return;
    gController->stopDownloads();
    gController->client_.reset();
}

ManagerPrivate::~ManagerPrivate()
{
    // Both steps come before the members are destroyed, because download threads emit signals on
    // this object and the client's callbacks receive it as owner.
    stopDownloads();
    client_.reset();
    if (gController == this)
        gController = nullptr;
}

bool ManagerPrivate::init(bool testMode, const char *rccPath)
{
    if (!rccPath) {
        QSK_LOG << "ERROR:"
                << "init qt resource failed, file name is empty.";
        return false;
    }
    // client_ marks a completed start. It is set only after the package was registered, so a
    // failed init() can be repeated, while a further call does not connect the signals twice.
    if (client_) {
        // Started already; a new main window gets its own panel.
        if (!panel_)
            initHeader();
        return true;
    }
    QSK_LOG << "init rcfile";
    const bool registered = registerPackage(rccPath);
    QSK_LOG << "init rcfile";
    if (!registered) {
        QSK_LOG << "ERROR:"
                << "init qt resource failed, may be file not found.";
        return false;
    }

    const auto user = UserManager::Instance();
    user->load();
    JNSensorsHandler::registerSensors(testMode);
    if (!user->isFirst())
        JNSensorsHandler::trackLaunch();

    client_ = user->createWebInterfaceClient(this);
    client_->setCallback(&ManagerPrivate::webInterfaceCallbackThunk);
    // Connected before the requests below, so that their replies find a receiver. The signals are
    // emitted on other threads, and the automatic connection then queues the slots to this
    // object's thread.
    connect(this, &ManagerPrivate::webInterfaceCallback_signal, this,
            &ManagerPrivate::onWebInterfaceCallback);
    connect(this, &ManagerPrivate::updateHeadimg, this, &ManagerPrivate::onHeadimgDownloaded);
    initHeader();

    // The time and the profile request use separate transports. The profile request does not wait
    // for the server time and carries the offset known when it is built.
    client_->requestUtcTime(kUtcTimeObjectId);
    const QString account = user->getAccount();
    const QString token = user->getLoginkey();
    if (user->isAutoLogin() && !account.isEmpty() && !token.isEmpty()) {
        profilePending_ = true;
        // Noted so that onWebInterfaceCallback can tell whether the account changed while the
        // request was under way.
        profileGeneration_ = user->generation();
        client_->requestMemProfile(account.toUtf8(), user->accountType, token.toUtf8(),
                                   kProfileObjectId);
    }
    user->notifyApp(0);
    return true;
}

void ManagerPrivate::initHeader()
{
    auto *panel = new PanelManager(UserManager::Instance()->parentWindow);
    panel_ = panel;
    panel->hide();
    connect(panel, &NewUserInfoFrame::logout, this, &ManagerPrivate::update_logout);
}

void ManagerPrivate::showLogin()
{
    const auto user = UserManager::Instance();
    if (user->isLogin())
        return;
    if (user->callbacks.beforeModal)
        user->callbacks.beforeModal();
    {
        // The block ends the dialog's life before afterModal runs, whether the dialog was accepted
        // or not.
        LoginManager<Ui::LoginDialog> dialog(user->parentWindow);
        if (dialog.exec() == QDialog::Accepted)
            on_update_login_state(true);
    }
    if (user->callbacks.afterModal)
        user->callbacks.afterModal();
}

void ManagerPrivate::showUserInfo(int x, int y)
{
    // The cast relies on initHeader(), which stores a PanelManager in panel_.
    auto *panel = static_cast<PanelManager *>(panel_.data());
    if (!panel)
        return;
    panel->refresh();
    panel->move(x, y);
    panel->show();
}

void ManagerPrivate::closeUserInfo()
{
    if (panel_)
        panel_->scheduleHide();
}

void ManagerPrivate::webInterfaceCallbackThunk(QObject *owner, int interfaceType, unsigned objectId,
                                               std::string *reply)
{
    // Runs on a transport's worker thread and therefore only converts and emits. The reply is
    // valid only during this call; the QString is a copy that travels with the queued signal.
    auto *controller = qobject_cast<ManagerPrivate *>(owner);
    if (!controller || !reply)
        return;
    emit controller->webInterfaceCallback_signal(interfaceType, static_cast<int>(objectId),
                                                 QString::fromUtf8(reply->c_str()));
}

void ManagerPrivate::onWebInterfaceCallback(int interfaceType, int objectId, QString reply)
{
    if (interfaceType != WebInterfaceClient::MemProfile || objectId != kProfileObjectId)
        return;
    const auto user = UserManager::Instance();
    // Cleared with the first reply and by update_logout(), so a reply that arrives after a
    // sign-out changes nothing.
    if (!profilePending_)
        return;
    profilePending_ = false;
    if (profileGeneration_ != user->generation()) {
        // A sign-in or sign-out since the request decides instead.
        QSK_LOG << "start-up profile reply ignored: the account changed since";
        return;
    }

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8(), &error);
    // Stays -1 when the reply is no JSON object, as with the transport's error text, and becomes 0
    // when the object has no numeric code. Both differ from 10000 and end in update_logout().
    int code = -1;
    if (error.error == QJsonParseError::NoError && doc.isObject())
        code = doc.object().value(QStringLiteral("code")).toInt(0);
    if (code != 10000) {
        QSK_LOG << "start-up sign-in refused, code" << code;
        update_logout();
        return;
    }
    const QJsonObject info = doc.object().value(QStringLiteral("userinfo")).toObject();
    // Read as a double because toInt would not cover ids beyond 32 bits; whole numbers are exact
    // up to 2 to the power of 53.
    user->setUID(static_cast<long long>(info.value(QStringLiteral("uid")).toDouble(0)));
    user->setLogin(info.value(QStringLiteral("username")).toString(),
                   info.value(QStringLiteral("usertoken")).toString(),
                   info.value(QStringLiteral("nickname")).toString(),
                   info.value(QStringLiteral("head_portrait")).toString(), user->getLoginType(),
                   true);
    user->notifyApp(10);
    on_update_login_state(true);
}

void ManagerPrivate::on_update_login_state(bool)
{
    const auto user = UserManager::Instance();
    QSK_LOG << "has logined" << (user->isLogin() ? "true" : "false");
    // The state comes from UserManager; the argument is not used.
    if (!user->isLogin())
        return;
    const QString url = user->getHeadImage();
    if (!UserManager::isFetchableAvatarUrl(url)) {
        if (panel_)
            panel_->setAvatar(QPixmap(QStringLiteral(":/Res/status/txmr.png")));
        return;
    }
    startDownload(url);
}

void ManagerPrivate::update_logout()
{
    // Waits for the download threads to end. A picture signal they had already queued can still
    // arrive afterwards and is turned away by onHeadimgDownloaded.
    stopDownloads();
    profilePending_ = false;
    UserManager::Instance()->setLogout();
}

void ManagerPrivate::startDownload(const QString &url)
{
    reapDownloads();
    auto download = std::make_shared<Download>();
    // Taken here and not on the thread, so that it belongs to the account whose URL was just read.
    const quint64 generation = UserManager::Instance()->generation();
    // The thread shares ownership of the Download but holds a bare pointer to the controller,
    // which is why it has to be joined before the controller goes.
    download->thread =
        std::thread(&ManagerPrivate::GetHeadimgImpl, this, url, generation, download);
    downloads_.push_back(download);
}

void ManagerPrivate::reapDownloads()
{
    for (auto it = downloads_.begin(); it != downloads_.end();) {
        // done is the last thing the thread sets, so this join hardly waits.
        if ((*it)->done) {
            (*it)->thread.join();
            it = downloads_.erase(it);
        } else {
            ++it;
        }
    }
}

void ManagerPrivate::stopDownloads()
{
    // All are told to abort before the first join, so they wind down together; with a single loop,
    // each would be waited for in turn. Finished threads not yet reaped are joined here as well.
    for (auto &d : downloads_)
        d->abort();
    for (auto &d : downloads_)
        d->thread.join();
    downloads_.clear();
}

int ManagerPrivate::runningDownloads() const
{
    int n = 0;
    // A finished download stays in the list until it is reaped, so three entries with one done
    // count as 2.
    for (const auto &d : downloads_)
        n += d->done ? 0 : 1;
    return n;
}

void ManagerPrivate::GetHeadimgImpl(QString url, quint64 generation,
                                    std::shared_ptr<Download> download)
{
    {
        // These objects belong to the thread that creates them, so they are made here. The
        // surrounding block destroys them before done is set.
        QNetworkAccessManager manager;
        QEventLoop loop;
        bool aborted = false;
        {
            std::lock_guard<std::mutex> lock(download->mutex);
            aborted = download->aborted;
            if (!aborted)
                download->loop = &loop;
        }
        if (!aborted) {
            QSK_LOG << url;
            QNetworkRequest request{QUrl(url)};
            // A redirect is not followed, because only the original URL went through
            // isFetchableAvatarUrl.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            const QString caFile = AccountServiceSettings::load().caFile;
            if (!caFile.isEmpty())
                tls.addCaCertificates(caFile);
            request.setSslConfiguration(tls);

            QNetworkReply *reply = manager.get(request);
            QTimer timer;
            timer.setSingleShot(true);
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit,
                    Qt::DirectConnection);
            connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit, Qt::DirectConnection);
            timer.start(kDownloadLimitMs);
            loop.exec();
            {
                std::lock_guard<std::mutex> lock(download->mutex);
                // Withdrawn under the lock before the loop goes out of scope, so abort() cannot
                // post to a destroyed object. The flag is read under the same lock to see an abort
                // that came in time.
                download->loop = nullptr;
                aborted = download->aborted;
            }
            // The loop ends by abort, completion or time-out. A single-shot timer is inactive once
            // it has fired, so an active one means that the reply finished first. Abort and
            // time-out emit no signal, and the avatar stays as it was.
            if (aborted) {
                reply->abort();
            } else if (timer.isActive()) {
                timer.stop();
                if (reply->error() != QNetworkReply::NoError) {
                    QSK_LOG << reply->errorString();
                    emit updateHeadimg(QImage(), generation, true);
                } else {
                    emit updateHeadimg(QImage::fromData(reply->readAll()), generation, false);
                }
            } else {
                reply->abort();
                QSK_LOG << url << "---time out";
            }
            delete reply;
        }
    }
    download->done = true;
}

void ManagerPrivate::onHeadimgDownloaded(QImage picture, quint64 generation, bool failed)
{
    const auto user = UserManager::Instance();
    // With generation 5 at the start and 6 now, the picture belongs to an earlier sign-in and must
    // not be saved for the present account.
    if (generation != user->generation() || !user->isLogin()) {
        QSK_LOG << "avatar dropped: the account changed since";
        return;
    }
    if (failed) {
        UserManager::headImagePath(true);
        return;
    }
    // The transfer worked but the data could not be decoded, as with a text page in place of an
    // image.
    if (picture.isNull()) {
        QSK_LOG << "avatar is no picture; kept the old one";
        return;
    }
    updateHeadimgImpl(QPixmap::fromImage(picture));
}

void ManagerPrivate::updateHeadimgImpl(QPixmap picture)
{
    const QPixmap round = roundAvatar(picture);
    const QString path = UserManager::headImagePath(true);
    // Saved before notifyApp, so that a listener reading the file finds the new picture. If saving
    // fails, the notice still goes out and the panel still shows the picture.
    const bool saved = round.save(path);
    if (saved)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QSK_LOG << "ret" << (saved ? "true" : "false");
    UserManager::Instance()->notifyApp(10);
    if (panel_)
        panel_->setAvatar(round);
}
