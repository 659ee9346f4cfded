#pragma once

#include <QFrame>

namespace Ui {
class ShadowFrame;
}

// Half-transparent black overlay that dims its parent while a modal dialog is open.
// The owner sizes it to itself and shows or hides it.
class ShadowFrame : public QFrame
{
    Q_OBJECT
public:
    explicit ShadowFrame(QWidget *parent = nullptr);
    ~ShadowFrame() override;

private:
    Ui::ShadowFrame *ui;
};
