/*
 * Plays a QMovie and copies each new frame into the button's icon. In hover mode enter and leave
 * start and stop it; in always-play mode show and hide resume and pause it instead. m_stopped
 * records whether playing is currently unwanted.
 */
#include "GifButton.h"

#include <QMovie>

GifButton::GifButton(QWidget *parent) : QPushButton(parent) {}

void GifButton::setGif(const QString &path)
{
    // An empty path keeps the present picture.
    if (path.isEmpty())
        return;
    if (m_movie) {
        disconnect(m_movie, &QMovie::frameChanged, this, &GifButton::IconChged);
        disconnect(m_movie, &QMovie::finished, this, &GifButton::IconFinish);
        delete m_movie;
    }
    setStyleSheet(QStringLiteral("background: transparent; border:none;"));
    setFlat(true);
    m_movie = new QMovie(path, QByteArray(), this);
    // Comes before the connections, so the icon is set directly and not through IconChged.
    showFirstFrame();
    connect(m_movie, &QMovie::frameChanged, this, &GifButton::IconChged);
    connect(m_movie, &QMovie::finished, this, &GifButton::IconFinish);
}

void GifButton::setAlwaysPlay(bool on)
{
    // Call this after setGif: without a movie m_stopped stays true, and showEvent then does not
    // start the picture.
    m_alwaysPlay = on;
    if (on && m_movie) {
        m_stopped = false;
        if (isVisible())
            m_movie->start();
    }
}

// A start button plays only while it can be seen: each frame is decoded on the
// main thread, and most start buttons wait hidden under their page's footer.
void GifButton::showEvent(QShowEvent *event)
{
    if (m_alwaysPlay && m_movie && !m_stopped) {
        if (m_movie->state() == QMovie::Paused)
            m_movie->setPaused(false);
        else if (m_movie->state() == QMovie::NotRunning)
            m_movie->start();
    }
    QPushButton::showEvent(event);
}

void GifButton::hideEvent(QHideEvent *event)
{
    // Paused and not stopped, so that showEvent continues from the same frame.
    if (m_alwaysPlay && m_movie && m_movie->state() == QMovie::Running)
        m_movie->setPaused(true);
    QPushButton::hideEvent(event);
}

void GifButton::IconChged(int)
{
    const QPixmap pix = m_movie->currentPixmap();
    setIcon(QIcon(pix));
    setIconSize(pix.size());
}

void GifButton::IconFinish()
{
    // A picture that plays once keeps its last frame while the pointer stays.
    if (m_movie && !m_stopped)
        m_movie->stop();
}

void GifButton::enterEvent(QEvent *event)
{
    if (!m_alwaysPlay && m_movie) {
        m_stopped = false;
        m_movie->start();
    }
    QPushButton::enterEvent(event);
}

void GifButton::leaveEvent(QEvent *event)
{
    if (!m_alwaysPlay && m_movie) {
        m_stopped = true;
        m_movie->stop();
        // Puts the button back to its resting picture, whichever frame the pointer left it on.
        showFirstFrame();
    }
    QPushButton::leaveEvent(event);
}

void GifButton::showFirstFrame()
{
    // The button takes the size of the frame for its icon, so the picture is shown unscaled.
    m_movie->jumpToFrame(0);
    const QPixmap pix = m_movie->currentPixmap();
    setIcon(QIcon(pix));
    setIconSize(pix.size());
}
