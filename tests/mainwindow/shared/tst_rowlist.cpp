// Rows listed together, whose forms join them when they come into their list's view.

#include "RowList.h"

#include <QBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <memory>

class Row : public QWidget
{
    Q_OBJECT
public:
    explicit Row(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *form = new QWidget;
        form->setMinimumHeight(40);
        form->setMaximumHeight(40);
        button = new QPushButton(QStringLiteral("go"), form);
        button->setObjectName(QStringLiteral("goButton"));
        (new QVBoxLayout(form))->addWidget(button);
        late = new LateForm(this, form, [this] { ++shown; });
    }

    QPointer<QPushButton> button;
    LateForm *late;
    int shown = 0;
    int clicks = 0;

public slots:
    void on_goButton_clicked() { ++clicks; }
    void on_goButton_toggled(bool) { ++toggles; }

public:
    int toggles = 0;
};

class TestRowList : public QObject
{
    Q_OBJECT

    static constexpr int kRows = 50;

    // A list that shows about five rows of 40 px.
    std::unique_ptr<QListWidget> makeList(QList<Row *> &rows)
    {
        auto list = std::make_unique<QListWidget>();
        list->resize(300, 200);
        list->viewport()->setStyleSheet(QStringLiteral("Row QPushButton { color: red; }"));
        list->show();
        if (!QTest::qWaitForWindowExposed(list.get()))
            qWarning("the list was not shown");
        QList<QWidget *> made;
        for (int i = 0; i < kRows; ++i) {
            auto *row = new Row(list->viewport());
            row->setFixedSize(280, 40);
            rows << row;
            made << row;
        }
        rowlist::append(list.get(), made);
        return list;
    }
    static int shownRows(const QList<Row *> &rows)
    {
        int n = 0;
        for (Row *row : rows)
            n += row->late->isShown();
        return n;
    }

private slots:
    void formsComeWhenSeen()
    {
        QList<Row *> rows;
        auto list = makeList(rows);
        // The rows in view have their forms as soon as they are listed.
        QVERIFY(rows.first()->late->isShown());
        QCOMPARE(rows.first()->button->parentWidget()->parentWidget(), rows.first());
        QCOMPARE(rows.first()->shown, 1);
        // The others are neither in the row nor polished against the list's sheet.
        Row *last = rows.last();
        QVERIFY(!last->late->isShown());
        QVERIFY(!last->isAncestorOf(last->button));
        QVERIFY(!last->button->testAttribute(Qt::WA_WState_Polished));
        QVERIFY(shownRows(rows) < 10);
        QTest::qWait(50);
        QVERIFY(shownRows(rows) < 10);

        // Their slots by name work before they are seen.
        last->button->click();
        QCOMPARE(last->clicks, 1);
        last->button->setCheckable(true);
        last->button->toggle();
        QCOMPARE(last->toggles, 1);

        // Scrolled into view, a row takes its form, once, with the list's looks.
        list->scrollToBottom();
        QTRY_VERIFY(last->late->isShown());
        QVERIFY(last->isAncestorOf(last->button));
        QVERIFY(last->button->isVisible());
        QVERIFY(last->button->testAttribute(Qt::WA_WState_Polished));
        QVERIFY(last->button->style()->inherits("QStyleSheetStyle"));
        QCOMPARE(last->shown, 1);
        list->scrollToTop();
        list->scrollToBottom();
        QTest::qWait(50);
        QCOMPARE(last->shown, 1);
        QVERIFY(shownRows(rows) < 20);

        // A taller list shows more rows.
        list->scrollToTop();
        list->resize(300, 1000);
        QTRY_VERIFY(rows.at(20)->late->isShown());
    }

    // A row made anywhere but in a list takes its form at once, with its bounds.
    void rowOutsideAList()
    {
        Row alone;
        QVERIFY(alone.late->isShown());
        QVERIFY(alone.isAncestorOf(alone.button));
        QCOMPARE(alone.minimumHeight(), 40);
        QCOMPARE(alone.maximumHeight(), 40);

        QWidget host;
        auto *hosted = new Row(&host);
        QVERIFY(hosted->late->isShown());
    }

    // A row that goes unseen takes its form with it.
    void unseenFormGoesWithTheRow()
    {
        QList<Row *> rows;
        auto list = makeList(rows);
        Row *last = rows.last();
        QVERIFY(!last->late->isShown());
        QPointer<QPushButton> button = last->button;
        delete list->takeItem(kRows - 1);
        delete last;
        QVERIFY(button.isNull());
    }
};

QTEST_MAIN(TestRowList)
#include "tst_rowlist.moc"
