#include "ClippingWidget.h"

#include "OutputFolder.h"

#include <QDebug>
#include <QVBoxLayout>

ClippingWidget::ClippingWidget(QWidget *parent) : QWidget(parent)
{
    // The shared folder row; the page's own form comes with the page's work.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(outputfolder::buildRow(this));
    QMetaObject::connectSlotsByName(this);
    connect(this, &ClippingWidget::show_undo, this,
            [this](int count) { pendingUndo_ = count > 0; });
    connect(this, &ClippingWidget::hide_undo, this, [this] { pendingUndo_ = false; });
}

void ClippingWidget::setPageMode(int mode)
{
    pageMode_ = mode;
    qDebug().noquote() << objectName() << "setPageMode" << mode;
}

void ClippingWidget::setActive(bool on)
{
    active_ = on;
    qDebug().noquote() << objectName() << "setActive" << on;
}

bool ClippingWidget::hasPendingUndo() const
{
    return pendingUndo_;
}

void ClippingWidget::setGuideHighlight(bool on)
{
    qDebug().noquote() << objectName() << "setGuideHighlight" << on;
}

bool ClippingWidget::isWorking() const
{
    return working_;
}

void ClippingWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}

void ClippingWidget::undo_impl()
{
    pendingUndo_ = false;
    qDebug().noquote() << objectName() << "undo_impl";
}

void ClippingWidget::undo_cancel_impl()
{
    pendingUndo_ = false;
    qDebug().noquote() << objectName() << "undo_cancel_impl";
}

void ClippingWidget::on_changeFolderButton_clicked()
{
    outputfolder::change(
        this, false, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void ClippingWidget::on_openFolderButton_clicked()
{
    outputfolder::open(false);
}
