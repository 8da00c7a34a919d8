// The window's view controls beyond the colours: equal scale decided by each map's columns until
// the user chooses, and the scale bar's menu entries, its unit and the tool tip that says why a
// map has no bar.

#include "host/session/HostOptions.h"
#include "host/window/ViewControls.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowSteps.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QAction* entry(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class tst_ViewControls : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        WindowSteps::keepSettingsIn(m_dir.path(), QStringLiteral("tst_ViewControls"));
    }
    void init() { QSettings().clear(); }

    void equalScaleFollowsTheColumnsUntilChosen()
    {
        {
            ViewControls controls;
            QMenu menu;
            controls.fillMenu(&menu, nullptr);
            ViewOptions* options = controls.options();
            controls.decideEqualScale(true);
            QVERIFY(options->values().equalScale && !options->values().equalScaleChosen);
            controls.decideEqualScale(false);
            QVERIFY(!options->values().equalScale);

            // The user's toggle wins over every later map's columns.
            QAction* equal = entry(menu, QStringLiteral("&Equal scale"));
            QVERIFY(equal);
            equal->trigger();
            QVERIFY(options->values().equalScale && options->values().equalScaleChosen);
            controls.decideEqualScale(false);
            QVERIFY(options->values().equalScale);
            equal->trigger();
            controls.decideEqualScale(true);
            QVERIFY(!options->values().equalScale);

            // Given back to the rule, the last map's columns decide at once, and later maps' too.
            QAction* byColumns = entry(menu, QStringLiteral("Equal scale by the &columns"));
            QVERIFY(byColumns && !byColumns->isChecked());
            byColumns->trigger();
            QVERIFY(options->values().equalScale && !options->values().equalScaleChosen);
            QVERIFY(equal->isChecked());
            controls.decideEqualScale(false);
            QVERIFY(!options->values().equalScale && !equal->isChecked());
            equal->trigger();
            QVERIFY(!byColumns->isChecked());
            equal->trigger(); // the user's last word: off
        }
        // The choice is kept for the next window.
        ViewControls next;
        next.decideEqualScale(true);
        QVERIFY(!next.options()->values().equalScale);

        // So is one made on the command line; without one, the columns decide again.
        QSettings().clear();
        ViewControls given;
        given.apply(HostOptions::parse({"host", "--no-equal-scale", "a.csv"}, QString()));
        given.decideEqualScale(true);
        QVERIFY(!given.options()->values().equalScale);
        QSettings().clear();
        ViewControls free;
        free.apply(HostOptions::parse({"host", "a.csv"}, QString()));
        free.decideEqualScale(true);
        QVERIFY(free.options()->values().equalScale);
    }

    void scaleBarEntrySaysWhyThereIsNone()
    {
        ViewControls controls;
        QMenu menu;
        controls.fillMenu(&menu, nullptr);
        QAction* bar = controls.scaleBarAction();
        QVERIFY(bar && bar->isCheckable() && !bar->isChecked());
        QVERIFY(menu.toolTipsVisible());
        bar->trigger();
        QVERIFY(controls.options()->values().scaleBar);

        controls.options()->reportAxes(QStringLiteral("x"), QStringLiteral("y"));
        QCOMPARE(bar->toolTip(), QStringLiteral("No scale bar for this map: X \"x\" and Y \"y\" share no unit by their "
                                                "names (such as x_um and y_um); set one with Scale bar unit..."));
        controls.options()->reportAxes(QStringLiteral("x_nm"), QStringLiteral("y_nm"));
        QVERIFY2(!bar->toolTip().startsWith(QLatin1String("No")) && bar->toolTip().contains(QLatin1String(" nm ")),
                 qPrintable(bar->toolTip()));

        // Kept with the other view options; the command line's unit goes over them.
        ViewControls next;
        QVERIFY(next.options()->values().scaleBar);
        next.apply(HostOptions::parse({"host", "--scale-bar-unit", "mm", "a.csv"}, QString()));
        QCOMPARE(next.options()->values().scaleBarUnit, QStringLiteral("mm"));
    }

    void unitAskedFor_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("unit");
        QTest::newRow("a unit") << "mm" << true << "mm";
        QTest::newRow("empty: from the names again") << "" << true << "";
        QTest::newRow("too long") << QString(20, 'u') << false << "cm";
    }

    void unitAskedFor()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, unit);
        ViewControls controls;
        ViewOptions::Values values;
        values.scaleBarUnit = QStringLiteral("cm");
        QVERIFY(controls.options()->setValues(values));
        QString refusal;
        ModalDriver driver([&](QWidget* widget) {
            if (auto* input = qobject_cast<QInputDialog*>(widget)) {
                QCOMPARE(input->textValue(), QStringLiteral("cm")); // the current unit to edit
                input->setTextValue(typed);
                // The refusal that may follow is a second modal dialog.
                if (!accepted) {
                    QTimer::singleShot(50, [&refusal] {
                        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                            refusal = box->text();
                            box->accept();
                        }
                    });
                }
                input->accept();
            }
        });
        QCOMPARE(controls.askScaleBarUnit(), accepted);
        QVERIFY(driver.handled());
        QCOMPARE(controls.options()->values().scaleBarUnit, unit);
        // A unit given is a bar asked for.
        QCOMPARE(controls.options()->values().scaleBar, accepted && !unit.isEmpty());
        if (!accepted)
            QVERIFY2(refusal.contains(QLatin1String("at most 16 characters")), qPrintable(refusal));
    }
};

QTEST_MAIN(tst_ViewControls)
#include "tst_ViewControls.moc"
