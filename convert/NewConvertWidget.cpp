#include "NewConvertWidget.h"

#include "BatchQueue.h"
#include "ConvertItem.h"
#include "NotSupportDialog.h"
#include "OutputFolder.h"
#include "PageAdder.h"
#include "UserInfoManager.h"
#include "VideoPlayer.h"
#include "VolumeFrame.h"
#include "ui_NewConvertWidget.h"

#include <QDebug>
#include <QListView>
#include <QMovie>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>

namespace {

const int kPreviewTickMs = 500;
const int kRowHeight = 136;

const char *const kFormats[] = {"MP3", "WAV", "FLAC", "AAC", "OGG", "M4A",
                                "WMA", "AC3", "M4R",  "APE", "AMR"};

// The eleven dots of the MP3, AAC and OGG pages: object-name suffix and value.
struct Rate
{
    const char *name;
    const char *value;
};
const Rate kRates[] = {{"16", "16k"},   {"32", "32k"},   {"48", "64k"},   {"64", "96k"},
                       {"80", "112k"},  {"96", "128k"},  {"112", "160k"}, {"128", "192k"},
                       {"155", "224k"}, {"192", "256k"}, {"224", "320k"}};

// The sample formats of the WAV page.
struct Depth
{
    const char *name;
    const char *codec;
};
const Depth kDepths[] = {
    {"8", "pcm_u8"}, {"16", "pcm_s16le"}, {"24", "pcm_s24le"}, {"32", "pcm_s32le"}};

// The AMR dots: name suffix, value and the text a refresh shows (a click shows the
// value and "bit/s").
struct AmrRate
{
    const char *name;
    const char *value;
    const char *refreshText;
};
const AmrRate kAmrRates[] = {{"4_75", "4.75k", "4.75kbit/s"},   {"5_15", "5.15k", "5.15kbit/s"},
                             {"5_9", "5.90k", "5.90kbit/s"},    {"6_7", "6.70k", "6.7kbit/s"},
                             {"7_4", "7.40k", "7.40kbit/s"},    {"7_95", "7.95k", "7.95kbit/s"},
                             {"10_2", "10.20k", "10.20kbit/s"}, {"12_2", "12.20k", "12.2kbit/s"}};

// Settings page of an output format; -1 for a name that is none of them.
int settingsPage(const QString &format)
{
    if (format == QLatin1String("WAV"))
        return 0;
    if (format == QLatin1String("FLAC"))
        return 1;
    if (format == QLatin1String("MP3"))
        return 2;
    for (const char *f : {"AAC", "M4A", "WMA", "AC3", "M4R", "APE"})
        if (format == QLatin1String(f))
            return 3;
    if (format == QLatin1String("OGG"))
        return 4;
    if (format == QLatin1String("AMR"))
        return 5;
    return -1;
}

} // namespace

