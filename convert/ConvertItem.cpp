/*
 * One row of the conversion list: it shows a media file, takes changes to its output name and
 * format, runs the conversion and shows how it ended. An integer state drives the display: 0
 * ready, 1 running, 2 done, 3 failed. Setters store into settings and put the row back to 0, or
 * during a run just note that something changed. startJob turns settings into a JobRun request,
 * and the run's signals come back through showProgress and finishRun. Widgets a ready row can do
 * without are built on first need, so their pointers stay null until then. setMedia has to come
 * before a run, as it supplies the input path and the default settings.
 */
#include "ConvertItem.h"

#include "AmrEncoder.h"
#include "FormatSelectFrame.h"
#include "JobRun.h"
#include "OutsideLinks.h"
#include "RowList.h"
#include "RowStyle.h"
#include "TimeText.h"
#include "UserInfoManager.h"
#include "ui_ConvertItem.h"

#include <QBoxLayout>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>

namespace {

const int kPollMs = 20;

void showElided(QLabel *label, const QString &text, int width)
{
    // The style sheet sets the label's font when the label is polished; measuring earlier would
    // use the default font and cut at the wrong place.
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    if (metrics.horizontalAdvance(text) >= width)
        label->setText(metrics.elidedText(text, Qt::ElideMiddle, width));
    else
        label->setText(text);
}

// Every row's looks in one sheet, shared by the rows of a list. The hover and
// selected looks select on the row's "look" property and win by specificity.
const char *const kSheet = R"(
ConvertItem #widget { background-color: #2B3245; }
ConvertItem #widget_2 { background-color: #373E52; border-radius: 4px; }
ConvertItem #widget_2:hover { background-color: #FF989FB3; }
ConvertItem #labelInput { color: #FFCFD0E5; font-size: 16px; font-family: "微软雅黑"; }
ConvertItem #editButton { border: none; border-image: url(:/Res/conver/btn_xiu_01.png); }
ConvertItem #editButton:hover { border-image: url(:/Res/conver/btn_xiu_02.png); }
ConvertItem #editButton:pressed { border-image: url(:/Res/conver/btn_xiu_03.png); }
ConvertItem #editButton:disabled { border-image: url(:/Res/conver/btn_xiu_01.png); }
ConvertItem #stackedWidget_2, ConvertItem #page_4, ConvertItem #page_5 { background: transparent; }
ConvertItem #labelOutput { color: #FFCFD0E5; font-size: 14px; font-family: "微软雅黑"; background: transparent; }
ConvertItem #lineEdit { background-color: #2B3245; border: 1px solid #396FFE; border-radius: 2px; color: #CFD0E5; font-size: 14px; font-family: "微软雅黑"; padding-left: 4px; }
ConvertItem #formatSelect { border: none; border-image: url(:/Res/conver/btn_set_01.png); }
ConvertItem #formatSelect:hover { border-image: url(:/Res/conver/btn_set_02.png); }
ConvertItem #formatSelect:pressed { border-image: url(:/Res/conver/btn_set_03.png); }
ConvertItem #formatSelect:disabled { border-image: url(:/Res/conver/btn_set_01.png); }
ConvertItem #closeButton { border: none; border-image: url(:/Res/conver/btn-remove-01.png); }
ConvertItem #closeButton:hover { border-image: url(:/Res/conver/btn-remove-02.png); }
ConvertItem #closeButton:pressed { border-image: url(:/Res/conver/btn-remove-03.png); }
ConvertItem #helpLabel { color: white; font-size: 12px; font-family: "微软雅黑"; background: transparent; }
ConvertItem #helpButton { border: none; background: transparent; color: rgb(57, 111, 254); font-size: 12px; font-family: "微软雅黑"; text-decoration: underline; padding: 0px; }
ConvertItem #widget_7 { background-color: #3E4559; border-radius: 2px; }
ConvertItem #inputDuration, ConvertItem #inputSize, ConvertItem #inputFormat,
ConvertItem #inputQuality, ConvertItem #label, ConvertItem #outputDuration,
ConvertItem #outputSize, ConvertItem #outputFormat,
ConvertItem #outputQuality { color: #FF8188A1; font-size: 12px; font-family: "微软雅黑"; background: transparent; }
ConvertItem #stackedWidget { background: transparent; }
ConvertItem #converButton, ConvertItem #reconverButton { background-color: #FF396FFE; color: white; border: none; border-radius: 2px; font-size: 14px; font-family: "微软雅黑"; }
ConvertItem #converButton:hover, ConvertItem #reconverButton:hover { background-color: #FF5990FF; }
ConvertItem #converButton:pressed, ConvertItem #reconverButton:pressed { background-color: #FF2355EB; }
ConvertItem #cancelButton { background-color: white; color: #396FFE; border: 1px solid #396FFE; border-radius: 2px; font-size: 14px; font-family: "微软雅黑"; }
ConvertItem #cancelButton:hover { background-color: #FFCFD0E5; }
ConvertItem #cancelButton:pressed { background-color: #FFC6D4FA; }
ConvertItem #openButton { background-color: #FF339441; color: white; border: none; border-radius: 2px; font-size: 14px; font-family: "微软雅黑"; }
ConvertItem #openButton:hover { background-color: #FF38A649; }
ConvertItem #openButton:pressed { background-color: #FF297334; }
ConvertItem #progressBar { background-color: #E9E9E9; border: none; border-radius: 2px; }
ConvertItem #progressBar::chunk { background-color: #396FFE; border-radius: 2px; }
ConvertItem #labelProgress { color: #FF838EAB; font-size: 12px; font-family: "微软雅黑"; background: transparent; }

ConvertItem[look="hover"] #widget_2 { background-color: #FF989FB3; }
ConvertItem[look="selected"] #widget_2 { background-color: #989FB3; }
ConvertItem[look="selected"] #stackedWidget { background: #989FB3; }
ConvertItem[look="hover"] #labelInput, ConvertItem[look="selected"] #labelInput,
ConvertItem[look="hover"] #labelOutput, ConvertItem[look="selected"] #labelOutput { color: #FF24283E; }
ConvertItem[look="hover"] #widget_7 { background-color: #FFA8AEBF; }
ConvertItem[look="selected"] #widget_7 { background-color: #A8AEBF; }
ConvertItem[look="hover"] #inputDuration, ConvertItem[look="hover"] #inputSize,
ConvertItem[look="hover"] #inputFormat, ConvertItem[look="hover"] #inputQuality,
ConvertItem[look="hover"] #outputDuration, ConvertItem[look="hover"] #outputSize,
ConvertItem[look="hover"] #outputFormat, ConvertItem[look="hover"] #outputQuality,
ConvertItem[look="selected"] #inputDuration, ConvertItem[look="selected"] #inputSize,
ConvertItem[look="selected"] #inputFormat, ConvertItem[look="selected"] #inputQuality,
ConvertItem[look="selected"] #outputDuration, ConvertItem[look="selected"] #outputSize,
ConvertItem[look="selected"] #outputFormat, ConvertItem[look="selected"] #outputQuality { color: #FF373E52; }
ConvertItem[look="hover"] #labelProgress, ConvertItem[look="selected"] #labelProgress { color: #FF373E52; }
ConvertItem[look="hover"] #editButton, ConvertItem[look="selected"] #editButton,
ConvertItem[look="hover"] #editButton:disabled, ConvertItem[look="selected"] #editButton:disabled { border-image: url(:/Res/conver/btn_xius_01.png); }
ConvertItem[look="hover"] #editButton:hover, ConvertItem[look="selected"] #editButton:hover { border-image: url(:/Res/conver/btn_xius_02.png); }
ConvertItem[look="hover"] #editButton:pressed, ConvertItem[look="selected"] #editButton:pressed { border-image: url(:/Res/conver/btn_xius_03.png); }
ConvertItem[look="hover"] #formatSelect, ConvertItem[look="selected"] #formatSelect,
ConvertItem[look="hover"] #formatSelect:disabled, ConvertItem[look="selected"] #formatSelect:disabled { border-image: url(:/Res/conver/btn_sets_01.png); }
ConvertItem[look="hover"] #formatSelect:hover, ConvertItem[look="selected"] #formatSelect:hover { border-image: url(:/Res/conver/btn_sets_02.png); }
ConvertItem[look="hover"] #formatSelect:pressed, ConvertItem[look="selected"] #formatSelect:pressed { border-image: url(:/Res/conver/btn_sets_03.png); }
)";

} // namespace

