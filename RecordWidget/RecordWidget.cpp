#include "RecordWidget.h"

#include "OutputFolder.h"

#include <QVBoxLayout>

RecordWidget::RecordWidget(QWidget *parent) : QWidget(parent)
{
    // The shared folder row; the page's own form comes with the page's work.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(outputfolder::buildRow(this));
    QMetaObject::connectSlotsByName(this);
}

void RecordWidget::on_changeFolderButton_clicked()
{
    outputfolder::change(
        this, false, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void RecordWidget::on_openFolderButton_clicked()
{
    outputfolder::open(false);
}