NewConvertWidget::NewConvertWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::NewConvertWidget), adder(new PageAdder(AddRules::Convert, this)),
      batch(new BatchQueue(this))
{
    ui->setupUi(this);
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->startGifButton->setGif(QStringLiteral(":/Res/footer/convert.gif"));
    ui->startGifButton->setAlwaysPlay(true);
    outputfolder::bindLabel(ui->outputPathLabel);

    ui->formatSelect->setView(new QListView(ui->formatSelect));
    for (const char *format : kFormats)
        ui->formatSelect->addItem(QIcon(), QString::fromLatin1(format),
                                  QString::fromLatin1(format));
    ui->formatSelect->view()->window()->setWindowFlags(Qt::Popup);
    // The form opens on the AMR page; show the one of the format the box shows.
    ui->stackedWidget->setCurrentIndex(settingsPage(ui->formatSelect->currentText()));

    ui->progressSlider->setRange(0, 100);
    ui->progressSlider->setLowerValue(0);
    ui->progressSlider->setUpperValue(0);
    ui->progressSlider->mode = 0;
    ui->progressSlider->update();
    ui->progressSlider->setFixedHeight(26);
    ui->progressSlider->setFixedWidth(163);

    playMovie = new QMovie(QStringLiteral(":/Res/clip/audio.gif"));
    connect(playMovie, &QMovie::frameChanged, this, &NewConvertWidget::IconChged);
    connect(playMovie, &QMovie::finished, this, &NewConvertWidget::IconFinish);

    idlePicture.load(QStringLiteral(":/Res/convert/pic_mo.png"));
    ui->convertPlayLabel->setPixmap(idlePicture);
    ui->convertPlayLabel->setScaledContents(true);

    connect(ui->progressSlider, &RangeSlider::currentValueChanged, this,
            &NewConvertWidget::on_progessRangeSlider_valueChange);
    connect(ui->progressSlider, &RangeSlider::rangesliderPress, this,
            &NewConvertWidget::on_progessRangeSlider_sliderPressed);
    connect(ui->progressSlider, &RangeSlider::rangesliderRelease, this,
            &NewConvertWidget::on_progessRangeSlider_sliderReleased);

    ui->widget_33->setEnabled(false);
    ui->stackedWidget_30->setCurrentIndex(1);

    adder->setSlashesOnly(true);
    // The adder reports on this thread, through a channel that dies with the page.
    adder->attach(this);
    connect(adder, &FileAdder::asyn_add_item, this, &NewConvertWidget::asyn_add_item);
    connect(adder, &FileAdder::asyn_add_finished, this, &NewConvertWidget::asyn_add_finished);

    connect(batch, &BatchQueue::finished, this, &NewConvertWidget::setIdleLook);

    ui->startStaticButton->setEnabled(false);
    init_amr_connect();
}

NewConvertWidget::~NewConvertWidget()
{
    // The list and its rows outlive the form object for a moment; nothing of
    // theirs may reach the page's slots any more.
    disconnect(ui->convertList, nullptr, this, nullptr);
    for (int i = 0; i < ui->convertList->count(); ++i)
        if (ConvertItem *row = rowAt(i))
            disconnect(row, nullptr, this, nullptr);
    batch->clear();
    player.reset();
    delete volumeFrame;
    delete playMovie;
    delete ui;
}

// ---------------------------------------------------------------- page calls

void NewConvertWidget::setActive(bool on)
{
    active = on;
    qDebug() << "NewConvertWidget" << on;
    if (!player)
        return;
    if (!on) {
        pausedOnLeave = ui->playCheck->isChecked();
        if (pausedOnLeave) {
            ui->playCheck->setChecked(false);
            on_playCheck_clicked();
        }
    } else if (pausedOnLeave) {
        ui->playCheck->setChecked(true);
        on_playCheck_clicked();
        pausedOnLeave = false;
    }
}

bool NewConvertWidget::isWorking() const
{
    return ui->footerstackedWidget->currentIndex() == 1;
}

// ---------------------------------------------------------------- adding

void NewConvertWidget::asyn_add_item_impl(MediaProfile profile)
{
    ui->stackedWidget_30->setCurrentIndex(0);
    if (ui->convertList->count() == 0) {
        // The list page was hidden until now: give it its size before the row takes it.
        ui->stackedWidget_30->layout()->activate();
        repaint();
    }
    auto *item = new QListWidgetItem;
    // Narrower than the list by the scroll bar, which comes with the later rows.
    const int width =
        ui->convertList->width() - ui->convertList->verticalScrollBar()->sizeHint().width();
    item->setSizeHint(QSize(width, kRowHeight));
    // Made inside the list, so its style is resolved once rather than again on insertion.
    auto *row = new ConvertItem(ui->convertList->viewport());
    row->setFixedSize(item->sizeHint());
    connect(row, &ConvertItem::succ, this, &NewConvertWidget::item_succ);
    connect(row, &ConvertItem::remove, this, &NewConvertWidget::item_remove);
    connect(row, &ConvertItem::cancel, this, &NewConvertWidget::item_cancel);
    connect(row, &ConvertItem::update_oformat, this, &NewConvertWidget::update_oformat_impl);
    connect(row, &ConvertItem::show_notexist, this, &NewConvertWidget::show_notexist);
    ui->convertList->addItem(item);
    ui->convertList->setItemWidget(item, row);
    row->setMedia(profile);
    row->SetOutputFormat(ui->formatSelect->currentData().toString());

    ui->stackedWidget_30->setCurrentIndex(0);
    ui->startStaticButton->setEnabled(true);
    if (!ui->convertList->currentItem())
        ui->convertList->setCurrentRow(0);
}

