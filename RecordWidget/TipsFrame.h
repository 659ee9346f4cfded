#pragma once

#include <QFrame>

namespace Ui {
class TipsFrame;
}

// The picture that explains the two sound sources, under the tips button.
class TipsFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TipsFrame(QWidget *parent = nullptr);
    ~TipsFrame() override;

protected:
    bool event(QEvent *event) override;

private:
    Ui::TipsFrame *ui;
};