ConvertItem::ConvertItem(QWidget *parent)
    : QWidget(parent), ui(new Ui::ConvertItem), run(new JobRun(this))
{
    rowstyle::share(this, "ConvertItem", QString::fromUtf8(kSheet));
    auto *form = new QWidget;
    ui->setupUi(form);
    // The names were elided against the form's fonts, which it has only in the row.
    late = new LateForm(this, form, [this] {
        // profile and settings are read when this runs, not when the row is built, so names set in
        // between are the ones shown.
        showElided(ui->labelInput, convert::outputNameFor(profile.fileName),
                   ui->labelInput->width() - 20);
        showElided(ui->labelOutput, settings.outputName, ui->labelOutput->width());
    });
    connect(run, &JobRun::progressed, this, &ConvertItem::showProgress);
    connect(run, &JobRun::finished, this, &ConvertItem::finishRun);
    setState(0);
}

ConvertItem::~ConvertItem()
{
    // Dropping the task joins the encoder thread, so nothing is still writing to the run's file
    // when the run is cancelled, and no result can arrive once the form is deleted.
    encode.reset();
    run->cancel();
    delete ui;
}

// Fills both halves of the row from the new file and puts the settings back to their defaults, so
// choices made for an earlier file do not carry over.
void ConvertItem::setMedia(const MediaProfile &media)
{
    profile = media;
    const QString name = convert::outputNameFor(profile.fileName);
    // A form not yet in the list elides when it joins the row.
    if (late && late->isShown())
        showElided(ui->labelInput, name, ui->labelInput->width() - 20);

    const QString duration =
        QStringLiteral("时长：") + timetext::text(profile.durationMs, timetext::Style::ColonMillis);
    const QString size = QStringLiteral("大小：") + profile.sizeText;
    const QString quality = QStringLiteral("质量：") + profile.bitrate;
    ui->inputDuration->setText(duration);
    ui->inputFormat->setText(QStringLiteral("格式：") + profile.format.toLower());
    ui->inputSize->setText(size);
    ui->inputQuality->setText(quality);
    // The output half starts as a copy of the input's values. Format and bit rate changes later
    // replace its format and quality texts; duration and size stay those of the input.
    ui->outputDuration->setText(duration);
    ui->outputSize->setText(size);
    ui->outputQuality->setText(quality);

    // With the format cleared, the next SetOutputFormat counts as a change even when it names the
    // format used before, and so fills in the format label.
    settings.oformat.clear();
    settings.mp3Mode = QStringLiteral("vbr");
    settings.codec = profile.pcmCodec;
    settings.bitrate = QStringLiteral("128k");
    settings.channels.clear();
    settings.outputName = name;
    settings.outputPath.clear();
    showOutputName();

    ui->stackedWidget->setCurrentIndex(0);
    if (progressBar) {
        progressBar->setRange(0, 100);
        progressBar->setValue(0);
    }
}

