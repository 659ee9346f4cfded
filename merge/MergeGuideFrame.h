#pragma once

#include <QFrame>

namespace Ui {
class MergeGuideFrame;
}

// First-use hint of the merge page: darkens the main window except one list
// row and says that rows can be dragged into order.
class MergeGuideFrame : public QFrame
{
    Q_OBJECT
public:
    explicit MergeGuideFrame(QWidget *parent = nullptr);
    ~MergeGuideFrame() override;

signals:
    void merge_guide_finished();

private slots:
    void on_pushButton_clicked();

private:
    Ui::MergeGuideFrame *ui;
};
