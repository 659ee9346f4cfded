#pragma once

#include "HeaderDrag.h"

#include <QDialog>
#include <QString>
#include <QUrl>

namespace Ui {
class WebLoginDialog;
}

// The small frameless dialog that shows a web sign-in page. It knows nothing
// of the sign-in itself: its owner gives it the page, accepts it when the
// sign-in is confirmed, and sees Rejected when the user closed it.
class WebLoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WebLoginDialog(QWidget *parent);
    ~WebLoginDialog() override;
    WebLoginDialog(const WebLoginDialog &) = delete;
    WebLoginDialog &operator=(const WebLoginDialog &) = delete;

    void setUrl(const QUrl &url);
    QUrl url() const { return m_url; }

public slots:
    void on_closeButton_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::WebLoginDialog *ui;
    HeaderDrag m_drag;
    QUrl m_url;
    QWidget *m_view = nullptr; // made on the first page, from the web view module
};
