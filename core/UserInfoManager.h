/*
 * Holds paths and preferences as public fields that other code reads and writes directly, with
 * methods for the values that need a check, a file or a signal. Writing outputFolder directly
 * skips the signal that setOutputFolder() sends.
 */
#pragma once

#include <QObject>
#include <QString>

// The program's paths and the user's saved preferences ("config.ini").
class UserInfoManager : public QObject
{
    Q_OBJECT
public:
    explicit UserInfoManager(QObject *parent = nullptr);

    QString ffmpegPath;
    QString ffprobePath;
    QString mpvPath;
    QString outputFolder;
    QString workFolder;
    QString nickName;
    QString headImagePath;
    QString soundBase;
    bool signedIn = false;
    bool audioTip = false;
    bool clipTip = false;
    bool mergeTip = false;
    bool clueTip = false;
    bool recordTip = false;
    // Empty until load(), which takes the stored identifier if valid and a new one otherwise.
    QString guid;

    void setToolFolder(const QString &toolFolder);
    void setPlayerFolder(const QString &toolFolder);
    void load();
    // A width of 1279 or less turns clipTip on, whatever the file says.
    void load(int screenWidth);
    void save();
    void setOutputFolder(const QString &path);
    static void revealFile(const QString &path);

    bool timeTip() const { return timeTip_; }
    void setTimeTip(bool on) { timeTip_ = on; }

    static QString configFile();

signals:
    void change_targetpath();

private:
    bool timeTip_ = false;
};

// The one instance, built before the application object.
extern UserInfoManager *const gUserInfo;
