/*
 * Drives one row from choosing a value to opening the written file. m_state is 0 when idle, 1
 * while running, 2 when done and 3 after a failure, and setState() changes it together with the
 * button's look and the time label. A radio button sets m_value, startJob() hands the command to
 * m_run, and the signals of m_run come back through showPosition() and endJob(). m_ownButton
 * separates a run started from the row's own button from a batch run, whose end the page is told
 * of.
 */
#include "AtempoItem.h"

#include "AtempoOptions.h"
#include "JobRun.h"
#include "OutputNames.h"
#include "RowList.h"
#include "RowStyle.h"
#include "TimeText.h"
#include "UserInfoManager.h"
#include "ui_AtempoItem.h"

#include <QBoxLayout>
#include <QDir>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>

namespace {

const int kPollMs = 500;

// Every row's looks in one sheet, shared by the rows of a list: the row's colours
// by its "look", the action button's pictures by the button's own "look" (its mode
// and state).
const char *const kSheet = R"(
AtempoItem #widget { background-color: #2B3245; }
AtempoItem #labelFileName, AtempoItem #labelFileSize, AtempoItem #labelFileTime,
AtempoItem #labelOutTime, AtempoItem #labelAtempo { color: #838EAB; font-size: 14px; font-family: "Microsoft YaHei UI"; background: transparent; }
AtempoItem[look="highlighted"] #widget { background-color: #363F54; }
AtempoItem[look="highlighted"] #labelFileName, AtempoItem[look="highlighted"] #labelFileSize,
AtempoItem[look="highlighted"] #labelFileTime, AtempoItem[look="highlighted"] #labelOutTime,
AtempoItem[look="highlighted"] #labelAtempo { color: #CFD0E5; }
AtempoItem #widget3 { background: transparent; border-image: url(:/Atempo/Res/AtempoWidget/line01.png); }
AtempoItem QRadioButton { spacing: 0px; background: transparent; }
AtempoItem QRadioButton::indicator { width: 16px; height: 16px; }
AtempoItem QRadioButton::indicator:unchecked { image: url(:/Atempo/Res/AtempoWidget/disable.png); }
AtempoItem QRadioButton::indicator:checked { image: url(:/Atempo/Res/AtempoWidget/blue.png); }
AtempoItem #deleteButton { border: none; border-image: url(:/Atempo/Res/AtempoWidget/Open/btnClose1.png); }
AtempoItem #deleteButton:hover { border-image: url(:/Atempo/Res/AtempoWidget/Open/btnClose2.png); }
AtempoItem #deleteButton:pressed { border-image: url(:/Atempo/Res/AtempoWidget/Open/btnClose3.png); }
AtempoItem #btnAtempo { border: none; border-image: url(:/Atempo/Res/AtempoWidget/Atempo/btn_zh_01.png); }
AtempoItem #btnAtempo:hover { border-image: url(:/Atempo/Res/AtempoWidget/Atempo/btn_zh_02.png); }
AtempoItem #btnAtempo:pressed { border-image: url(:/Atempo/Res/AtempoWidget/Atempo/btn_zh_03.png); }
AtempoItem #btnAtempo[look="volume"] { border-image: url(:/Atempo/Res/AtempoWidget/volume/btn_tz_01.png); }
AtempoItem #btnAtempo[look="volume"]:hover { border-image: url(:/Atempo/Res/AtempoWidget/volume/btn_tz_02.png); }
AtempoItem #btnAtempo[look="volume"]:pressed { border-image: url(:/Atempo/Res/AtempoWidget/volume/btn_tz_03.png); }
AtempoItem #btnAtempo[look="speed-running"] { border-image: url(:/Atempo/Res/AtempoWidget/Atempoing/btn_atempoing_01.png); }
AtempoItem #btnAtempo[look="speed-running"]:hover { border-image: url(:/Atempo/Res/AtempoWidget/Atempoing/btn_atempoing_02.png); }
AtempoItem #btnAtempo[look="speed-running"]:pressed { border-image: url(:/Atempo/Res/AtempoWidget/Atempoing/btn_atempoing_03.png); }
AtempoItem #btnAtempo[look="volume-running"] { border-image: url(:/Atempo/Res/AtempoWidget/volume/btn_tzz_01.png); }
AtempoItem #btnAtempo[look="volume-running"]:hover { border-image: url(:/Atempo/Res/AtempoWidget/volume/btn_tzz_02.png); }
AtempoItem #btnAtempo[look="volume-running"]:pressed { border-image: url(:/Atempo/Res/AtempoWidget/volume/btn_tzz_03.png); }
AtempoItem #btnAtempo[look="open"] { border-image: url(:/Atempo/Res/AtempoWidget/Open/btn_open_1.png); }
AtempoItem #btnAtempo[look="open"]:hover { border-image: url(:/Atempo/Res/AtempoWidget/Open/btn_open_2.png); }
AtempoItem #btnAtempo[look="open"]:pressed { border-image: url(:/Atempo/Res/AtempoWidget/Open/btn_open_3.png); }
)";

