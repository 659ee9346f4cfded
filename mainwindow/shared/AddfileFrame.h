#pragma once

#include <QFrame>

namespace Ui {
class AddfileFrame;
}

// Dark translucent one-line notice ("请至少选择一个文件"); fits its width to the text.
class AddfileFrame : public QFrame
{
    Q_OBJECT
public:
    AddfileFrame(const QString &text, QWidget *parent = nullptr);
    ~AddfileFrame() override;

    void setText(const QString &text);

private:
    Ui::AddfileFrame *ui;
};
