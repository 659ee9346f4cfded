#include "AddBGMWidget.h"

#include "OutputFolder.h"

#include <QDebug>
#include <QVBoxLayout>

AddBGMWidget::AddBGMWidget(QWidget *parent) : QWidget(parent)
{
    // The shared folder row; the page's own form comes with the page's work.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(outputfolder::buildRow(this));
    QMetaObject::connectSlotsByName(this);
}

void AddBGMWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}

void AddBGMWidget::on_changeFolderButton_clicked()
{
    outputfolder::change(
        this, false, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void AddBGMWidget::on_openFolderButton_clicked()
{
    outputfolder::open(false);
}
