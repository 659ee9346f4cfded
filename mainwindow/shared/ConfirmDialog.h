#pragma once

#include "HeaderDrag.h"

#include <QDialog>

namespace Ui {
class ConfirmDialog;
}

// The system's one yes/no question. Only QDialog::Accepted lets the caller act; the
// button named acceptButton is the cancel button and rejects.
class ConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConfirmDialog(QWidget *parent = nullptr);
    ~ConfirmDialog() override;

    void setCancelMergeText();
    void setCancelCutText();
    void setCancelExtractText();
    void setCancelConvertText();

    // Asks modally over `parent`, in the form `variant` sets (the default question
    // without one): true only when confirmed and `parent` is still there.
    static bool ask(QWidget *parent, void (ConfirmDialog::*variant)() = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setVariant(const char *icon, const QString &question);

    Ui::ConfirmDialog *ui;
    HeaderDrag m_drag;
};
