/*
 * Paints a tab in one of three looks and turns mouse events into clicks and hover changes. The
 * frame filters its own events, so eventFilter sees them before the normal handlers do. The
 * selected flag decides there whether a release emits clicked and whether the pointer may change
 * the look. The icon label is shared by the still picture and the movie, whose frames overwrite it
 * through IconChged.
 */
#include "SwitchFrame.h"

#include "ui_SwitchFrame.h"

#include <QEvent>
#include <QMovie>

const char *const SwitchFrame::kSelectedLook =
    "QFrame {background: #FF364059; border-bottom: 2px solid #396FFE; border-left: 0; "
    "border-right: 0;}";
const char *const SwitchFrame::kRestingLook =
    "QFrame {background: #2C344A; border-bottom: 2px solid #2C344A; border-left: 0; "
    "border-right: 0;}";
const char *const SwitchFrame::kHoveredLook =
    "QFrame {background: #465373; border-bottom: 2px solid #465373; border-left: 0; "
    "border-right: 0;}";

SwitchFrame::SwitchFrame(QWidget *parent) : QFrame(parent), ui(new Ui::SwitchFrame)
{
    ui->setupUi(this);
    installEventFilter(this);
    setSelected(false);
}

SwitchFrame::~SwitchFrame()
{
    delete ui;
}

void SwitchFrame::applyLook(const char *frameStyle, const char *titleColour)
{
    setStyleSheet(QString::fromLatin1(frameStyle));
    ui->labelText->setStyleSheet(
        QStringLiteral("QLabel {border: none; font: 14px \"微软雅黑\"; color: %1;}")
            .arg(QLatin1String(titleColour)));
}

void SwitchFrame::setSelected(bool on)
{
    m_selected = on;
    if (on)
        applyLook(kSelectedLook, "#FFFFFF");
    else
        applyLook(kRestingLook, "#CFD0E5");
}

void SwitchFrame::setPixmap(const QString &path)
{
    m_icon = QPixmap(path);
    ui->labelIcon->setPixmap(m_icon);
}

void SwitchFrame::setText(const QString &text)
{
    ui->labelText->setText(text);
}

void SwitchFrame::setGif(const QString &path)
{
    if (path.isEmpty())
        return;
    // The old movie is cut off before it is deleted, so none of its signals reach the slots, which
    // read m_movie.
    if (m_movie) {
        m_movie->disconnect(this);
        delete m_movie;
    }
    m_movie = new QMovie(path, QByteArray(), this);
    connect(m_movie, &QMovie::frameChanged, this, &SwitchFrame::IconChged);
    connect(m_movie, &QMovie::finished, this, &SwitchFrame::IconFinish);
    m_movie->jumpToFrame(0);
    m_movie->stop();
    // Jumping to frame 0 can emit frameChanged and so put the movie's picture into the label; the
    // still icon has to be set after it.
    ui->labelIcon->setPixmap(m_icon);
}

void SwitchFrame::setAnimated(bool on)
{
    m_animated = on;
    if (on)
        return;
    if (m_movie) {
        m_movie->stop();
        m_movie->jumpToFrame(0);
    }
    ui->labelIcon->setPixmap(m_icon);
}

void SwitchFrame::IconChged(int)
{
    ui->labelIcon->setPixmap(m_movie->currentPixmap());
}

void SwitchFrame::IconFinish()
{
    // Emitted when the movie has played its own number of loops; starting it again keeps it going.
    m_movie->start();
}

bool SwitchFrame::eventFilter(QObject *watched, QEvent *event)
{
    // A disabled tab takes the default path, so it neither clicks nor changes its look under the
    // pointer.
    if (watched != this || !isEnabled())
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
        return true;
    case QEvent::MouseButtonRelease:
        // The tab holds the grab, so a release anywhere after a press on it counts.
        if (!m_selected)
            emit clicked(false);
        return true;
    case QEvent::Enter:
        if (!m_selected)
            applyLook(kHoveredLook, "#CFD0E5");
        return true;
    case QEvent::Leave:
        if (!m_selected)
            applyLook(kRestingLook, "#CFD0E5");
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}
