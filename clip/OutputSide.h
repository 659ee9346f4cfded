#pragma once

#include "MediaProfile.h"
#include "OutputPlan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>

#include <memory>

class BatchQueue;
class OutputItem;
class QCheckBox;
class QListWidget;
class QPushButton;
class QStackedWidget;

// The output half of the cut and extraction pages: the fragment rows, their
// batch, the running count that guards the clear button, and removed rows kept
// a few seconds for undo. The pages forward their slots to it.
class OutputSide : public QObject
{
    Q_OBJECT
public:
    struct Form
    {
        QListWidget *list;
        QPushButton *clearButton;
        QPushButton *startButton;
        QStackedWidget *footer; // page 1 while a batch runs
    };

    // `mode` is the rows' mode: 0 cut, 1 extract.
    OutputSide(int mode, const Form &form, QObject *parent = nullptr);
    ~OutputSide() override;

    // Pieces of no length are refused with show_notexist: they would write a
    // file nothing can play.
    void addRows(const MediaProfile &profile, const QList<outputplan::Piece> &pieces);
    void startBatch();
    void clear();
    void tickAll(bool on);
    void undo();
    void cancelUndo();

    bool hasPendingUndo() const { return !removed.isEmpty(); }
    // A batch runs or any row runs.
    bool isWorking() const;
    int rowCount() const;
    OutputItem *row(int index) const;
    int runningCount() const;

signals:
    void show_undo(int count);
    void hide_undo();
    void show_notexist(QString text);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Entry;
    struct Removed
    {
        OutputItem *row;
        QElapsedTimer age;
    };

    void attach(OutputItem *row);
    void append(OutputItem *row);
    OutputItem *detachedCopy(OutputItem *row);
    void item_succ(bool ok);
    void item_remove();
    void item_started();
    void batchEnded();
    void keepRemoved(OutputItem *copy);

    int mode;
    Form form;
    BatchQueue *queue;
    QHash<OutputItem *, std::shared_ptr<Entry>> entries;
    QList<Removed> removed;
    int undoTimerId = -1;
    int running = 0;
    mutable QMutex runningMutex;
};