void NewConvertWidget::asyn_add_finished_impl(bool probeOk, bool protectedSeen)
{
    if (!probeOk && !protectedSeen) {
        emit show_notexist(QStringLiteral("当前格式不支持"));
    } else if (!probeOk) {
        QPointer<NewConvertWidget> self(this);
        emit show_shadow();
        auto *notice = new NotSupportDialog(this);
        notice->exec();
        if (!self)
            return;
        delete notice;
        emit hide_shadow();
    }
}

// ---------------------------------------------------------------- list and batch

ConvertItem *NewConvertWidget::rowAt(int index) const
{
    return qobject_cast<ConvertItem *>(ui->convertList->itemWidget(ui->convertList->item(index)));
}

ConvertItem *NewConvertWidget::currentRow() const
{
    QListWidgetItem *item = ui->convertList->currentItem();
    return item ? qobject_cast<ConvertItem *>(ui->convertList->itemWidget(item)) : nullptr;
}

void NewConvertWidget::setIdleLook()
{
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->formatSelect->setEnabled(true);
    ui->changeFolderButton->setEnabled(true);
}

void NewConvertWidget::setBusyLook()
{
    ui->footerstackedWidget->setCurrentIndex(1);
    ui->formatSelect->setEnabled(false);
    ui->changeFolderButton->setEnabled(false);
}

void NewConvertWidget::showEmptyLook()
{
    ui->stackedWidget_30->setCurrentIndex(1);
    ui->startStaticButton->setEnabled(false);
}

// A row leaving the list leaves the batch too; the next starts if it was running.
void NewConvertWidget::forgetRow(ConvertItem *row)
{
    disconnect(row, nullptr, this, nullptr);
    batch->remove(row);
}

void NewConvertWidget::on_clearButton_clicked()
{
    if (ui->convertList->count() == 0 || !adder->confirmClear())
        return;
    // Rows that go now report nothing more to the page and continue nothing.
    batch->clear();
    for (int i = 0; i < ui->convertList->count(); ++i)
        if (ConvertItem *row = rowAt(i))
            forgetRow(row);
    ui->convertList->clear();
    showEmptyLook();
    setIdleLook();
}

void NewConvertWidget::on_startStaticButton_clicked()
{
    QList<BatchRow *> rows;
    for (int i = 0; i < ui->convertList->count(); ++i)
        if (ConvertItem *row = rowAt(i))
            rows << row;
    if (batch->start(rows))
        setBusyLook();
}

void NewConvertWidget::item_succ(bool ok)
{
    if (auto *sender = qobject_cast<ConvertItem *>(this->sender()))
        batch->rowEnded(sender, ok);
}

// The cancelled row leaves the batch; its succ(false) follows and plays the sound.
void NewConvertWidget::item_cancel()
{
    if (auto *sender = qobject_cast<ConvertItem *>(this->sender()))
        batch->remove(sender);
}

void NewConvertWidget::item_remove()
{
    auto *sender = qobject_cast<ConvertItem *>(this->sender());
    if (!sender)
        return;
    for (int i = 0; i < ui->convertList->count(); ++i) {
        QListWidgetItem *item = ui->convertList->item(i);
        if (ui->convertList->itemWidget(item) != sender)
            continue;
        forgetRow(sender);
        delete ui->convertList->takeItem(i);
        // The row is still inside its own signal.
        sender->deleteLater();
        break;
    }
    if (ui->convertList->count() == 0) {
        showEmptyLook();
        setIdleLook();
    }
}

