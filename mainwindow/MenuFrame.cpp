/*
 * Runs a pop-up menu whose entries are plain labels and widgets: the constructor routes their
 * events through eventFilter, which repaints style sheets on enter and leave and acts on release.
 * The sound setting lives in gUserInfo->audioTip, read and written here directly, so gUserInfo
 * must be set before the menu is used. A release on any watched entry but audioTip hides the menu,
 * and so does losing the window activation.
 */
#include "MenuFrame.h"

#include "OutsideLinks.h"
#include "UserInfoManager.h"
#include "ui_MenuFrame.h"

namespace {

const char *const kResting = "background-color: #32394C;";
const char *const kLit = "background-color: #42495D;";
// The QLabel selector limits the colour to the labels inside the widget, whereas the bare
// declarations above colour the widget itself as well.
const char *const kLabelsResting = "QLabel { background-color: #32394C;}";
const char *const kLabelsLit = "QLabel { background-color: #42495D;}";

void paint(QWidget *w, const char *style)
{
    w->setStyleSheet(QString::fromLatin1(style));
}

} // namespace

MenuFrame::MenuFrame(QWidget *parent) : QFrame(parent), ui(new Ui::MenuFrame)
{
    ui->setupUi(this);
    // As a popup the frame is a window of its own even with a parent, and a press outside closes
    // it.
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_TranslucentBackground);
    for (QWidget *w :
         {static_cast<QWidget *>(ui->audioTip), static_cast<QWidget *>(ui->contactLabel),
          static_cast<QWidget *>(ui->QQLabel), ui->onWidget, ui->offWidget})
        w->installEventFilter(this);
}

MenuFrame::~MenuFrame()
{
    delete ui;
}

void MenuFrame::resetHover()
{
    ui->widget_2->hide();
    paint(ui->audioTip, kResting);
}

void MenuFrame::showSoundState()
{
    const bool on = gUserInfo->audioTip;
    paint(ui->onWidget, on ? kLit : kResting);
    paint(ui->offWidget, on ? kResting : kLit);
    ui->onIcon->setVisible(on);
    ui->offIcon->setVisible(!on);
}

bool MenuFrame::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::MouseButtonRelease)
        return false;
    // Read before a release can change the setting; the leave branches use it to keep the active
    // row lit. With sound on, leaving onWidget changes nothing, while leaving offWidget returns it
    // to resting.
    const bool flag = gUserInfo->audioTip;

    if (watched == ui->audioTip) {
        if (type == QEvent::Enter) {
            paint(ui->audioTip, kLit);
            ui->widget_2->show();
        } else if (type == QEvent::Leave) {
            // Stays lit while its sub-menu is open.
            paint(ui->audioTip, ui->widget_2->isHidden() ? kResting : kLit);
        }
    } else if (watched == ui->contactLabel) {
        // Entering another entry closes the sub-menu, so audioTip must be rested here too: its own
        // leave may have come while the sub-menu was still open and left it lit.
        if (type == QEvent::Enter) {
            ui->widget_2->hide();
            paint(ui->audioTip, kResting);
            paint(ui->contactLabel, kLit);
            paint(ui->QQLabel, kResting);
        } else if (type == QEvent::Leave) {
            paint(ui->contactLabel, kResting);
        } else {
            // Hidden first, so the popup is out of the way before the receivers of about_us run.
            hide();
            emit about_us();
        }
    } else if (watched == ui->QQLabel) {
        if (type == QEvent::Enter) {
            ui->widget_2->hide();
            paint(ui->audioTip, kResting);
            paint(ui->contactLabel, kResting);
            paint(ui->QQLabel, kLit);
        } else if (type == QEvent::Leave) {
            paint(ui->QQLabel, kResting);
        } else {
            outside::open(outside::Page::Group);
            hide();
        }
    } else if (watched == ui->onWidget) {
        if (type == QEvent::Enter) {
            paint(ui->onLabel, kLit);
            paint(ui->onWidget, kLit);
        } else if (type == QEvent::Leave) {
            if (!flag) {
                paint(ui->onLabel, kResting);
                paint(ui->onWidget, kLabelsResting);
            }
        } else {
            gUserInfo->audioTip = true;
            paint(ui->offLabel, kResting);
            paint(ui->offWidget, kResting);
            paint(ui->onLabel, kLit);
            paint(ui->onWidget, kLabelsLit);
            repaint();
            hide();
        }
    } else if (watched == ui->offWidget) {
        if (type == QEvent::Enter) {
            paint(ui->offLabel, kLit);
            paint(ui->offWidget, kLit);
        } else if (type == QEvent::Leave) {
            if (flag) {
                paint(ui->offLabel, kResting);
                paint(ui->offWidget, kResting);
            }
        } else {
            gUserInfo->audioTip = false;
            paint(ui->offLabel, kLit);
            paint(ui->offWidget, kLit);
            paint(ui->onLabel, kResting);
            paint(ui->onWidget, kLabelsResting);
            repaint();
            hide();
        }
    }
    // Not consumed, so the widgets still get the events handled here.
    return false;
}

bool MenuFrame::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        hide();
    return QFrame::event(event);
}
