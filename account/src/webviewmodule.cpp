#include "webviewmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QtDebug>

// Exported by QtGui; its header is private.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace webviewmodule {

namespace {

QOpenGLContext *ownShareContext = nullptr;

// Qt Quick's software renderer draws the web view without OpenGL.
bool softwareQuick()
{
    return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
}

QtMessageHandler previousHandler = nullptr;

// While the module loads with the software renderer, the web engine's remark
// that it found no shared context (which that renderer does not use) is dropped.
void withoutShareContextRemark(QtMsgType type, const QMessageLogContext &context,
                               const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("AA_ShareOpenGLContexts")))
        return;
    previousHandler(type, context, message);
}

void dropShareContext()
{
    if (ownShareContext && QOpenGLContext::globalShareContext() == ownShareContext)
        qt_gl_set_global_share_context(nullptr);
    delete ownShareContext;
    ownShareContext = nullptr;
}

// The web engine draws through contexts that share with this one. The
// application makes it itself only when asked to before it starts, which
// would cost every start-up; the web engine must find it on loading.
void provideShareContext()
{
    if (softwareQuick() || QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        qWarning("web view: no OpenGL context to share");
        delete context;
        return;
    }
    ownShareContext = context;
    qt_gl_set_global_share_context(context);
    // Post routines run last-added first: the web engine's own teardown,
    // added once it starts, comes before this.
    qAddPostRoutine(dropShareContext);
}

} // namespace

QStringList modulePaths()
{
    const QString file = QStringLiteral(TONARIA_WEBVIEW_FILE);
    return {QDir(QCoreApplication::applicationDirPath()).filePath(file),
            QDir(QStringLiteral(TONARIA_WEBVIEW_DIR)).filePath(file)};
}

Factory load(const QStringList &paths)
{
    static bool shared = false;
    if (!shared) {
        provideShareContext();
        shared = true;
    }
    for (const QString &path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: the web engine cannot be torn down and started again.
        QLibrary library(path);
        const bool quiet = softwareQuick() && !QOpenGLContext::globalShareContext();
        if (quiet)
            previousHandler = qInstallMessageHandler(withoutShareContextRemark);
        const bool loaded = library.load();
        if (quiet)
            qInstallMessageHandler(previousHandler);
        if (!loaded) {
            qWarning().noquote() << "web view: cannot load" << library.errorString();
            continue;
        }
        if (auto make = reinterpret_cast<Factory>(library.resolve("tonaria_make_web_view")))
            return make;
        qWarning().noquote() << "web view: no factory in" << path;
    }
    qWarning().noquote() << "web view: no module among" << paths;
    return nullptr;
}

Factory factory()
{
    static const Factory make = load(modulePaths());
    return make;
}

} // namespace webviewmodule