bool ConvertItem::inputExists() const
{
    // Asks the disk on each call, so a file deleted after it was added to the list is noticed when
    // its conversion is started.
    return QFileInfo::exists(profile.filePath);
}

// The state number is also the page index in the action stack, so the states and the page order in
// makeActionPages must be changed together.
void ConvertItem::setState(int s)
{
    state_ = s;
    switch (s) {
    case 0:
        ui->stackedWidget->setCurrentIndex(0);
        // setProgress would create the bar, so a row that has not run yet skips this and stays
        // without one.
        if (progressBar) {
            setProgress(0);
            progressBar->hide();
            labelProgress->hide();
        }
        if (helpLabel) {
            helpLabel->hide();
            helpButton->hide();
        }
        singleRun = false;
        break;
    case 1:
        makeActionPages();
        // QStackedWidget ignores an index it has no page for, hence makeActionPages comes first.
        ui->stackedWidget->setCurrentIndex(1);
        makeProgress();
        progressBar->show();
        labelProgress->show();
        break;
    // States 2 and 3 do not touch the progress line, so the bar of the finished run remains
    // visible until the row returns to 0.
    case 2:
        makeActionPages();
        ui->stackedWidget->setCurrentIndex(2);
        break;
    case 3:
        makeActionPages();
        ui->stackedWidget->setCurrentIndex(3);
        makeHelp();
        helpLabel->show();
        helpButton->show();
        break;
    default:
        break;
    }
}