// The same text as timetext::text(0), so an idle label has the form of a running one.
const QString kIdleTime = QStringLiteral("00:00:00.000");

} // namespace

AtempoItem::AtempoItem(QWidget *parent)
    : QWidget(parent), m_run(new JobRun(this)), ui(new Ui::AtempoItem)
{
    rowstyle::share(this, "AtempoItem", QString::fromUtf8(kSheet));
    auto *form = new QWidget;
    ui->setupUi(form);
    new LateForm(this, form);
    connect(m_run, &JobRun::progressed, this, &AtempoItem::showPosition);
    connect(m_run, &JobRun::finished, this, &AtempoItem::endJob);
    // Needs the form set up, as it writes to the button and label. volumeMode is still false here,
    // so a volume row gets its own look at the next setState(), such as the one in setTimeRange().
    setState(0);
    m_value = QStringLiteral("1.00");
    ui->checkBox->setChecked(true);
    m_checked = true;
}

AtempoItem::~AtempoItem()
{
    // Kills a process that still runs; its files go.
    m_run->cancel();
    // Deleted after the cancel, because showPosition() and endJob() reach the labels through ui.
    delete ui;
}

void AtempoItem::setMedia(const MediaProfile &media)
{
    m_media = media;
    // The label's width is known only once the row's cells are laid out.
    layout()->activate();
    // The layouts are activated from the outside in, since each inner one divides the space that
    // the outer one gave it.
    ui->widget->layout()->activate();
    ui->widget_3->layout()->activate();
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const int width = ui->labelFileName->width();
    QString name = media.fileName;
    // A name that does not fit loses its middle, so its start and extension stay readable. In a
    // label 200 pixels wide, a name of 220 is cut to at most 170.
    if (metrics.horizontalAdvance(name) >= width)
        name = metrics.elidedText(name, Qt::ElideMiddle, width - 30);
    ui->labelFileName->setText(name);
    ui->labelFileSize->setText(media.sizeText);
    ui->labelOutTime->setText(kIdleTime);
}

void AtempoItem::setTimeRange(int startMs, int endMs)
{
    m_startMs = startMs;
    m_endMs = endMs;
    // Shows the length, not the end: 5000 to 65250 reads "00:01:00.250".
    ui->labelFileTime->setText(timetext::text(endMs - startMs));
    setState(0);
}

// Does not emit itemStateChange(), which comes only from a click on the box, so the page can tick
// rows without hearing back from them.
void AtempoItem::setChecked(bool on)
{
    m_checked = on;
    ui->checkBox->setChecked(on);
}

// m_selected also keeps the colours in place when the pointer leaves, as leaveEvent() resets only
// unselected rows.
void AtempoItem::setSelected(bool on)
{
    m_selected = on;
    applyColours(on);
}

// The delete button goes with the highlighted colours; it is made the first time.
void AtempoItem::applyColours(bool highlighted)
{
    rowstyle::setLook(this, highlighted ? "highlighted" : "normal");
    if (highlighted && !deleteButton) {
        deleteButton = new QPushButton(ui->widget_6);
        deleteButton->setObjectName(QStringLiteral("deleteButton"));
        deleteButton->setMinimumSize(18, 18);
        deleteButton->setMaximumSize(18, 18);
        deleteButton->setFocusPolicy(Qt::NoFocus);
        deleteButton->setCursor(Qt::PointingHandCursor);
        // The cast is unchecked, so the form must give widget_6 a box layout. Index 0 puts the
        // button ahead of what is already there.
        static_cast<QBoxLayout *>(ui->widget_6->layout())->insertWidget(0, deleteButton);
        connect(deleteButton, &QPushButton::clicked, this, &AtempoItem::on_deleteButton_clicked);
    }
    // Still null in a row that has not been highlighted yet.
    if (deleteButton)
        deleteButton->setVisible(highlighted);
}

void AtempoItem::setState(int state)
{
    m_state = state;
    // States 0 and 3 share the last branch. In volume mode, state 1 gives "volume-running" and
    // state 3 gives "volume".
    const char *look = state == 2   ? "open"
                       : state == 1 ? (volumeMode ? "volume-running" : "speed-running")
                                    : (volumeMode ? "volume" : "speed");
    rowstyle::setLook(ui->btnAtempo, look);
    // States 1 and 2 leave the label alone, so a finished row keeps the last position shown.
    if (state == 0)
        ui->labelOutTime->setText(kIdleTime);
    // The button of a failed row looks idle: the row says that it failed.
    if (state == 3)
        ui->labelOutTime->setText(QStringLiteral("处理失败"));
    // Set on each change, so the failure hint disappears once the row leaves state 3.
    ui->labelOutTime->setToolTip(state == 3 ? QStringLiteral("处理失败，请重试") : QString());
}

QStringList AtempoItem::ffmpegArguments(const QString &outputPath) const
{
    return atempo::ffmpegArguments(m_media.filePath, m_value, volumeMode, outputPath);
}