void NewConvertWidget::on_convertList_currentItemChanged(QListWidgetItem *current,
                                                         QListWidgetItem *previous)
{
    if (previous) {
        if (auto *row = qobject_cast<ConvertItem *>(ui->convertList->itemWidget(previous)))
            row->setSelected(false);
        resetPreview();
    }
    if (!current)
        return;
    auto *row = qobject_cast<ConvertItem *>(ui->convertList->itemWidget(current));
    if (!row)
        return;
    if (!row->inputExists()) {
        emit show_notexist(row->mediaProfile().fileName);
        // Removed from the event loop, not inside the list's own signal.
        QTimer::singleShot(0, row, [row] { row->on_closeButton_clicked(); });
        return;
    }
    row->setSelected(true);
    update_setting(row);
    const int duration = row->mediaProfile().durationMs;
    ui->currentTime->setTime(QTime(0, 0));
    ui->totalTime->setTime(QTime(0, 0).addMSecs(duration));
    ui->progressSlider->setRange(0, duration);
    ui->progressSlider->setCurrentValue(0);
    ui->widget_33->setEnabled(true);
    playPreview(row->mediaProfile().filePath);
}

// ---------------------------------------------------------------- preview

void NewConvertWidget::startPreviewTimer()
{
    if (previewTimerId != -1)
        killTimer(previewTimerId);
    previewTimerId = startTimer(kPreviewTickMs);
}

void NewConvertWidget::stopPreviewTimer()
{
    if (previewTimerId != -1)
        killTimer(previewTimerId);
    previewTimerId = -1;
}

void NewConvertWidget::resetPreview()
{
    ui->currentTime->setTime(QTime(0, 0));
    ui->totalTime->setTime(QTime(0, 0));
    ui->progressSlider->setCurrentValue(0);
    ui->progressSlider->setLowerValue(0);
    ui->progressSlider->setUpperValue(0);
    ui->progressSlider->mode = 0;
    ui->progressSlider->update();
    player.reset();
    stopPreviewTimer();
    playMovie->stop();
    ui->convertPlayLabel->setPixmap(idlePicture);
    ui->widget_33->setEnabled(false);
}

void NewConvertWidget::playPreview(const QString &path)
{
    if (!player) {
        player = std::make_shared<VideoPlayer>(WId(-1), this);
        connect(player.get(), &VideoPlayer::finished, this, &NewConvertWidget::on_finished);
    }
    player->play(path, ui->totalTime->time());
    player->setVolume(volume);
    ui->playCheck->setChecked(true);
    startPreviewTimer();
    playMovie->start();
}

void NewConvertWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != previewTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    if (!player || sliderPressed)
        return;
    player->refresh();
    const QTime now = player->getCurrentTime();
    ui->currentTime->setTime(now.isValid() ? now : QTime(0, 0));
    ui->progressSlider->setCurrentValue(now.isValid() ? now.msecsSinceStartOfDay() : 0);
}

void NewConvertWidget::on_playCheck_clicked()
{
    if (!player)
        return;
    const bool playing = ui->playCheck->isChecked();
    player->pause(playing);
    if (playing) {
        startPreviewTimer();
        playMovie->start();
    } else {
        stopPreviewTimer();
        playMovie->stop();
    }
}

void NewConvertWidget::on_stopButton_clicked()
{
    if (player) {
        player->setCurrent(0);
        ui->progressSlider->setCurrentValue(0);
        player->stop();
        ui->playCheck->setChecked(false);
        stopPreviewTimer();
    }
    playMovie->stop();
}

void NewConvertWidget::on_volumeButton_clicked()
{
    if (!volumeFrame) {
        volumeFrame = new VolumeFrame(nullptr);
        connect(volumeFrame, &VolumeFrame::volume_change, this, &NewConvertWidget::update_volume,
                Qt::DirectConnection);
    }
    volumeFrame->setValue(player ? player->volume() : volume);
    const QPoint top = ui->volumeButton->mapToGlobal(QPoint(0, 0));
    volumeFrame->move(top.x() + ui->volumeButton->width() / 2 - volumeFrame->width() / 2,
                      top.y() - volumeFrame->height() - 5);
    volumeFrame->showNormal();
    volumeFrame->setFocus();
    volumeFrame->activateWindow();
}

void NewConvertWidget::update_volume(int value)
{
    if (!player)
        return;
    player->setVolume(value);
    volume = value;
}