// A change while converting is kept for the next run; the running job, the
// state and the display stay as they are until the run ends.
void ConvertItem::settingChanged()
{
    if (state_ == 1) {
        changedWhileRunning = true;
        return;
    }
    // A done or failed row becomes ready again: its open or retry button gives way to the convert
    // button, since the result no longer matches the settings.
    setState(0);
}

void ConvertItem::setMp3Mode(const QString &mode)
{
    // Setting the same value again must not count as a change, or a finished row would lose its
    // open button. The codec, channel and format setters have the same check.
    if (mode == settings.mp3Mode)
        return;
    settings.mp3Mode = mode;
    settingChanged();
}

void ConvertItem::setCodec(const QString &codec)
{
    if (codec == settings.codec)
        return;
    settings.codec = codec;
    settingChanged();
}

void ConvertItem::setChannels(const QString &channels)
{
    if (channels == settings.channels)
        return;
    settings.channels = channels;
    settingChanged();
}

void ConvertItem::setBitrate(const QString &bitrate)
{
    if (bitrate != settings.bitrate) {
        settings.bitrate = bitrate;
        settingChanged();
    }
    // Refreshed even for an unchanged bit rate, because setMedia leaves the input's quality in
    // this label while the setting is already "128k". During a run the label is left alone, and
    // showSettings catches up afterwards.
    if (state_ != 1)
        ui->outputQuality->setText(
            convert::qualityText(settings.oformat, settings.bitrate, profile.bitrate));
}

void ConvertItem::SetOutputFormat(QString format)
{
    if (format == settings.oformat)
        return;
    // The new format is stored and announced at once, but the labels keep describing the running
    // job until stopJob or finishRun calls showSettings.
    if (state_ == 1) {
        settings.oformat = format;
        changedWhileRunning = true;
        emit update_oformat();
        return;
    }
    ui->outputQuality->setText(convert::qualityText(format, settings.bitrate, profile.bitrate));
    settings.oformat = format;
    ui->outputFormat->setText(QStringLiteral("格式：") + format.toLower());
    setState(0);
    emit update_oformat();
}

// Brings the output quality and format labels level with settings after changes that were held
// back during a run.
void ConvertItem::showSettings()
{
    ui->outputQuality->setText(
        convert::qualityText(settings.oformat, settings.bitrate, profile.bitrate));
    ui->outputFormat->setText(QStringLiteral("格式：") + settings.oformat.toLower());
}

void ConvertItem::showOutputName()
{
    // Before the form is shown its width and fonts are not final. Nothing is lost by returning
    // here, as the callback given to LateForm sets the name later.
    if (late && late->isShown())
        showElided(ui->labelOutput, settings.outputName, ui->labelOutput->width());
}

