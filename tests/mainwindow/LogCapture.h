#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the program's debug lines while it lives; the pages report the
// window's calls into them this way. Create it once the test run has begun
// (in initTestCase), after Qt Test installed its own handler.
class LogCapture
{
public:
    LogCapture()
    {
        lines().clear();
        previous() = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous()); }

    static QStringList &lines()
    {
        static QStringList list;
        return list;
    }
    // The lines that start with `prefix`, in order.
    static QStringList matching(const QString &prefix)
    {
        QStringList out;
        for (const QString &l : lines())
            if (l.startsWith(prefix))
                out << l;
        return out;
    }
    static void clear() { lines().clear(); }

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        lines() << msg;
        if (previous())
            previous()(type, context, msg);
    }
};
