#include "AtempoWidget.h"

#include "OutputFolder.h"

#include <QDebug>
#include <QVBoxLayout>

AtempoWidget::AtempoWidget(QWidget *parent) : QWidget(parent)
{
    // The shared folder row; the page's own form comes with the page's work.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(outputfolder::buildRow(this));
    QMetaObject::connectSlotsByName(this);
}

void AtempoWidget::setMode(int mode)
{
    mode_ = mode;
    qDebug().noquote() << objectName() << "setMode" << mode;
}

void AtempoWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}

void AtempoWidget::on_changeFolderButton_clicked()
{
    outputfolder::change(
        this, false, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void AtempoWidget::on_openFolderButton_clicked()
{
    outputfolder::open(false);
}