// Puts together a complete ffmpeg command line without running it. It does have a side effect: a
// free path it finds is recorded in settings.outputPath. startJob does not come through here but
// lets JobRun choose the path.
QStringList ConvertItem::ffmpegArguments()
{
    const QString extension = convert::extensionFor(settings.oformat);
    const QString path =
        outputnames::freeOutputPath(gUserInfo->outputFolder, settings.outputName, extension);
    if (!path.isEmpty())
        settings.outputPath = path;
    return jobrun::withOutputFormat(convert::buildArguments(profile.filePath, settings, path),
                                    jobrun::muxerFor(extension));
}

QString ConvertItem::writingPath() const
{
    // Taken from the run and not from settings.outputPath, which can still name the result of an
    // earlier run.
    return run->writePath();
}

// Describes the run to JobRun as a folder, a file stem, an extension and callbacks, because the
// path to write is known only after JobRun has picked it. If a run is already going, the call just
// shows the running state.
void ConvertItem::startJob()
{
    if (!run->isRunning()) {
        changedWhileRunning = false;
        // A task left from the previous AMR run is joined and dropped before workPcm gets a new
        // value.
        encode.reset();
        JobRun::Request request;
        request.folder = gUserInfo->outputFolder;
        request.stem = settings.outputName;
        request.extension = convert::extensionFor(settings.oformat);
        request.durationMs = profile.durationMs;
        request.pollMs = kPollMs;
        // Where ffmpeg has no AMR encoder it only decodes, into a work file, and
        // the row encodes the samples when that step has ended.
        if (settings.oformat.toUpper() == QLatin1String("AMR") &&
            !amr::ffmpegHasEncoder(gUserInfo->ffmpegPath)) {
            // The offered write path is ignored on purpose: ffmpeg's output here is the work file,
            // and the real target is written by the next step. The name is kept in a member
            // because that step and showProgress both need it.
            request.arguments = [this](const QString &) {
                workPcm = run->newWorkFile(QStringLiteral(".pcm"));
                return amr::decodeArguments(profile.filePath, workPcm);
            };
            // The row is the task's context, so done is called on the row's thread, and resetting
            // encode is enough to keep it from being called.
            request.after = [this](const QString &writePath, std::function<void(bool)> done) {
                encode = std::make_unique<amr::EncodeTask>(
                    workPcm, writePath, amr::modeFor(settings.bitrate), this, std::move(done));
            };
        } else {
            // An empty workPcm marks a one-step run. Left over from an earlier AMR run, it would
            // hold the display at 99 % until the end.
            workPcm.clear();
            request.arguments = [this](const QString &writePath) {
                const QStringList args =
                    convert::buildArguments(profile.filePath, settings, writePath);
                qDebug().noquote() << "task arg:" << args.join(QLatin1Char(' '));
                return args;
            };
        }
        run->start(request);
        // Without a free name the run fails; the path of the previous run stays
        // for the open button.
        if (!run->outputPath().isEmpty())
            settings.outputPath = run->outputPath();
    }
    setState(1);
}

void ConvertItem::stopJob()
{
    // The encoder is joined before the run is cancelled, so it no longer writes to the run's file
    // at that moment. On a row that is not encoding, the reset does nothing.
    encode.reset();
    run->cancel();
    setState(0);
    if (changedWhileRunning) {
        changedWhileRunning = false;
        showSettings();
    }
}

void ConvertItem::showProgress(float p)
{
    // Early progress lines can carry a negative or unset time: keep the display.
    if (p < 0.0f || p > 1.0f)
        return;
    // 100 only once the AMR samples are encoded too.
    const int percent = std::min(int(100.0f * p), workPcm.isEmpty() ? 100 : 99);
    // The cast cuts off the fraction, so 0.457 shows as 45 %. When ffmpeg reports 1.0 in a
    // two-step run the row shows 99 %, and finishRun sets the 100.
    setProgress(percent);
}

