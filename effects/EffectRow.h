#pragma once

#include "BatchQueue.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>

class QLabel;
class QPushButton;

// What the noise-suppression and background-music rows share of their job, which
// runs on a job thread: the state (0 idle, 1 running, 2 done, 3 failed), the
// result, and the end, told to the page unless the row's own button started it.
class EffectJobRow : public QWidget, public BatchRow
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The state and its look.
    virtual void setState(int state) = 0;
    int state() const { return state_; }
    bool isRunning() const override { return state_ == 1; }
    QString outputPath() const { return outputPath_; }

signals:
    void succ();
    void fail();

public slots:
    void ns_start_impl();
    void ns_finished_impl(bool ok, const QString &outputPath);

protected:
    // Runs `job` (its result's path, empty when it failed) on a job thread; the
    // row is running from now on.
    void runJob(std::function<QString(const std::atomic_bool &stop)> job);

    int state_ = 0;
    QString outputPath_;
    bool ownButton = false;
};

// Looks and texts that the noise-suppression and background-music rows share.
namespace effectrow {

// The rules that the rows share (their container's plain and highlighted texts, the
// format box, the delete button, the failure line), for the rows of `kind`.
QString sharedSheet(const char *kind);

// The plain or the highlighted (selected, hovered) look of `row` (by its shared
// sheet) and its file icon.
void applyLook(QWidget *row, QLabel *icon, bool highlighted);

struct HelpLine
{
    QLabel *label;
    QPushButton *button;
};
// The failure line, "处理失败，请" and the link "联系客服", made hidden in front
// of the spacer of `box`'s row layout; `labelAtRight` sets the label against the link.
HelpLine makeHelpLine(QWidget *box, bool labelAtRight);

// `text` in the label, elided (`mode`) to `width` minus `margin` when it is at
// least `width` wide in 14 px "微软雅黑".
void showElided(QLabel *label, const QString &text, int mode, int width, int margin);

} // namespace effectrow
