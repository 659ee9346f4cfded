#pragma once

#include <QFrame>

namespace Ui {
class NotExistFrame;
}

// Blue one-line notice over the main window (missing file, unsupported format...).
// It fits its width to the text.
class NotExistFrame : public QFrame
{
    Q_OBJECT
public:
    NotExistFrame(const QString &text, QWidget *parent = nullptr);
    ~NotExistFrame() override;

    void setText(const QString &text);

private:
    Ui::NotExistFrame *ui;
};
