/*
 * Builds a frameless prompt whose texts depend on the type given, and reports the answer as
 * exec()'s result: the back button ends it with 1, the close and OK buttons with 0. The mouse
 * handlers replace the missing title bar by moving the window themselves, using an offset stored
 * at the press.
 */
#include "MyMessageBox.h"

#include "ui_MyMessageBox.h"

#include <QMouseEvent>

namespace {

// Presses this far down the dialog start a move: the title bar.
const int kDragZoneHeight = 34;

// A type other than 2, 3 or 4 gives an empty name, which leaves the body text readable but without
// a permission in it.
QString permissionName(int type)
{
    switch (type) {
    case 2:
        return QStringLiteral("屏幕录制");
    case 3:
        return QStringLiteral("麦克风");
    case 4:
        return QStringLiteral("辅助功能");
    default:
        return QString();
    }
}

} // namespace

MyMessageBox::MyMessageBox(int type, QWidget *parent)
    : QDialog(parent), ui(new Ui::MyMessageBox), m_type(type)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    layout()->setContentsMargins(0, 0, 0, 0);

    ui->labelTitle->setText(QStringLiteral("温馨提示"));
    ui->btnOK->setText(QStringLiteral("取消"));
    if (type == 3) {
        // Without per-program permissions here, the microphone prompt is about
        // finding a capture device at all.
        ui->labelBody->setText(
            QStringLiteral("未检测到可用的录音设备，请连接麦克风或检查声音服务后重新检测"));
        ui->btnBack->setText(QStringLiteral("重新检测"));
    } else {
        ui->labelBody->setText(QStringLiteral("未获得%1权限，请在系统的隐私设置中允许后重试")
                                   .arg(permissionName(type)));
        ui->btnBack->setText(QStringLiteral("打开设置"));
    }
}

MyMessageBox::~MyMessageBox()
{
    delete ui;
}

void MyMessageBox::on_btnMsgClose_clicked()
{
    done(0);
}

void MyMessageBox::on_btnOK_clicked()
{
    done(0);
}

void MyMessageBox::on_btnBack_clicked()
{
    done(1);
}

void MyMessageBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The offset is the press point inside the dialog. With the dialog at (100, 100) and a
        // press at (150, 120) it is (50, 20); 20 is below 34, so the drag moves the window. A
        // press at height 50 also sets m_dragging but moves nothing.
        m_dragOffset = event->globalPos() - pos();
    }
    QDialog::mousePressEvent(event);
}

void MyMessageBox::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void MyMessageBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton) && m_dragOffset.y() < kDragZoneHeight) {
        const QPoint target = event->globalPos() - m_dragOffset;
        move(target);
        m_dragOffset = event->globalPos() - target;
    }
    QDialog::mouseMoveEvent(event);
}
