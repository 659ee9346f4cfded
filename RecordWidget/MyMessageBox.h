#pragma once

#include <QDialog>
#include <QPoint>

namespace Ui {
class MyMessageBox;
}

// The recorder's prompt about a missing permission or device. exec() gives 1
// when the user wants the check repeated or the settings opened, else 0.
class MyMessageBox : public QDialog
{
    Q_OBJECT
public:
    // 2 screen recording, 3 microphone, 4 accessibility.
    explicit MyMessageBox(int type, QWidget *parent = nullptr);
    ~MyMessageBox() override;

    int type() const { return m_type; }

private slots:
    void on_btnMsgClose_clicked();
    void on_btnOK_clicked();
    void on_btnBack_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
    QPoint m_dragOffset;
    Ui::MyMessageBox *ui;
    int m_type;
};