void ConvertItem::finishRun(bool ok)
{
    // The state is set before succ is emitted, so a slot that looks at the row finds it done or
    // failed and no longer running.
    setState(ok ? 2 : 3);
    if (ok)
        settings.outputPath = run->outputPath();
    // Done shows 100 % too: the last poll may have come before the end mark.
    setProgress(100);
    // Taken and cleared before the signal, because a slot of succ may start the row again or
    // delete it; the QPointer covers the deletion.
    const bool changed = changedWhileRunning;
    changedWhileRunning = false;
    QPointer<ConvertItem> self(this);
    emit succ(ok);
    // A setting changed during the run makes the row ready for a run with it.
    if (self && changed && state_ == (ok ? 2 : 3)) {
        // Example: the bit rate is changed during a run that succeeds. The row goes to 2, emits
        // succ(true), then shows the new quality and returns to 0. If a slot has already restarted
        // the row, the state is 1 and the new run is left alone.
        showSettings();
        setState(0);
    }
}

void ConvertItem::on_converButton_clicked()
{
    if (inputExists()) {
        // Marks a run started from the row's own button. The mark outlives the run and is cleared
        // by the return to state 0 or by closing the row.
        singleRun = true;
        startJob();
        return;
    }
    // A missing input is reported by name first; then the row takes the same way out as its remove
    // button and emits remove().
    emit show_notexist(profile.fileName);
    on_closeButton_clicked();
}

void ConvertItem::on_cancelButton_clicked()
{
    QPointer<ConvertItem> self(this);
    // The run is stopped first, so slots of cancel() and succ(false) find the row ready. A slot of
    // cancel() may delete the row, hence the check before the second signal.
    stopJob();
    emit cancel();
    if (self)
        emit succ(false);
}

void ConvertItem::on_openButton_clicked()
{
    qDebug() << "open" << settings.outputPath;
    UserInfoManager::revealFile(QDir::toNativeSeparators(settings.outputPath));
}

void ConvertItem::on_reconverButton_clicked()
{
    // State 1 neither hides the help line nor resets the bar. Without these steps the failed run's
    // message would stay, and its 100 % would stand until the first progress report.
    if (helpLabel) {
        helpLabel->hide();
        helpButton->hide();
    }
    setProgress(0);
    on_converButton_clicked();
}

void ConvertItem::on_closeButton_clicked()
{
    singleRun = false;
    QPointer<ConvertItem> self(this);
    // Unlike cancelling, closing reports the failure while the state is still 1 and stops the run
    // afterwards. A slot may delete the row here, so self is checked before stopJob. A row that is
    // not running emits remove() alone.
    if (state_ == 1)
        emit succ(false);
    if (!self)
        return;
    stopJob();
    emit remove();
}

void ConvertItem::on_editButton_clicked()
{
    // Renaming is limited to the ready state, because a run takes the name when it starts and a
    // finished row shows the name it was saved under.
    if (state_ != 0)
        return;
    makeRenameEdit();
    ui->stackedWidget_2->setCurrentIndex(1);
    // Filled from settings and not from the label, whose text may be shortened with an ellipsis.
    lineEdit->setText(settings.outputName);
    lineEdit->selectAll();
}

void ConvertItem::on_lineEdit_returnPressed()
{
    // Giving up the focus is what commits the name, in eventFilter. Return and a click elsewhere
    // thus share one path.
    lineEdit->clearFocus();
}

void ConvertItem::on_helpButton_clicked()
{
    outside::open(outside::Page::Service);
}

void ConvertItem::on_formatSelect_clicked()
{
    if (state_ == 1)
        return;
    // The frame deletes itself when closed and, as a child of the row, also goes with the row. The
    // choice comes back through SetOutputFormat.
    auto *frame = new FormatSelectFrame(this);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    connect(frame, &FormatSelectFrame::format_change, this, &ConvertItem::SetOutputFormat);
    // The frame opens just below the button and 34 pixels to the left: a button at (500, 300) that
    // is 24 high puts it at (466, 324).
    const QPoint corner = ui->formatSelect->mapToGlobal(QPoint(0, 0));
    frame->move(corner.x() - 34, corner.y() + ui->formatSelect->height());
    frame->showNormal();
    frame->setFocus(Qt::OtherFocusReason);
    frame->activateWindow();
}

