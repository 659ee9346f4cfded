#pragma once

#include <QFrame>

namespace Ui {
class FormatSelectFrame;
}

// The output-format list that drops down under a conversion row's format
// button. It sends at most one format and closes on a choice or on losing
// activation.
class FormatSelectFrame : public QFrame
{
    Q_OBJECT
public:
    explicit FormatSelectFrame(QWidget *parent = nullptr);
    ~FormatSelectFrame() override;

signals:
    void format_change(QString format);

protected:
    bool event(QEvent *e) override;

private slots:
    void on_mp3_clicked();
    void on_wav_clicked();
    void on_flac_clicked();
    void on_aac_clicked();
    void on_ogg_clicked();
    void on_m4a_clicked();
    void on_wma_clicked();
    void on_ac3_clicked();
    void on_m4r_clicked();
    void on_ape_clicked();
    void on_amr_clicked();

private:
    void choose(const QString &format);

    Ui::FormatSelectFrame *ui;
};
