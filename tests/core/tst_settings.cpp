/*
 * Exercises UserInfoManager against a real ini file: what load() fills in, what it stores itself,
 * and what save() carries to the next load. The cases share one config path, so those that depend
 * on its content delete or rewrite it before loading a manager with a screen width. Folder setters
 * are tried on a temporary folder, and the reveal handler is swapped for one that records paths.
 */
#include "Paths.h"
#include "Reveal.h"
#include "UserInfoManager.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

class TestSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // Removing the old file first leaves no key of an earlier case behind. The values are flushed
    // when s is destroyed on return, so a manager loaded afterwards finds them.
    static void writeConfig(const QMap<QString, QVariant> &values)
    {
        QFile::remove(UserInfoManager::configFile());
        QSettings s(UserInfoManager::configFile(), QSettings::IniFormat);
        s.setIniCodec("GBK");
        for (auto it = values.begin(); it != values.end(); ++it)
            s.setValue(it.key(), it.value());
    }
    static QVariant stored(const QString &key)
    {
        QSettings s(UserInfoManager::configFile(), QSettings::IniFormat);
        s.setIniCodec("GBK");
        return s.value(key);
    }

private slots:
    void initTestCase()
    {
        // Test mode comes first: it moves QStandardPaths' locations to test folders, and the next
        // line deletes a whole folder.
        QStandardPaths::setTestModeEnabled(true);
        QDir(appDataFolder()).removeRecursively();
    }

    void freshLoad()
    {
        QFile::remove(UserInfoManager::configFile());
        UserInfoManager m;
        // Set to true beforehand, so that the check below proves load() resets them and does not
        // just leave initial values.
        m.audioTip = m.mergeTip = true;
        m.load(1920);
        QVERIFY(!m.audioTip && !m.clipTip && !m.mergeTip && !m.clueTip && !m.recordTip);
        QVERIFY(!m.timeTip());
        QCOMPARE(m.guid.size(), 32);
        QVERIFY(QRegExp("[0-9A-F]{32}").exactMatch(m.guid));
        // save() is not called here: load() itself stores the identifier it made.
        QCOMPARE(stored("/User/Guid").toString(), m.guid);
        // In Qt's permission flags 0x0077 covers the group and other bits, so none of those may be
        // set.
        QCOMPARE(QFile::permissions(UserInfoManager::configFile()) & 0x0077,
                 QFileDevice::Permissions());
    }

    void identifierRules_data()
    {
        QTest::addColumn<QString>("storedGuid");
        QTest::addColumn<bool>("kept");
        QTest::newRow("lower case kept") << "0123456789abcdef0123456789abcdef" << true;
        // The final Z shows that a stored identifier need not be hexadecimal, though a new one is.
        QTest::newRow("upper case kept") << "0123456789ABCDEF0123456789ABCDEZ" << true;
        QTest::newRow("31 chars") << "0123456789ABCDEF0123456789ABCDE" << false;
        QTest::newRow("33 chars") << "0123456789ABCDEF0123456789ABCDEF0" << false;
        QTest::newRow("dash") << "0123456789ABCDEF-123456789ABCDEF" << false;
        QTest::newRow("non-latin") << "0123456789ABCDEF0123456789ABCDE中" << false;
    }
    void identifierRules()
    {
        QFETCH(QString, storedGuid);
        QFETCH(bool, kept);
        writeConfig({{"/User/Guid", storedGuid}});
        UserInfoManager m;
        m.load(1920);
        // One comparison serves both kinds of row: a refused value must differ from m.guid. The
        // next line then finds the replacement on disk.
        QCOMPARE(m.guid == storedGuid, kept);
        QCOMPARE(stored("/User/Guid").toString(), m.guid);
    }

    void roundTripWithChineseFolder()
    {
        QFile::remove(UserInfoManager::configFile());
        const QString folder = dir.filePath("输出 目录");
        {
            UserInfoManager m;
            m.load(1920);
            m.audioTip = true;
            m.mergeTip = true;
            m.setTimeTip(true);
            m.setOutputFolder(folder);
            m.save();
        }
        UserInfoManager m;
        m.load(1920);
        QVERIFY(m.audioTip && m.mergeTip && m.timeTip());
        QVERIFY(!m.clipTip && !m.clueTip && !m.recordTip);
        QCOMPARE(m.outputFolder, folder);
        // The file itself is GBK, as other readers of it expect.
        QFile f(UserInfoManager::configFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains(QTextCodec::codecForName("GBK")->fromUnicode("输出")));
    }

    void folderGbkCannotHoldSurvives()
    {
        QFile::remove(UserInfoManager::configFile());
        // Hangul, a symbol and a character that takes two QChars: GBK has none of them, so plain
        // encoding would lose the name.
        const QString folder = dir.filePath("한국어 ☃ 𝄞");
        {
            UserInfoManager m;
            m.load(1920);
            m.setOutputFolder(folder);
            m.save();
        }
        UserInfoManager m;
        m.load(1920);
        QCOMPARE(m.outputFolder, folder);
    }

    void narrowScreenSkipsGuides_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("clipTip");
        QTest::newRow("1279") << 1279 << true;
        QTest::newRow("1280") << 1280 << false;
    }
    void narrowScreenSkipsGuides()
    {
        QFETCH(int, width);
        QFETCH(bool, clipTip);
        // Stored as false, so a true result must come from the width: 1279 forces it, 1280 leaves
        // the stored value.
        writeConfig({{"/User/ClipTip", false}});
        UserInfoManager m;
        m.load(width);
        QCOMPARE(m.clipTip, clipTip);
    }

    void setOutputFolderCreatesAndSignals()
    {
        UserInfoManager m;
        QSignalSpy spy(&m, &UserInfoManager::change_targetpath);
        const QString deep = dir.filePath("a/b/c/../c");
        m.setOutputFolder(deep);
        QVERIFY(QDir(dir.filePath("a/b/c")).exists());
        QCOMPARE(m.outputFolder, dir.filePath("a/b/c"));
        m.setOutputFolder(deep);
        // Two signals for two calls: setting the same folder again still emits.
        QCOMPARE(spy.count(), 2);
    }

    void toolFolders()
    {
        UserInfoManager m;
        m.setToolFolder(dir.filePath("nowhere"));
        m.setPlayerFolder(dir.filePath("nowhere"));
        QVERIFY(m.ffmpegPath.isEmpty() && m.ffprobePath.isEmpty() && m.mpvPath.isEmpty());
        m.setToolFolder(dir.path() + "/");
        m.setPlayerFolder(dir.path() + "/");
        // The trailing slash is not doubled, and the folder alone has to exist: no tool was put
        // there.
        QCOMPARE(m.ffmpegPath, dir.path() + "/ffmpeg");
        QCOMPARE(m.ffprobePath, dir.path() + "/ffprobe");
        QCOMPARE(m.mpvPath, dir.path() + "/mpv");
    }

    void revealGoesToHandler()
    {
        QStringList revealed;
        setRevealHandler([&](const QString &p) { revealed << p; });
        UserInfoManager::revealFile("/x/y 中.mp3");
        // The handler refers to a local list, so it is taken out before the check, which returns
        // early on failure.
        setRevealHandler({});
        QCOMPARE(revealed, QStringList{"/x/y 中.mp3"});
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
