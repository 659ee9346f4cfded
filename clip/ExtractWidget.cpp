#include "ExtractWidget.h"

#include "OutputFolder.h"

#include <QDebug>
#include <QVBoxLayout>

ExtractWidget::ExtractWidget(QWidget *parent) : QWidget(parent)
{
    // The shared folder row; the page's own form comes with the page's work.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(outputfolder::buildRow(this));
    QMetaObject::connectSlotsByName(this);
    connect(this, &ExtractWidget::show_undo, this, [this](int count) { pendingUndo_ = count > 0; });
    connect(this, &ExtractWidget::hide_undo, this, [this] { pendingUndo_ = false; });
}

void ExtractWidget::setPageMode(int mode)
{
    pageMode_ = mode;
    qDebug().noquote() << objectName() << "setPageMode" << mode;
}

void ExtractWidget::setActive(bool on)
{
    active_ = on;
    qDebug().noquote() << objectName() << "setActive" << on;
}

bool ExtractWidget::hasPendingUndo() const
{
    return pendingUndo_;
}

void ExtractWidget::setGuideHighlight(bool on)
{
    qDebug().noquote() << objectName() << "setGuideHighlight" << on;
}

bool ExtractWidget::isWorking() const
{
    return working_;
}

void ExtractWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}

void ExtractWidget::undo_impl()
{
    pendingUndo_ = false;
    qDebug().noquote() << objectName() << "undo_impl";
}

void ExtractWidget::undo_cancel_impl()
{
    pendingUndo_ = false;
    qDebug().noquote() << objectName() << "undo_cancel_impl";
}

void ExtractWidget::on_changeFolderButton_clicked()
{
    outputfolder::change(
        this, false, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void ExtractWidget::on_openFolderButton_clicked()
{
    outputfolder::open(false);
}
