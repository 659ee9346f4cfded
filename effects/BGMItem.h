#pragma once

#include "EffectRow.h"
#include "MediaProfile.h"

class QLabel;
class QPushButton;

namespace Ui {
class BGMItem;
}

// One file of the background-music list: its music, loop switch and format, and
// its mix job, which runs on a job thread (0 idle, 1 running, 2 done, 3 failed).
class BGMItem : public EffectJobRow
{
    Q_OBJECT
public:
    explicit BGMItem(QWidget *parent = nullptr);
    ~BGMItem() override;

    // A number no other row of the process has had: music picks name their row by it.
    quint64 id() const { return id_; }

    void setInputProfile(const MediaProfile &profile);
    const MediaProfile &inputProfile() const { return input; }
    void setBgmProfile(const MediaProfile &profile);
    const MediaProfile &bgmProfile() const { return music; }
    void setLoop(bool on);
    bool loop() const;
    void setSelected(bool selected);

    void setState(int state) override;
    // The page's batch passes over rows without music.
    bool canStart() const override { return state_ == 0 && !hasNoBgm(); }
    bool hasNoBgm() const;
    QString formatText() const { return format_; }

    void startJob() override;

    // The failure line is made the first time a run fails.
    void on_helpButton_clicked();

signals:
    void remove();
    void select_bgm();
    void show_notexist(QString text);

public slots:
    void on_btnBGM_clicked();
    void on_selectBGM_clicked();
    void on_removeButton_clicked();
    void on_deleteButton_clicked();
    void on_comboFormat_currentIndexChanged(const QString &text);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyLook(bool highlighted);

    Ui::BGMItem *ui;
    QLabel *helpLabel = nullptr;
    QPushButton *helpButton = nullptr;
    const quint64 id_;
    bool selected = false;
    MediaProfile input;
    MediaProfile music;
    QString format_ = QStringLiteral("MP3");
};
