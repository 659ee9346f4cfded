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
    if (QOpenGLContext::globalShareContext())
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
        if (!library.load()) {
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
