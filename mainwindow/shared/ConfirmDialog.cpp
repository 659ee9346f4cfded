/*
 * Asks a yes/no question in a frameless dialog that can be dragged by its header. ask() builds the
 * dialog, lets the variant method set icon and text, and blocks in exec() until a button accepts
 * or rejects.
 */
#include "ConfirmDialog.h"

#include "ui_ConfirmDialog.h"

#include <QPointer>

ConfirmDialog::ConfirmDialog(QWidget *parent) : QDialog(parent), ui(new Ui::ConfirmDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->closeButton->setGif(QStringLiteral(":/Res/header/close.gif"));
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->acceptButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::accept);
    ui->headerWidget->installEventFilter(this);
}

ConfirmDialog::~ConfirmDialog()
{
    delete ui;
}

bool ConfirmDialog::ask(QWidget *parent, void (ConfirmDialog::*variant)())
{
    // Turns null if the parent is destroyed during exec(), whose nested event loop keeps handling
    // other events. A null parent is allowed and skips that check below.
    QPointer<QWidget> alive(parent);
    auto *dialog = new ConfirmDialog(parent);
    if (variant)
        (dialog->*variant)();
    const bool yes = dialog->exec() == QDialog::Accepted;
    // The parent may have gone, and the dialog with it, while the question was open.
    if (parent && !alive)
        return false;
    // The parent would otherwise keep every closed dialog until its own end.
    delete dialog;
    return yes;
}

void ConfirmDialog::setVariant(const char *icon, const QString &question)
{
    // The icon is a resource path placed inside url() of the style sheet.
    ui->label->setStyleSheet(QStringLiteral("image: url(%1);").arg(QLatin1String(icon)));
    ui->textLabel->setText(question);
}

void ConfirmDialog::setCancelMergeText()
{
    setVariant(":/Res/switch/btn_hebing_01.png", tr("确定要取消合并吗？"));
}

void ConfirmDialog::setCancelCutText()
{
    setVariant(":/Res/switch/btn_caiqie_01.png", tr("确定要取消剪切吗？"));
}

void ConfirmDialog::setCancelExtractText()
{
    setVariant(":/Res/switch/btn_tiqu_01.png", tr("确定要取消提取吗？"));
}

void ConfirmDialog::setCancelConvertText()
{
    setVariant(":/Res/switch/btn_zhuanhuan_01.png", tr("确定要取消转换吗？"));
}

bool ConfirmDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Drag events that m_drag consumes stop here; the rest take the normal route.
    if (watched == ui->headerWidget && m_drag.filter(this, event))
        return true;
    return QDialog::eventFilter(watched, event);
}