void NewConvertWidget::on_progessRangeSlider_valueChange(int) {}

void NewConvertWidget::on_progessRangeSlider_sliderPressed()
{
    if (sender() == ui->progressSlider)
        sliderPressed = true;
}

void NewConvertWidget::on_progessRangeSlider_sliderReleased()
{
    if (sender() != ui->progressSlider)
        return;
    sliderPressed = false;
    if (!player)
        return;
    player->setCurrent(ui->progressSlider->currentValue());
    ui->playCheck->setChecked(true);
    if (previewTimerId == -1) {
        startPreviewTimer();
        playMovie->start();
    }
}

void NewConvertWidget::IconChged(int)
{
    if (sender() == playMovie)
        ui->convertPlayLabel->setPixmap(playMovie->currentPixmap());
}

void NewConvertWidget::IconFinish()
{
    if (sender() == playMovie)
        playMovie->start();
}

void NewConvertWidget::on_finished()
{
    ui->playCheck->setChecked(false);
}

// ---------------------------------------------------------------- settings panel

void NewConvertWidget::on_formatSelect_currentIndexChanged(int)
{
    const QString format = ui->formatSelect->currentData().toString();
    const int count = ui->convertList->count();
    for (int i = 0; i < count; ++i)
        if (ConvertItem *row = rowAt(i))
            row->SetOutputFormat(format);
    // With no row to follow, the panel follows the box.
    if (!currentRow() && settingsPage(format) >= 0)
        ui->stackedWidget->setCurrentIndex(settingsPage(format));
}

void NewConvertWidget::update_oformat_impl()
{
    auto *sender = qobject_cast<ConvertItem *>(this->sender());
    if (sender && currentRow() == sender)
        update_setting(sender);
}

QRadioButton *NewConvertWidget::radio(const QString &name) const
{
    return findChild<QRadioButton *>(name);
}

void NewConvertWidget::checkChannels(const char *prefix, const QString &channels)
{
    const char *suffix = channels.isEmpty()               ? "_same"
                         : channels == QLatin1String("1") ? "_single"
                         : channels == QLatin1String("2") ? "_double"
                                                          : nullptr;
    if (suffix)
        radio(QLatin1String(prefix) + QLatin1String(suffix))->setChecked(true);
}

void NewConvertWidget::showBitrate(const char *prefix, QLabel *valueLabel, const QString &bitrate)
{
    for (const Rate &rate : kRates) {
        if (bitrate != QLatin1String(rate.value))
            continue;
        radio(QStringLiteral("%1_%2").arg(QLatin1String(prefix), QLatin1String(rate.name)))
            ->setChecked(true);
        valueLabel->setText(bitrate + QStringLiteral("bit/s"));
        return;
    }
}

void NewConvertWidget::update_setting(const ConvertItem *row)
{
    if (!row)
        return;
    const int page = settingsPage(row->oformat());
    if (page < 0)
        return;
    ui->stackedWidget->setCurrentIndex(page);
    switch (page) {
    case 0:
        for (const Depth &depth : kDepths)
            if (row->codec() == QLatin1String(depth.codec))
                radio(QStringLiteral("wavRadio_") + QLatin1String(depth.name))->setChecked(true);
        checkChannels("wavRadio", row->channels());
        break;
    case 1:
        checkChannels("flacRadio", row->channels());
        break;
    case 2:
        checkChannels("mp3Radio", row->channels());
        showBitrate("mp3Radio", ui->labelMp3Text, row->bitrate());
        if (row->mp3Mode() == QLatin1String("vbr"))
            ui->mp3Radio_vbr->setChecked(true);
        else if (row->mp3Mode() == QLatin1String("cbr"))
            ui->mp3Radio_cbr->setChecked(true);
        break;
    case 3:
        checkChannels("aacRadio", row->channels());
        showBitrate("aacRadio", ui->labelAacText, row->bitrate());
        break;
    case 4:
        checkChannels("oggRadio", row->channels());
        showBitrate("oggRadio", ui->labelOggText, row->bitrate());
        break;
    case 5: {
        // A bit rate of no AMR dot shows the 7.40 dot; the row keeps its value.
        const AmrRate *shown = &kAmrRates[4];
        for (const AmrRate &rate : kAmrRates)
            if (row->bitrate() == QLatin1String(rate.value))
                shown = &rate;
        radio(QStringLiteral("amrRadio_") + QLatin1String(shown->name))->setChecked(true);
        ui->labelAmrText->setText(QLatin1String(shown->refreshText));
        break;
    }
    default:
        break;
    }
}

