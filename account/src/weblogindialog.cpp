/*
 * Shows a web page in a dialog whose view is created by the first successful setUrl and reused for
 * later addresses. The address is stored before the view is attempted, so pressing pushButton can
 * open it in the desktop browser even without a view. That press and header dragging both arrive
 * through the event filters installed in the constructor.
 */
#include "weblogindialog.h"

#include "UserManager.h"
#include "ui_WebLoginDialog.h"
#include "websignin.h"
#include "webviewmodule.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QtDebug>

WebLoginDialog::WebLoginDialog(QWidget *parent) : QDialog(parent), ui(new Ui::WebLoginDialog)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_Mapped);
    ui->pushButton->installEventFilter(this);
    ui->headerWidget->installEventFilter(this);
    setWindowModality(Qt::WindowModal);
    ui->labelLogo->setStyleSheet(QStringLiteral("image: url(:/Res/logo/24.png);"));
    const QByteArray name = UserManager::Instance()->productName;
    if (!name.isEmpty())
        ui->labelName->setText(QString::fromUtf8(name));
}

WebLoginDialog::~WebLoginDialog()
{
    delete ui;
}

void WebLoginDialog::setUrl(const QUrl &url)
{
    m_url = url;
    if (!m_view) {
        const auto make = webviewmodule::factory();
        if (!make) {
            // The button still opens the page in the browser.
            qWarning("web sign-in: the page view is not available");
            return;
        }
        m_view = make(ui->webArea, &websignin::isAllowedNavigation);
        m_view->setObjectName(QStringLiteral("axWidget"));
        ui->webLayout->addWidget(m_view, 0, 0);
    }
    // The view is known here only as a QWidget, so the address goes through its "url" property,
    // with no link to the web engine's types.
    m_view->setProperty("url", url);
}

void WebLoginDialog::on_closeButton_clicked()
{
    reject();
}

bool WebLoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A true result from the drag helper ends the event here, before the header sees it.
    if (watched == ui->headerWidget && m_drag.filter(this, event))
        return true;
    // Any button opens the page in the browser; the press still reaches the button.
    if (watched == ui->pushButton && event->type() == QEvent::MouseButtonPress) {
        if (m_url.isValid())
            QDesktopServices::openUrl(m_url);
        return false;
    }
    return QDialog::eventFilter(watched, event);
}
