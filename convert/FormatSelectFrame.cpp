/*
 * Offers the output formats as a small frameless window: a click on a format's button sends its
 * name through format_change and closes the window. The button slots all go through choose(), and
 * their names follow the on_<object>_clicked pattern by which setupUi() connects them, so renaming
 * a button or slot breaks the link.
 */
#include "FormatSelectFrame.h"

#include "ui_FormatSelectFrame.h"

#include <QEvent>

FormatSelectFrame::FormatSelectFrame(QWidget *parent)
    : QFrame(parent), ui(new Ui::FormatSelectFrame)
{
    ui->setupUi(this);
    // A tool window rather than a pop-up: no mouse grab, it goes when it
    // loses activation.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

FormatSelectFrame::~FormatSelectFrame()
{
    // Frees only the struct of pointers; the widgets are children of the frame and go with it.
    delete ui;
}

bool FormatSelectFrame::event(QEvent *e)
{
    if (e->type() == QEvent::WindowDeactivate)
        close();
    return QFrame::event(e);
}

void FormatSelectFrame::choose(const QString &format)
{
    // Sent before closing, so a directly connected slot runs while the list is still open.
    emit format_change(format);
    close();
}

void FormatSelectFrame::on_mp3_clicked()
{
    choose(QStringLiteral("MP3"));
}

void FormatSelectFrame::on_wav_clicked()
{
    choose(QStringLiteral("WAV"));
}

void FormatSelectFrame::on_flac_clicked()
{
    choose(QStringLiteral("FLAC"));
}

void FormatSelectFrame::on_aac_clicked()
{
    choose(QStringLiteral("AAC"));
}

void FormatSelectFrame::on_ogg_clicked()
{
    choose(QStringLiteral("OGG"));
}

void FormatSelectFrame::on_m4a_clicked()
{
    choose(QStringLiteral("M4A"));
}

void FormatSelectFrame::on_wma_clicked()
{
    choose(QStringLiteral("WMA"));
}

void FormatSelectFrame::on_ac3_clicked()
{
    choose(QStringLiteral("AC3"));
}

void FormatSelectFrame::on_m4r_clicked()
{
    choose(QStringLiteral("M4R"));
}

void FormatSelectFrame::on_ape_clicked()
{
    choose(QStringLiteral("APE"));
}

void FormatSelectFrame::on_amr_clicked()
{
    choose(QStringLiteral("AMR"));
}