bool ConvertItem::eventFilter(QObject *watched, QEvent *event)
{
    // Ends a rename. The label page comes back whatever was typed; a name that is not acceptable
    // is dropped and the old one stays. The event is passed on, so the line edit still does its
    // own focus handling.
    if (lineEdit && watched == lineEdit && event->type() == QEvent::FocusOut) {
        ui->stackedWidget_2->setCurrentWidget(ui->page_4);
        const QString name = lineEdit->text();
        if (convert::acceptableOutputName(name)) {
            settings.outputName = name;
            qDebug() << "output name" << name;
            showOutputName();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConvertItem::setSelected(bool on)
{
    selected = on;
    // A row that loses the selection under the pointer stays hovered.
    applyLook(on ? Look::Selected : underMouse() ? Look::Hover : Look::Normal);
}

void ConvertItem::enterEvent(QEvent *event)
{
    // Selection outranks hover: while the row is selected, the pointer entering or leaving does
    // not change its look.
    if (!selected)
        applyLook(Look::Hover);
    QWidget::enterEvent(event);
}

void ConvertItem::leaveEvent(QEvent *event)
{
    if (!selected)
        applyLook(Look::Normal);
    QWidget::leaveEvent(event);
}

void ConvertItem::applyLook(Look look)
{
    const bool normal = look == Look::Normal;
    // These words must match the look selectors in kSheet. "normal" matches none of them, so the
    // base rules apply.
    rowstyle::setLook(this, look == Look::Selected ? "selected" : normal ? "normal" : "hover");
    // The remove button is made at the first hover or selection, which spares rows the pointer has
    // not reached, and is hidden again in the normal look.
    if (!normal)
        makeCloseButton();
    if (closeButton)
        closeButton->setVisible(!normal);
    ui->label->setPixmap(rowstyle::picture(normal ? QStringLiteral(":/Res/conver/ico_biao.png")
                                                  : QStringLiteral(":/Res/conver/ico_biaos.png")));
}

// ---------------------------------------------------------------- made when needed

namespace {

QPushButton *button(QWidget *parent, const char *name, QSize size, const QString &text = QString())
{
    auto *b = new QPushButton(parent);
    // The object name is what the rules in kSheet select on; a button with another name would lose
    // its picture or colours.
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(size);
    b->setMaximumSize(size);
    b->setCursor(Qt::PointingHandCursor);
    // Without focus on click, pressing a row button does not take the focus from the rename field
    // and so does not commit a half-typed name.
    b->setFocusPolicy(Qt::NoFocus);
    b->setText(text);
    return b;
}

QHBoxLayout *bareRow(QWidget *parent)
{
    // Giving the parent here installs the layout on it, so the parent must not have one yet. The
    // margins are zeroed because the style's defaults would take room from the fixed-size buttons.
    auto *layout = new QHBoxLayout(parent);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

void ConvertItem::makeCloseButton()
{
    if (closeButton)
        return;
    closeButton = button(ui->widget_12, "closeButton", QSize(18, 18));
    ui->widget_12->layout()->addWidget(closeButton);
    connect(closeButton, &QPushButton::clicked, this, &ConvertItem::on_closeButton_clicked);
}

void ConvertItem::makeHelp()
{
    if (helpLabel)
        return;
    // Below the remove button, in the rest of the name line's last column.
    auto *box = new QWidget(ui->widget_8);
    box->setObjectName(QStringLiteral("widget_13"));
    QHBoxLayout *line = bareRow(box);
    line->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    helpLabel = new QLabel(QStringLiteral("处理失败,请"), box);
    helpLabel->setObjectName(QStringLiteral("helpLabel"));
    helpLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    helpButton = new QPushButton(QStringLiteral("联系客服"), box);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    helpButton->setCursor(Qt::PointingHandCursor);
    helpButton->setFocusPolicy(Qt::NoFocus);
    helpButton->setFlat(true);
    // Hidden one by one, so that box->show() below does not reveal them; setState(3) does that.
    helpLabel->hide();
    helpButton->hide();
    line->addWidget(helpLabel);
    line->addWidget(helpButton);
    // The help line takes the room the column kept below the remove button.
    ui->verticalLayout_8->removeItem(ui->helpRoom);
    // removeItem hands the spacer back without freeing it, so it is deleted here, and the pointer
    // is cleared as nothing may use it again.
    delete ui->helpRoom;
    ui->helpRoom = nullptr;
    ui->verticalLayout_8->addWidget(box);
    // A child added to a parent that is already visible stays hidden until it is shown.
    box->show();
    connect(helpButton, &QPushButton::clicked, this, &ConvertItem::on_helpButton_clicked);
}

// Pages 1 to 3 of the action stack, together: cancel, open and retry.
void ConvertItem::makeActionPages()
{
    // The form brings one page, so more than one means that these were added before.
    if (ui->stackedWidget->count() > 1)
        return;
    struct Page
    {
        const char *page, *button, *text;
        void (ConvertItem::*slot)();
    };
    // The order sets the indexes setState uses: cancel becomes 1, open 2, retry 3. The numbers in
    // the object names do not follow them.
    const Page pages[] = {
        {"page_3", "cancelButton", "取消", &ConvertItem::on_cancelButton_clicked},
        {"page_2", "openButton", "打开", &ConvertItem::on_openButton_clicked},
        {"page_6", "reconverButton", "重试", &ConvertItem::on_reconverButton_clicked},
    };
    for (const Page &p : pages) {
        auto *page = new QWidget(ui->stackedWidget);
        page->setObjectName(QLatin1String(p.page));
        QPushButton *b = button(page, p.button, QSize(102, 34), QString::fromUtf8(p.text));
        bareRow(page)->addWidget(b);
        ui->stackedWidget->addWidget(page);
        connect(b, &QPushButton::clicked, this, p.slot);
    }
}

void ConvertItem::makeProgress()
{
    if (progressBar)
        return;
    progressBar = new QProgressBar(ui->widget_2);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setMinimumSize(195, 3);
    progressBar->setMaximumSize(QWIDGETSIZE_MAX, 3);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    labelProgress = new QLabel(QStringLiteral("0%"), ui->widget_2);
    labelProgress->setObjectName(QStringLiteral("labelProgress"));
    // Created hidden, because setProgress may also come here; setState(1) is what shows the line.
    progressBar->hide();
    labelProgress->hide();
    ui->horizontalLayout_5->insertWidget(0, progressBar);
    ui->horizontalLayout_5->insertWidget(1, labelProgress);
}

void ConvertItem::makeRenameEdit()
{
    if (lineEdit)
        return;
    auto *page = new QWidget(ui->stackedWidget_2);
    page->setObjectName(QStringLiteral("page_5"));
    lineEdit = new QLineEdit(page);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setMinimumSize(222, 26);
    lineEdit->setMaximumSize(222, 26);
    lineEdit->setPlaceholderText(QStringLiteral("请输入文件名"));
    bareRow(page)->addWidget(lineEdit);
    // Appended after page_4, the page becomes index 1, which on_editButton_clicked selects.
    ui->stackedWidget_2->addWidget(page);
    // Without this filter the row would not see the field lose focus, and a typed name would not
    // be taken over.
    lineEdit->installEventFilter(this);
    connect(lineEdit, &QLineEdit::returnPressed, this, &ConvertItem::on_lineEdit_returnPressed);
}

// Before the first run there is no progress line to show it on.
void ConvertItem::setProgress(int percent)
{
    // Lets finishRun and the retry button set a value without checking whether the line exists
    // yet.
    makeProgress();
    progressBar->setValue(percent);
    labelProgress->setText(QString::number(percent) + QLatin1Char('%'));
}
