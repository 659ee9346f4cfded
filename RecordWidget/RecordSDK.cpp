/*
 * Passes the page's requests on to two helpers: RecordPrivate for capturing and saving,
 * OCInterface for permissions and sound devices. Settings are stored in the back end's
 * configuration and take effect at the next start. The constructor also registers a hook that
 * saves a running recording before the devices are restored at quit, and the destructor takes it
 * back.
 */
#include "RecordSDK.h"

#include "MyMessageBox.h"
#include "OCInterface.h"
#include "RecordPrivate.h"

#include <QDebug>
#include <QThread>

namespace {

// At quit a recording in progress and the joins get this long each.
const int kQuitJoinMs = 10000;

} // namespace

RecordSDK::RecordSDK(QObject *parent)
    : QObject(parent), d(std::make_unique<RecordPrivate>(this)), m_oc(OCInterface::instance())
{
    connect(d.get(), &RecordPrivate::recordFailed, this, &RecordSDK::recordFailed);
    connect(d.get(), &RecordPrivate::recordSaved, this, &RecordSDK::recordSaved);
    // Before the devices go at quit, the recording is saved, on the recorder's
    // own thread, where its processes are.
    m_oc->setBeforeQuitRestore([this] {
        const auto finish = [this] { d->finish(kQuitJoinMs); };
        // A blocking queued call to the thread it is made from would wait for itself forever,
        // hence the direct call there.
        if (thread() == QThread::currentThread())
            finish();
        else
            QMetaObject::invokeMethod(this, finish, Qt::BlockingQueuedConnection);
    });
}

RecordSDK::~RecordSDK()
{
    // The hook holds this object's pointer and must not outlive it.
    m_oc->setBeforeQuitRestore(nullptr);
}

bool RecordSDK::isMicAuthorized()
{
    return micPermissionStatus() == 0;
}

int RecordSDK::micPermissionStatus()
{
    const int status = m_oc->micPermissionStatus();
    qDebug() << "result :" << status;
    return status;
}

void RecordSDK::requestMicPermission()
{
    requestMicPermission(m_oc->micPermissionStatus());
}

void RecordSDK::requestMicPermission(int status)
{
    switch (status) {
    case 0:
        qDebug() << "Owner mic permission";
        break;
    case 2:
        qDebug() << "request mic permission";
        m_oc->requestMicPermission();
        break;
    case 1: {
        m_oc->requestMicPermission();
        qDebug() << "request mic permission open setting";
        MyMessageBox box(3, nullptr);
        // exec() blocks until the prompt is closed; 1 is its back button.
        if (box.exec() == 1)
            m_oc->openMicPrivacySettings();
        break;
    }
    default:
        m_oc->requestMicPermission();
        break;
    }
}

void RecordSDK::setInputType(int type)
{
    d->config().m_inputType = type;
    m_oc->setRecordType(type);
}

void RecordSDK::setFormat(int format)
{
    d->config().m_format = format;
}

void RecordSDK::setOutputDir(const QString &folder)
{
    d->config().m_outputDir = folder;
}

void RecordSDK::initDevices(QString micName, QString outputName)
{
    m_oc->prepareDevices(micName, outputName);
}

QString RecordSDK::micName()
{
    return m_oc->preferredMicName();
}

QString RecordSDK::headphoneName()
{
    return m_oc->preferredHeadphoneName();
}

void RecordSDK::setDevice(const QString &name)
{
    d->config().m_deviceName = name;
}

void RecordSDK::start(const QString &outputPath)
{
    m_oc->setRecordType(d->config().m_inputType);
    // An empty path is ignored by setOutputFile(), so a resumed recording keeps the output it
    // began with.
    d->setOutputFile(outputPath);
    d->startCaptureAndRecord();
}

void RecordSDK::pause()
{
    d->pauseCaptureAndRecord();
}

void RecordSDK::stop()
{
    d->stopCaptureAndRecord();
}