void NewConvertWidget::init_amr_connect()
{
    for (const AmrRate &rate : kAmrRates) {
        QRadioButton *button = radio(QStringLiteral("amrRadio_") + QLatin1String(rate.name));
        const QString value = QLatin1String(rate.value);
        connect(button, &QRadioButton::clicked, this, [this, value](bool) {
            writeBitrate(ui->labelAmrText, value, value + QStringLiteral("bit/s"));
        });
    }
}

void NewConvertWidget::writeCodec(const QString &codec)
{
    if (ConvertItem *row = currentRow())
        row->setCodec(codec);
}

void NewConvertWidget::writeChannels(const QString &channels)
{
    if (ConvertItem *row = currentRow())
        row->setChannels(channels);
}

void NewConvertWidget::writeMp3Mode(const QString &mode)
{
    if (ConvertItem *row = currentRow())
        row->setMp3Mode(mode);
}

void NewConvertWidget::writeBitrate(QLabel *valueLabel, const QString &bitrate,
                                    const QString &valueText)
{
    if (ConvertItem *row = currentRow())
        row->setBitrate(bitrate);
    valueLabel->setText(valueText);
}

void NewConvertWidget::on_wavRadio_8_clicked()
{
    writeCodec(QStringLiteral("pcm_u8"));
}

void NewConvertWidget::on_wavRadio_16_clicked()
{
    writeCodec(QStringLiteral("pcm_s16le"));
}

void NewConvertWidget::on_wavRadio_24_clicked()
{
    writeCodec(QStringLiteral("pcm_s24le"));
}

void NewConvertWidget::on_wavRadio_32_clicked()
{
    writeCodec(QStringLiteral("pcm_s32le"));
}

void NewConvertWidget::on_wavRadio_same_clicked()
{
    writeChannels(QString());
}

void NewConvertWidget::on_wavRadio_single_clicked()
{
    writeChannels(QStringLiteral("1"));
}

void NewConvertWidget::on_wavRadio_double_clicked()
{
    writeChannels(QStringLiteral("2"));
}

void NewConvertWidget::on_flacRadio_same_clicked()
{
    writeChannels(QString());
}

void NewConvertWidget::on_flacRadio_single_clicked()
{
    writeChannels(QStringLiteral("1"));
}

void NewConvertWidget::on_flacRadio_double_clicked()
{
    writeChannels(QStringLiteral("2"));
}

void NewConvertWidget::on_mp3Radio_same_clicked()
{
    writeChannels(QString());
}

void NewConvertWidget::on_mp3Radio_single_clicked()
{
    writeChannels(QStringLiteral("1"));
}

void NewConvertWidget::on_mp3Radio_double_clicked()
{
    writeChannels(QStringLiteral("2"));
}

void NewConvertWidget::on_mp3Radio_vbr_clicked()
{
    writeMp3Mode(QStringLiteral("vbr"));
}

void NewConvertWidget::on_mp3Radio_cbr_clicked()
{
    writeMp3Mode(QStringLiteral("cbr"));
}

void NewConvertWidget::on_mp3Radio_16_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("16k"), QStringLiteral("16kbit/s"));
}

void NewConvertWidget::on_mp3Radio_32_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("32k"), QStringLiteral("32kbit/s"));
}

void NewConvertWidget::on_mp3Radio_48_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("64k"), QStringLiteral("64kbit/s"));
}

void NewConvertWidget::on_mp3Radio_64_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("96k"), QStringLiteral("96kbit/s"));
}

void NewConvertWidget::on_mp3Radio_80_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("112k"), QStringLiteral("112kbit/s"));
}

