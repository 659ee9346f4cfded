#pragma once

#include "BatchQueue.h"
#include "MediaProfile.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class JobRun;
class QPushButton;

namespace Ui {
class AtempoItem;
}

// One row of the speed or volume page: a file, seven values and one ffmpeg job
// that writes the file again as MP3 at the chosen speed or volume.
class AtempoItem : public QWidget, public BatchRow
{
    Q_OBJECT
public:
    explicit AtempoItem(QWidget *parent = nullptr);
    ~AtempoItem() override;

    void setMedia(const MediaProfile &media);
    void setTimeRange(int startMs, int endMs);

    int state() const { return m_state; }
    // The page's batch takes ticked idle rows.
    bool canStart() const override { return m_state == 0 && m_checked; }
    bool isRunning() const override { return m_state == 1; }
    bool isChecked() const { return m_checked; }
    void setChecked(bool on);
    void setSelected(bool on);
    void startJob() override;

    // Command line of a job run into `outputPath`.
    QStringList ffmpegArguments(const QString &outputPath) const;
    const QString &valueText() const { return m_value; }
    const QString &outputPath() const { return m_outputPath; }
    bool hasJob() const;
    // What ffmpeg writes while the row runs; empty otherwise.
    QString writingPath() const;

    // Set by the page once, right after creating the row.
    bool volumeMode = false;

    // The delete button is made the first time the row lights up.
    void on_deleteButton_clicked();

public slots:
    void batchDeal(float value);

signals:
    void succ();
    void fail();
    void remove();
    void itemStateChange(bool checked);

private slots:
    void on_radioButton1_clicked(bool checked);
    void on_radioButton2_clicked(bool checked);
    void on_radioButton3_clicked(bool checked);
    void on_radioButton4_clicked(bool checked);
    void on_radioButton5_clicked(bool checked);
    void on_radioButton6_clicked(bool checked);
    void on_radioButton7_clicked(bool checked);
    void on_checkBox_clicked();
    void on_btnAtempo_clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void chooseRadio(int radio);
    void setState(int state);
    void applyColours(bool highlighted);
    void showPosition();
    void endJob(bool ok);

    bool m_selected = false;
    MediaProfile m_media;
    int m_state = 0;
    JobRun *m_run;
    int m_startMs = 0;
    int m_endMs = 0;
    QString m_outputPath;
    QString m_value = QStringLiteral("1.00");
    bool m_ownButton = false;
    bool m_checked = true;
    Ui::AtempoItem *ui;
    QPushButton *deleteButton = nullptr;
};
