#pragma once

#include <QFrame>

namespace Ui {
class CoverFrame;
}

// Lies over the merge page while a merge runs: a spinner and the progress, then
// the result with ok and open. The page drives it and reacts to its signals.
class CoverFrame : public QFrame
{
    Q_OBJECT
public:
    explicit CoverFrame(QWidget *parent = nullptr);
    ~CoverFrame() override;

    // Values outside 0..100 are ignored; the bar keeps its last value.
    void setProgress(int value);
    void reset();
    void showDone(const QString &text);

    // The spinner picture shown last (0..19), for tests and screenshots.
    int spinnerFrame() const { return shownFrame; }

signals:
    void cancel();
    void ok();
    void open();

private slots:
    void on_cancelButton_clicked();
    void on_okButton_clicked();
    void on_openButton_clicked();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    Ui::CoverFrame *ui;
    int spinnerTimer = 0;
    int counter = 0;
    int shownFrame = -1;
};
