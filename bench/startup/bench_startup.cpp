// Time from starting the program until its main window is mapped (warm start:
// after one unmeasured run), against a bare Qt program with a nine-tab window
// that this bench builds itself ("--bare"). Needs an X display (xvfb-run).
// The last line is "ratio <program/bare>".
//
//   bench_startup [runs]     (default 7; the median is taken)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int bareWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTabWidget tabs;
    const char *names[] = {"格式转换", "音频剪切", "音频合并", "提取音频", "录音",
                           "音频变速", "音量调节", "降噪",     "背景音乐"};
    for (const char *name : names)
        tabs.addTab(new QLabel(QString::fromUtf8(name)), QString::fromUtf8(name));
    tabs.resize(1060, 700);
    tabs.show();
    return app.exec();
}

long windowPid(Display *display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        pid = long(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

// Milliseconds from the start of `program` until it maps a top-level window
// that is not override-redirect (menus, tool tips); -1 on failure.
double timeToMap(Display *display, const QString &program, const QStringList &args,
                 const QProcessEnvironment &env)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(program, args);
    if (!child.waitForStarted(10000))
        return -1;
    const long pid = long(child.processId());
    double ms = -1;
    while (timer.elapsed() < 30000 && ms < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                windowPid(display, event.xmap.window) == pid) {
                ms = double(timer.nsecsElapsed()) / 1e6;
                break;
            }
        }
        if (ms < 0) {
            if (child.state() == QProcess::NotRunning)
                return -1;
            child.waitForFinished(1);
        }
    }
    child.terminate();
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return bareWindow(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QCoreApplication app(argc, argv);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display (run under xvfb-run)\n");
        return 1;
    }
    // A private home: the program's data folder, settings and tool copy.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    QDir().mkpath(home.filePath("Desktop"));
    env.remove("QT_QPA_PLATFORM");

    const QString self = QCoreApplication::applicationFilePath();
    const QString program = QStringLiteral(TONARIA_EXECUTABLE);
    // Warm-up: the first run unpacks the tools and fills the caches.
    if (timeToMap(display, program, {}, env) < 0 || timeToMap(display, self, {"--bare"}, env) < 0) {
        std::fprintf(stderr, "a window was never mapped\n");
        return 1;
    }
    std::vector<double> programMs, bareMs;
    for (int i = 0; i < runs; ++i) {
        programMs.push_back(timeToMap(display, program, {}, env));
        bareMs.push_back(timeToMap(display, self, {"--bare"}, env));
    }
    const double p = median(programMs), b = median(bareMs);
    std::printf("main window mapped (median of %d warm starts): program %.1f ms, bare nine-tab "
                "window %.1f ms\n",
                runs, p, b);
    std::printf("ratio %.3f\n", p / b);
    XCloseDisplay(display);
    return 0;
}
