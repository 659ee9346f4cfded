// Time from starting the program to its first mapped window on the X display,
// for two builds of it, run in turns: bench_firstwindow <before> <after> [runs].
// Prints the medians and, last, "ratio <after/before>".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Asks the X server for the atom's number and waits for the reply. The 0 means the atom is created
// if no client has interned it yet, so a missing name is not an error; XCB_ATOM_NONE comes back
// only when there is no reply.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
        xcb_intern_atom_reply(c, cookie, nullptr), &free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// True when a viewable top-level window carries the process id.
bool hasWindow(xcb_connection_t *c, xcb_window_t root, xcb_atom_t pidAtom, uint32_t pid)
{
    // XCB hands each reply over as malloc'ed memory, which is why every one here sits in a
    // unique_ptr that calls free. The query lists only the direct children of the root; windows
    // nested deeper are not looked at.
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &free);
    if (!tree)
        return false;
    const xcb_window_t *w = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attr(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w[i]), nullptr), &free);
        // A window can vanish between the tree query and this request, and then there is no
        // attribute reply. Viewable is stricter than mapped: the ancestors must be mapped as well.
        if (!attr || attr->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> prop(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, w[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
            &free);
        // At most one 32-bit unit was asked for, so a usable value is exactly 4 bytes long. A
        // window without the property gives length 0, and the length test keeps the value from
        // being read then.
        if (prop && xcb_get_property_value_length(prop.get()) == 4 &&
            *static_cast<uint32_t *>(xcb_get_property_value(prop.get())) == pid)
            return true;
    }
    return false;
}

// Starts the program, polls hasWindow until a window carries its process id, then ends the
// program. The clock starts just before the launch, so process creation counts. Returns
// milliseconds, or -1 if the program does not start or shows no window within 30 s.
double firstWindowMs(xcb_connection_t *c, xcb_window_t root, xcb_atom_t pidAtom,
                     const QString &program)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, QStringList());
    if (!p.waitForStarted(10000))
        return -1;
    const auto pid = static_cast<uint32_t>(p.processId());
    double ms = -1;
    while (t.elapsed() < 30000 && p.state() == QProcess::Running) {
        if (hasWindow(c, root, pidAtom, pid)) {
            ms = t.nsecsElapsed() / 1e6;
            break;
        }
        // The 2 ms pause, plus the round trips to the X server in hasWindow, sets how finely the
        // time can be resolved.
        QThread::usleep(2000);
    }
    // The program is asked to quit and killed only after 5 s. Waiting for its end keeps it from
    // running on into the next measurement.
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return ms;
}

// Takes a copy, so sorting leaves the caller's order alone. For an even count it picks the upper
// of the two middle values: 15 runs give index 7, 4 runs give index 2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_firstwindow <before> <after> [runs]\n");
        return 2;
    }
    const int runs = args.size() > 3 ? args[3].toInt() : 15;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");

    // Both builds start from the same warm data folder.
    firstWindowMs(c, root, pidAtom, args[1]);
    // The results of these two warm-up runs are dropped.
    firstWindowMs(c, root, pidAtom, args[2]);
    std::vector<double> before, after;
    // The builds alternate within each round, so a slow change in machine load falls on both
    // alike.
    for (int i = 0; i < runs; ++i) {
        before.push_back(firstWindowMs(c, root, pidAtom, args[1]));
        after.push_back(firstWindowMs(c, root, pidAtom, args[2]));
    }
    xcb_disconnect(c);
    // One failed run voids the whole comparison. Left in, its -1 would sort to the front and pull
    // the median and the fastest time down.
    for (double v : before)
        if (v < 0)
            return std::fprintf(stderr, "no window from the first build\n"), 1;
    for (double v : after)
        if (v < 0)
            return std::fprintf(stderr, "no window from the second build\n"), 1;
    const double b = median(before), a = median(after);
    std::printf("runs %d\nbefore median %.1f ms, fastest %.1f ms\nafter median %.1f ms, fastest "
                "%.1f ms\nratio %.3f\n",
                runs, b, *std::min_element(before.begin(), before.end()), a,
                *std::min_element(after.begin(), after.end()), a / b);
    return 0;
}