void NewConvertWidget::on_mp3Radio_96_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("128k"), QStringLiteral("128kbit/s"));
}

void NewConvertWidget::on_mp3Radio_112_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("160k"), QStringLiteral("160kbit/s"));
}

void NewConvertWidget::on_mp3Radio_128_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("192k"), QStringLiteral("192kbit/s"));
}

void NewConvertWidget::on_mp3Radio_155_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("224k"), QStringLiteral("224kbit/s"));
}

void NewConvertWidget::on_mp3Radio_192_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("256k"), QStringLiteral("256kbit/s"));
}

void NewConvertWidget::on_mp3Radio_224_clicked()
{
    writeBitrate(ui->labelMp3Text, QStringLiteral("320k"), QStringLiteral("320kbit/s"));
}

void NewConvertWidget::on_aacRadio_same_clicked()
{
    writeChannels(QString());
}

void NewConvertWidget::on_aacRadio_single_clicked()
{
    writeChannels(QStringLiteral("1"));
}

void NewConvertWidget::on_aacRadio_double_clicked()
{
    writeChannels(QStringLiteral("2"));
}

void NewConvertWidget::on_aacRadio_16_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("16k"), QStringLiteral("16kbit/s"));
}

void NewConvertWidget::on_aacRadio_32_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("32k"), QStringLiteral("32kbit/s"));
}

void NewConvertWidget::on_aacRadio_48_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("64k"), QStringLiteral("64kbit/s"));
}

void NewConvertWidget::on_aacRadio_64_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("96k"), QStringLiteral("96kbit/s"));
}

void NewConvertWidget::on_aacRadio_80_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("112k"), QStringLiteral("112kbit/s"));
}

void NewConvertWidget::on_aacRadio_96_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("128k"), QStringLiteral("128kbit/s"));
}

void NewConvertWidget::on_aacRadio_112_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("160k"), QStringLiteral("160kbit/s"));
}

void NewConvertWidget::on_aacRadio_128_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("192k"), QStringLiteral("192kbit/s"));
}

void NewConvertWidget::on_aacRadio_155_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("224k"), QStringLiteral("224kbit/s"));
}

void NewConvertWidget::on_aacRadio_192_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("256k"), QStringLiteral("256kbit/s"));
}

void NewConvertWidget::on_aacRadio_224_clicked()
{
    writeBitrate(ui->labelAacText, QStringLiteral("320k"), QStringLiteral("320kbit/s"));
}

void NewConvertWidget::on_oggRadio_same_clicked()
{
    writeChannels(QString());
}

void NewConvertWidget::on_oggRadio_single_clicked()
{
    writeChannels(QStringLiteral("1"));
}

void NewConvertWidget::on_oggRadio_double_clicked()
{
    writeChannels(QStringLiteral("2"));
}

void NewConvertWidget::on_oggRadio_16_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("16k"), QStringLiteral("16kbit/s"));
}

void NewConvertWidget::on_oggRadio_32_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("32k"), QStringLiteral("32kbit/s"));
}

void NewConvertWidget::on_oggRadio_48_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("64k"), QStringLiteral("64kbit/s"));
}

void NewConvertWidget::on_oggRadio_64_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("96k"), QStringLiteral("96kbit/s"));
}

void NewConvertWidget::on_oggRadio_80_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("112k"), QStringLiteral("112kbit/s"));
}

void NewConvertWidget::on_oggRadio_96_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("128k"), QStringLiteral("128kbit/s"));
}

void NewConvertWidget::on_oggRadio_112_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("160k"), QStringLiteral("160kbit/s"));
}

void NewConvertWidget::on_oggRadio_128_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("192k"), QStringLiteral("192kbit/s"));
}

void NewConvertWidget::on_oggRadio_155_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("224k"), QStringLiteral("224kbit/s"));
}

void NewConvertWidget::on_oggRadio_192_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("256k"), QStringLiteral("256kbit/s"));
}

void NewConvertWidget::on_oggRadio_224_clicked()
{
    writeBitrate(ui->labelOggText, QStringLiteral("320k"), QStringLiteral("320kbit/s"));
}
