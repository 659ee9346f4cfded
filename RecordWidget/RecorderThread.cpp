/*
 * Keeps a RecordSDK on a worker thread and queues each request to a plain anchor object living
 * there, so requests run one by one in posting order.
 */
#include "RecorderThread.h"

#include "RecordSDK.h"

RecorderThread::RecorderThread(QObject *parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("Recorder"));
    m_anchor = new QObject;
    m_recorder = new RecordSDK;
    m_anchor->moveToThread(&m_thread);
    m_recorder->moveToThread(&m_thread);
    m_thread.start();
}

RecorderThread::~RecorderThread()
{
    RecordSDK *recorder = m_recorder;
    // Queued behind the calls posted earlier, so those still find the recorder alive; from the
    // worker thread itself this would deadlock.
    QMetaObject::invokeMethod(
        m_anchor, [recorder] { delete recorder; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_anchor;
}

void RecorderThread::post(std::function<void()> f)
{
    QMetaObject::invokeMethod(m_anchor, std::move(f), Qt::QueuedConnection);
}

void RecorderThread::call(std::function<void(RecordSDK &)> work)
{
    RecordSDK *sdk = m_recorder;
    post([sdk, work] { work(*sdk); });
}

void RecorderThread::wait()
{
    QMetaObject::invokeMethod(
        m_anchor, [] {}, Qt::BlockingQueuedConnection);
}