bool AtempoItem::hasJob() const
{
    return m_run->isRunning();
}

QString AtempoItem::writingPath() const
{
    return m_run->writePath();
}

void AtempoItem::startJob()
{
    // Both the batch and the row's button call this, and a second call must not disturb the
    // running job.
    if (m_run->isRunning())
        return;
    JobRun::Request request;
    request.folder = gUserInfo->outputFolder;
    request.stem = m_media.baseName;
    request.extension = QStringLiteral(".mp3");
    request.rule = outputnames::NameRule::parenthesised();
    // A callback, because the path ffmpeg writes to is known only to m_run; the arguments are
    // built once it supplies that path.
    request.arguments = [this](const QString &writePath) { return ffmpegArguments(writePath); };
    request.durationMs = m_media.durationMs;
    request.pollMs = kPollMs;
    m_run->start(request);
    // Read again in endJob() on success, so the button opens the path that m_run reports at the
    // end.
    m_outputPath = m_run->outputPath();
    // A run again after a failure no longer says that it failed.
    ui->labelOutTime->setText(kIdleTime);
    setState(1);
}

void AtempoItem::showPosition()
{
    // A negative position means none is known, and the label keeps its text.
    if (m_run->positionMs() >= 0)
        ui->labelOutTime->setText(timetext::text(m_run->positionMs()));
}

void AtempoItem::endJob(bool ok)
{
    if (ok)
        m_outputPath = m_run->outputPath();
    // The state changes before the signals go out, so a page that reacts to them already sees the
    // row as ended.
    setState(ok ? 2 : 3);
    // A run from the row's own button ends silently, as the batch did not start it and must not
    // count it.
    if (m_ownButton)
        return;
    if (ok)
        emit succ();
    else
        emit fail();
}

void AtempoItem::chooseRadio(int radio)
{
    const QString value = atempo::valueText(radio, volumeMode);
    // A finished row given another value becomes idle again, so canStart() offers it to the batch
    // if ticked, and its end will be reported. Choosing the same value keeps the finished state
    // and its open button.
    if (m_state == 2 && m_value != value) {
        setState(0);
        m_ownButton = false;
    }
    ui->labelAtempo->setText(atempo::labelText(radio, volumeMode));
    m_value = value;
}

void AtempoItem::batchDeal(float value)
{
    // 0 means that no radio button stands for this number, and the row keeps its value.
    const int radio = atempo::radioForNumber(value);
    if (!radio)
        return;
    // Found by object name, as in "radioButton3" for 3, so the names in the form must keep this
    // pattern.
    auto *button = findChild<QRadioButton *>(QStringLiteral("radioButton%1").arg(radio));
    button->setChecked(true);
    // Called directly because setChecked() does not emit clicked(), so the slots below would not
    // run.
    chooseRadio(radio);
}

// The seven slots differ only in the number they pass on. Clicking the button already chosen comes
// here too and changes nothing, as the value stays the same.
void AtempoItem::on_radioButton1_clicked(bool checked)
{
    if (checked)
        chooseRadio(1);
}

void AtempoItem::on_radioButton2_clicked(bool checked)
{
    if (checked)
        chooseRadio(2);
}

void AtempoItem::on_radioButton3_clicked(bool checked)
{
    if (checked)
        chooseRadio(3);
}

void AtempoItem::on_radioButton4_clicked(bool checked)
{
    if (checked)
        chooseRadio(4);
}

void AtempoItem::on_radioButton5_clicked(bool checked)
{
    if (checked)
        chooseRadio(5);
}

void AtempoItem::on_radioButton6_clicked(bool checked)
{
    if (checked)
        chooseRadio(6);
}

void AtempoItem::on_radioButton7_clicked(bool checked)
{
    if (checked)
        chooseRadio(7);
}

void AtempoItem::on_checkBox_clicked()
{
    m_checked = ui->checkBox->isChecked();
    emit itemStateChange(m_checked);
}

void AtempoItem::on_deleteButton_clicked()
{
    // The row only asks; the page takes it out of the list. A running row ignores the click, so
    // its job is not cut off.
    if (m_state == 0 || m_state == 2)
        emit remove();
}

void AtempoItem::on_btnAtempo_clicked()
{
    switch (m_state) {
    case 0:
    case 3: // a failed row runs again, alone
        // Set before the start, so that endJob() finds it however soon the job ends.
        m_ownButton = true;
        startJob();
        break;
    case 2:
        UserInfoManager::revealFile(QDir::toNativeSeparators(m_outputPath));
        break;
    // A click while the job runs does nothing.
    default:
        break;
    }
}

void AtempoItem::enterEvent(QEvent *event)
{
    // A selected row is already highlighted, so the pointer changes only the others.
    if (!m_selected)
        applyColours(true);
    QWidget::enterEvent(event);
}

void AtempoItem::leaveEvent(QEvent *event)
{
    if (!m_selected)
        applyColours(false);
    QWidget::leaveEvent(event);
}
