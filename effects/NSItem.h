#pragma once

#include "EffectRow.h"
#include "MediaProfile.h"

#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class NSItem;
}

// One file of the noise-suppression list: its level and format, and its job,
// which runs on a job thread (0 idle, 1 running, 2 done, 3 failed).
class NSItem : public EffectJobRow
{
    Q_OBJECT
public:
    explicit NSItem(QWidget *parent = nullptr);
    ~NSItem() override;

    void setMedia(const MediaProfile &media);
    const MediaProfile &media() const { return media_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected; }

    void setState(int state) override;
    int level() const { return level_; }
    QString formatText() const { return format_; }

    bool canStart() const override { return state_ == 0; }
    void startJob() override;

    // The failure line is made the first time a run fails.
    void on_helpButton_clicked();

signals:
    void remove();

public slots:
    void on_btnNS_clicked();
    void on_radioButton1_clicked();
    void on_radioButton2_clicked();
    void on_radioButton3_clicked();
    void on_radioButton4_clicked();
    void on_comboFormat_currentIndexChanged(const QString &text);
    void on_deleteButton_clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setLevel(int level);
    void applyLook(bool highlighted);

    Ui::NSItem *ui;
    QLabel *helpLabel = nullptr;
    QPushButton *helpButton = nullptr;
    bool selected = false;
    MediaProfile media_;
    int level_ = 3;
    QString format_ = QStringLiteral("MP3");
};
