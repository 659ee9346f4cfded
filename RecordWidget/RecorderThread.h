#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <utility>

class RecordSDK;

// The recorder on a thread of its own. What the record page asks of it (pactl
// calls, the device listing, waiting for a capture's end) runs there, one call
// after the other in the order asked, so that no press holds the window.
class RecorderThread : public QObject
{
    Q_OBJECT
public:
    explicit RecorderThread(QObject *parent = nullptr);
    // Runs the calls still waiting, then ends the recorder and the thread.
    ~RecorderThread() override;

    // Lives on the thread; its signals reach other threads queued.
    RecordSDK *recorder() const { return m_recorder; }

    void call(std::function<void(RecordSDK &)> work);
    // `reply` gets what `work` returned, on this object's thread, unless
    // `context` has gone by then.
    template <class Work, class Reply> void call(Work work, QObject *context, Reply reply)
    {
        QPointer<QObject> guard(context);
        RecordSDK *sdk = m_recorder;
        post([this, sdk, work, guard, reply]() mutable {
            auto result = work(*sdk);
            QMetaObject::invokeMethod(
                this,
                [guard, reply, result]() mutable {
                    if (guard)
                        reply(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    // Returns once every call asked for before has run.
    void wait();

private:
    void post(std::function<void()> f);

    QThread m_thread;
    // Receives the calls on the thread.
    QObject *m_anchor = nullptr;
    RecordSDK *m_recorder = nullptr;
};
