// Button agent: mouse states as properties on the target and its children at
// construction, click and toggle signals, and nothing at all while disabled.

#include "ButtonAgent.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a frame with an agent and sends it events directly, then the tests read the properties
// mousestate and selected back from the widgets and count the agent's signals. The order of the
// members matters, since they are initialised as declared: labels a and b exist when the agent is
// constructed, late does not, and the spies need the agent. The frame is the parent of the labels
// and deletes them. No window has to be shown and no real pointer is involved.
struct Fixture
{
    QFrame target;
    QLabel *a = new QLabel("a", &target);
    QLabel *b = new QLabel("b", &target);
    ButtonAgent *agent = new ButtonAgent(&target);
    QLabel *late = new QLabel("late", &target); // created after the agent
    QSignalSpy clicked{agent, SIGNAL(clicked(bool))};
    QSignalSpy toggled{agent, SIGNAL(toggled(bool))};

    // Mouse events carry the right button, so the tests also show that a click does not depend on
    // the left one. A press reports the button as held; moves and releases report none.
    bool send(QEvent::Type type)
    {
        if (type == QEvent::Enter || type == QEvent::Leave) {
            QEvent e(type);
            return QCoreApplication::sendEvent(&target, &e);
        }
        QMouseEvent e(type, QPointF(3, 3), Qt::RightButton,
                      type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                      Qt::NoModifier);
        return QCoreApplication::sendEvent(&target, &e);
    }
    QString state(QWidget *w) const { return w->property("mousestate").toString(); }
    bool allIn(const QString &s) const
    {
        // state() takes a non-const widget, and target is a const member inside this method; the
        // labels are pointers and need no cast.
        return state(const_cast<QFrame *>(&target)) == s && state(a) == s && state(b) == s;
    }
};

} // namespace

class TestButtonAgent : public QObject
{
    Q_OBJECT

private slots:
    void mouseStates()
    {
        Fixture f;
        f.send(QEvent::Enter);
        QVERIFY(f.allIn("hover"));
        // The property was never set on the late child, which is more than being empty or
        // "normal": the agent does not look for new children.
        QVERIFY(!f.late->property("mousestate").isValid());
        f.send(QEvent::MouseButtonPress);
        QVERIFY(f.allIn("pressed"));
        f.send(QEvent::MouseMove);
        QVERIFY(f.allIn("pressed"));
        // The press and the move alone must not click; the signal belongs to the release.
        QCOMPARE(f.clicked.count(), 0);
        f.send(QEvent::MouseButtonRelease);
        QVERIFY(f.allIn("hover"));
        QCOMPARE(f.clicked.count(), 1);
        QCOMPARE(f.clicked.at(0).at(0).toBool(), false);
        QCOMPARE(f.toggled.count(), 1);
        // toggled(true) announces the wish to be checked, but the agent does not check itself: the
        // Leave below gives "normal", where a checked agent gives "selected".
        QCOMPARE(f.toggled.at(0).at(0).toBool(), true);
        f.send(QEvent::Leave);
        QVERIFY(f.allIn("normal"));
        QVERIFY(!f.late->property("mousestate").isValid());
    }

    // Leaving the target between press and release does not cancel the click, unlike with a normal
    // push button.
    void releaseAfterLeavingStillClicks()
    {
        Fixture f;
        f.send(QEvent::Enter);
        f.send(QEvent::MouseButtonPress);
        f.send(QEvent::Leave);
        f.send(QEvent::MouseButtonRelease);
        QCOMPARE(f.clicked.count(), 1);
    }

    void checked()
    {
        Fixture f;
        f.agent->setChecked(true);
        QCOMPARE(f.target.property("selected").toString(), QString("true"));
        QCOMPARE(f.b->property("selected").toString(), QString("true"));
        QVERIFY(!f.target.property("mousestate").isValid()); // untouched
        // setChecked is silent, so code that sets the state from a signal handler does not set off
        // another round.
        QCOMPARE(f.clicked.count() + f.toggled.count(), 0);
        f.send(QEvent::Enter);
        f.send(QEvent::Leave);
        // While checked, the resting state after Leave is "selected" instead of "normal".
        QVERIFY(f.allIn("selected"));
        f.send(QEvent::MouseButtonPress);
        f.send(QEvent::MouseButtonRelease);
        QCOMPARE(f.clicked.count(), 1);
        // A checked agent still reports the click but does not toggle, so clicking it again cannot
        // uncheck it.
        QCOMPARE(f.toggled.count(), 0);
        f.agent->setChecked(false);
        QCOMPARE(f.a->property("selected").toString(), QString("false"));
        // No press goes before this release since the last click; the release alone is enough to
        // toggle.
        f.send(QEvent::MouseButtonRelease);
        QCOMPARE(f.toggled.count(), 1); // toggles again once unchecked
    }

    // The events reach the target through sendEvent although it is disabled, so it is the agent
    // that has to ignore them. An invalid property shows that it wrote nothing, not even "normal".
    void disabledPassesThrough()
    {
        Fixture f;
        f.target.setEnabled(false);
        for (QEvent::Type t :
             {QEvent::Enter, QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::Leave})
            f.send(t);
        QVERIFY(!f.target.property("mousestate").isValid());
        QCOMPARE(f.clicked.count() + f.toggled.count(), 0);
    }

    // The re-polish makes style-sheet selectors on the property take effect.
    void styleFollowsTheProperty()
    {
        Fixture f;
        f.a->setStyleSheet("QLabel { color: #00FF00; }"
                           "QLabel[mousestate=\"hover\"] { color: #FF0000; }");
        // The label is never shown, so its style sheet has to be applied by hand before the
        // palette can be read.
        f.a->ensurePolished();
        QCOMPARE(f.a->palette().color(QPalette::WindowText), QColor("#00FF00"));
        f.send(QEvent::Enter);
        QCOMPARE(f.a->palette().color(QPalette::WindowText), QColor("#FF0000"));
    }

    // A double click is an event type the agent does not act on: no state is written and no click
    // is counted.
    void otherEventsPassOn()
    {
        Fixture f;
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(&f.target, &dbl);
        QVERIFY(!f.target.property("mousestate").isValid());
        QCOMPARE(f.clicked.count(), 0);
    }
};

QTEST_MAIN(TestButtonAgent)
#include "tst_buttonagent.moc"
