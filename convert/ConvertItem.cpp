#include "ConvertItem.h"

#include "AmrEncoder.h"
#include "FormatSelectFrame.h"
#include "JobRun.h"
#include "OutsideLinks.h"
#include "TimeText.h"
#include "UserInfoManager.h"
#include "ui_ConvertItem.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPointer>
#include <QStyle>

namespace {

const int kPollMs = 20;

void showElided(QLabel *label, const QString &text, int width)
{
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    if (metrics.horizontalAdvance(text) >= width)
        label->setText(metrics.elidedText(text, Qt::ElideMiddle, width));
    else
        label->setText(text);
}

QString imageButtonSheet(const QString &base)
{
    // Concatenated: with arg(), "%101" would read as the placeholder %10.
    const QString normal = base + QStringLiteral("01.png");
    return QStringLiteral("QPushButton { border: none; border-image: url(") + normal +
           QStringLiteral("); }\nQPushButton:hover { border-image: url(") + base +
           QStringLiteral("02.png); }\nQPushButton:pressed { border-image: url(") + base +
           QStringLiteral("03.png); }\nQPushButton:disabled { border-image: url(") + normal +
           QStringLiteral("); }");
}

QString nameSheet(const char *colour, int px)
{
    return QStringLiteral("color: %1; font-size: %2px; font-family: \"微软雅黑\";")
        .arg(QLatin1String(colour))
        .arg(px);
}

QString infoBoxSheet(const char *background, const char *text)
{
    return QStringLiteral("#widget_7 { background-color: %1; border-radius: 2px; }\n"
                          "QLabel { color: %2; font-size: 12px; font-family: \"微软雅黑\"; "
                          "background: transparent; }")
        .arg(QLatin1String(background), QLatin1String(text));
}

QString progressSheet(const char *colour)
{
    return QStringLiteral("color: %1; font-size: 12px; font-family: \"微软雅黑\"; "
                          "background: transparent;")
        .arg(QLatin1String(colour));
}

} // namespace

ConvertItem::ConvertItem(QWidget *parent)
    : QWidget(parent), ui(new Ui::ConvertItem), run(new JobRun(this))
{
    ui->setupUi(this);
    connect(run, &JobRun::progressed, this, &ConvertItem::showProgress);
    connect(run, &JobRun::finished, this, &ConvertItem::finishRun);
    setState(0);
    ui->lineEdit->installEventFilter(this);
    ui->closeButton->hide();
    ui->helpButton->hide();
    ui->helpLabel->hide();
}

ConvertItem::~ConvertItem()
{
    encode.reset();
    run->cancel();
    delete ui;
}

void ConvertItem::setMedia(const MediaProfile &media)
{
    profile = media;
    const QString name = convert::outputNameFor(profile.fileName);
    showElided(ui->labelInput, name, ui->labelInput->width() - 20);

    const QString duration =
        QStringLiteral("时长：") + timetext::text(profile.durationMs, timetext::Style::ColonMillis);
    const QString size = QStringLiteral("大小：") + profile.sizeText;
    const QString quality = QStringLiteral("质量：") + profile.bitrate;
    ui->inputDuration->setText(duration);
    ui->inputFormat->setText(QStringLiteral("格式：") + profile.format.toLower());
    ui->inputSize->setText(size);
    ui->inputQuality->setText(quality);
    ui->outputDuration->setText(duration);
    ui->outputSize->setText(size);
    ui->outputQuality->setText(quality);

    settings.oformat.clear();
    settings.mp3Mode = QStringLiteral("vbr");
    settings.codec = profile.pcmCodec;
    settings.bitrate = QStringLiteral("128k");
    settings.channels.clear();
    settings.outputName = name;
    settings.outputPath.clear();
    showOutputName();

    ui->stackedWidget->setCurrentIndex(0);
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
}

bool ConvertItem::inputExists() const
{
    return QFileInfo::exists(profile.filePath);
}

