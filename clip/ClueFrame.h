#pragma once

#include <QFrame>

namespace Ui {
class ClueFrame;
}

// A first-use hint bubble floated over a page's controls. Its picture and words
// come from its kind; where it stands, how it bobs and when it goes is the page's.
class ClueFrame : public QFrame
{
    Q_OBJECT
public:
    ClueFrame(int kind, const QString &text, QWidget *parent = nullptr);
    ~ClueFrame() override;

    void setText(const QString &text);
    int kind() const { return kind_; }

signals:
    void closeframe();

public slots:
    void on_pushButton_clicked();

private:
    Ui::ClueFrame *ui;
    int kind_;
};
