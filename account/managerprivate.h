#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <list>
#include <memory>
#include <string>

#include "newuserinfoframe.h"

class WebInterfaceClient;

// The account side's controller: starts it, re-validates a stored sign-in,
// runs the sign-in dialog, shows and hides the account panel, signs out and
// keeps the round avatar. Lives on the main thread.
class ManagerPrivate : public QObject
{
    Q_OBJECT
public:
    static ManagerPrivate *instance();
    // Tests only: stops and deletes the controller; the next instance() is new.
    static void resetInstance();
    ~ManagerPrivate() override;

    // Registers the account resource package (its contents appear under ":/").
    static bool registerPackage(const char *rccPath);

    NewUserInfoFrame *panel() const { return panel_; }
    bool hasClient() const { return client_ != nullptr; }
    // Downloads still running (finished ones are reaped on the next start).
    int runningDownloads() const;

    static constexpr int kProfileObjectId = 1002;
    static constexpr int kUtcTimeObjectId = 1004;
    static constexpr int kDownloadLimitMs = 5000;

public slots:
    bool init(bool testMode, const char *rccPath);
    void initHeader();
    void showLogin();
    void showUserInfo(int x, int y);
    void closeUserInfo();
    void onWebInterfaceCallback(int interfaceType, int objectId, QString reply);
    void on_update_login_state(bool);
    void update_logout();
    void updateHeadimgImpl(QPixmap picture);

signals:
    void webInterfaceCallback_signal(int interfaceType, int objectId, QString reply);
    // A finished avatar download for the sign-in state `generation`; `failed`
    // on a network error.
    void updateHeadimg(QImage picture, quint64 generation, bool failed);

private slots:
    void onHeadimgDownloaded(QImage picture, quint64 generation, bool failed);

private:
    struct Download;

    ManagerPrivate() = default;
    static void webInterfaceCallbackThunk(QObject *owner, int interfaceType, unsigned objectId,
                                          std::string *reply);
    void GetHeadimgImpl(QString url, quint64 generation, std::shared_ptr<Download> download);
    void startDownload(const QString &url);
    void stopDownloads();
    void reapDownloads();
    static void shutdown();

    std::unique_ptr<WebInterfaceClient> client_;
    QPointer<NewUserInfoFrame> panel_;
    bool profilePending_ = false;
    quint64 profileGeneration_ = 0;
    std::list<std::shared_ptr<Download>> downloads_;
};