void ConvertItem::setState(int s)
{
    state_ = s;
    switch (s) {
    case 0:
        ui->stackedWidget->setCurrentIndex(0);
        ui->progressBar->setValue(0);
        ui->labelProgress->setText(QStringLiteral("0%"));
        ui->progressBar->hide();
        ui->labelProgress->hide();
        ui->helpLabel->hide();
        ui->helpButton->hide();
        singleRun = false;
        break;
    case 1:
        ui->stackedWidget->setCurrentIndex(1);
        ui->progressBar->show();
        ui->labelProgress->show();
        break;
    case 2:
        ui->stackedWidget->setCurrentIndex(2);
        break;
    case 3:
        ui->stackedWidget->setCurrentIndex(3);
        ui->helpLabel->show();
        ui->helpButton->show();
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
    setState(0);
}

void ConvertItem::setMp3Mode(const QString &mode)
{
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
    if (state_ != 1)
        ui->outputQuality->setText(
            convert::qualityText(settings.oformat, settings.bitrate, profile.bitrate));
}

void ConvertItem::SetOutputFormat(QString format)
{
    if (format == settings.oformat)
        return;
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

void ConvertItem::showSettings()
{
    ui->outputQuality->setText(
        convert::qualityText(settings.oformat, settings.bitrate, profile.bitrate));
    ui->outputFormat->setText(QStringLiteral("格式：") + settings.oformat.toLower());
}

void ConvertItem::showOutputName()
{
    showElided(ui->labelOutput, settings.outputName, ui->labelOutput->width());
}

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
    return run->writePath();
}

void ConvertItem::startJob()
{
    if (!run->isRunning()) {
        changedWhileRunning = false;
        encode.reset();
        JobRun::Spec spec;
        spec.folder = gUserInfo->outputFolder;
        spec.stem = settings.outputName;
        spec.extension = convert::extensionFor(settings.oformat);
        spec.durationMs = profile.durationMs;
        spec.pollMs = kPollMs;
        // Where ffmpeg has no AMR encoder it only decodes, into a work file, and
        // the row encodes the samples when that step has ended.
        if (settings.oformat.toUpper() == QLatin1String("AMR") &&
            !amr::ffmpegHasEncoder(gUserInfo->ffmpegPath)) {
            spec.arguments = [this](const QString &) {
                workPcm = run->newWorkFile(QStringLiteral(".pcm"));
                return amr::decodeArguments(profile.filePath, workPcm);
            };
            spec.after = [this](const QString &writePath, std::function<void(bool)> done) {
                encode = std::make_unique<amr::EncodeTask>(
                    workPcm, writePath, amr::modeFor(settings.bitrate), this, std::move(done));
            };
        } else {
            workPcm.clear();
            spec.arguments = [this](const QString &writePath) {
                const QStringList args =
                    convert::buildArguments(profile.filePath, settings, writePath);
                qDebug().noquote() << "task arg:" << args.join(QLatin1Char(' '));
                return args;
            };
        }
        run->start(spec);
        // Without a free name the run fails; the path of the previous run stays
        // for the open button.
        if (!run->outputPath().isEmpty())
            settings.outputPath = run->outputPath();
    }
    setState(1);
}

void ConvertItem::stopJob()
{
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
    ui->progressBar->setValue(percent);
    ui->labelProgress->setText(QString::number(percent) + QLatin1Char('%'));
}

void ConvertItem::finishRun(bool ok)
{
    setState(ok ? 2 : 3);
    if (ok)
        settings.outputPath = run->outputPath();
    // Done shows 100 % too: the last poll may have come before the end mark.
    ui->progressBar->setValue(100);
    ui->labelProgress->setText(QStringLiteral("100%"));
    const bool changed = changedWhileRunning;
    changedWhileRunning = false;
    QPointer<ConvertItem> self(this);
    emit succ(ok);
    // A setting changed during the run makes the row ready for a run with it.
    if (self && changed && state_ == (ok ? 2 : 3)) {
        showSettings();
        setState(0);
    }
}

void ConvertItem::on_converButton_clicked()
{
    if (inputExists()) {
        singleRun = true;
        startJob();
        return;
    }
    emit show_notexist(profile.fileName);
    on_closeButton_clicked();
}

void ConvertItem::on_cancelButton_clicked()
{
    QPointer<ConvertItem> self(this);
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
    ui->helpLabel->hide();
    ui->helpButton->hide();
    ui->progressBar->setValue(0);
    ui->labelProgress->setText(QStringLiteral("0%"));
    on_converButton_clicked();
}

void ConvertItem::on_closeButton_clicked()
{
    singleRun = false;
    QPointer<ConvertItem> self(this);
    if (state_ == 1)
        emit succ(false);
    if (!self)
        return;
    stopJob();
    emit remove();
}

void ConvertItem::on_editButton_clicked()
{
    if (state_ != 0)
        return;
    ui->stackedWidget_2->setCurrentWidget(ui->page_5);
    ui->lineEdit->setText(settings.outputName);
    ui->lineEdit->selectAll();
}

void ConvertItem::on_lineEdit_returnPressed()
{
    ui->lineEdit->clearFocus();
}

void ConvertItem::on_helpButton_clicked()
{
    outside::open(outside::Page::Service);
}

void ConvertItem::on_formatSelect_clicked()
{
    if (state_ == 1)
        return;
    auto *frame = new FormatSelectFrame(this);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    connect(frame, &FormatSelectFrame::format_change, this, &ConvertItem::SetOutputFormat);
    const QPoint corner = ui->formatSelect->mapToGlobal(QPoint(0, 0));
    frame->move(corner.x() - 34, corner.y() + ui->formatSelect->height());
    frame->showNormal();
    frame->setFocus(Qt::OtherFocusReason);
    frame->activateWindow();
}

bool ConvertItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lineEdit && event->type() == QEvent::FocusOut) {
        ui->stackedWidget_2->setCurrentWidget(ui->page_4);
        const QString name = ui->lineEdit->text();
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
    const QString conv = QStringLiteral(":/Res/conver/");

    // The hover background comes with the hover look's dark texts: the form's
    // :hover follows widget_2 alone, which the row's margin leaves unhovered.
    if (look == Look::Selected)
        ui->widget_2->setStyleSheet(
            QStringLiteral("#widget_2 { background-color: #989FB3; border-radius: 4px; }"));
    else if (look == Look::Hover)
        ui->widget_2->setStyleSheet(
            QStringLiteral("#widget_2 { background-color: #FF989FB3; border-radius: 4px; }"));
    else
        ui->widget_2->setStyleSheet(
            QStringLiteral("#widget_2 { background-color: #373E52; border-radius: 4px; }\n"
                           "#widget_2:hover { background-color: #FF989FB3; }"));
    ui->stackedWidget->setStyleSheet(
        look == Look::Selected ? QStringLiteral("#stackedWidget { background: #989FB3; }")
                               : QStringLiteral("#stackedWidget { background: transparent; }"));
    ui->closeButton->setVisible(!normal);

    const char *nameColour = normal ? "#FFCFD0E5" : "#FF24283E";
    ui->labelInput->setStyleSheet(nameSheet(nameColour, 16));
    ui->labelOutput->setStyleSheet(nameSheet(nameColour, 14));
    if (look == Look::Selected)
        ui->widget_7->setStyleSheet(infoBoxSheet("#A8AEBF", "#FF373E52"));
    else if (look == Look::Hover)
        ui->widget_7->setStyleSheet(infoBoxSheet("#FFA8AEBF", "#FF373E52"));
    else
        ui->widget_7->setStyleSheet(infoBoxSheet("#3E4559", "#FF8188A1"));
    ui->labelProgress->setStyleSheet(progressSheet(normal ? "#FF838EAB" : "#FF373E52"));
    ui->editButton->setStyleSheet(
        imageButtonSheet(conv + (normal ? QLatin1String("btn_xiu_") : QLatin1String("btn_xius_"))));
    ui->formatSelect->setStyleSheet(
        imageButtonSheet(conv + (normal ? QLatin1String("btn_set_") : QLatin1String("btn_sets_"))));
    ui->label->setPixmap(
        QPixmap(conv + (normal ? QLatin1String("ico_biao.png") : QLatin1String("ico_biaos.png"))));

    style()->unpolish(this);
    style()->polish(this);
    update();
}
