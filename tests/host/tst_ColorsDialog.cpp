// The window's view options: the View menu, the "Colours..." dialog and the settings they are
// kept under between runs.

#include "data/ViewOptions.h"
#include "host/session/HostOptions.h"
#include "host/window/ColorsDialog.h"
#include "host/window/RangeHistogram.h"
#include "host/window/ViewControls.h"
#include "plugin/DIContainer.h"
#include "tests/support/WindowSteps.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QtTest>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The dialog's controls by their object names.
struct Form
{
    // The dialog owns these widgets and Form only keeps pointers found by object name, so a Form
    // must not outlive its dialog.
    explicit Form(ColorsDialog& dialog)
        : comboBox_colorMap(dialog.findChild<QComboBox*>("comboBox_colorMap"))
        , checkBox_reversed(dialog.findChild<QCheckBox*>("checkBox_reversed"))
        , comboBox_range(dialog.findChild<QComboBox*>("comboBox_range"))
        , spinBox_low(dialog.findChild<QDoubleSpinBox*>("spinBox_low"))
        , spinBox_high(dialog.findChild<QDoubleSpinBox*>("spinBox_high"))
        , label_problem(dialog.findChild<QLabel*>("label_problem"))
    {
    }
    QComboBox* comboBox_colorMap;
    QCheckBox* checkBox_reversed;
    QComboBox* comboBox_range;
    QDoubleSpinBox* spinBox_low;
    QDoubleSpinBox* spinBox_high;
    QLabel* label_problem;
};

} // namespace

// Drives ColorsDialog, its RangeHistogram and ViewControls through their widgets and checks what
// ends up in ViewOptions and in QSettings.
class tst_ColorsDialog : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // m_dir lives as long as the test object, so the directory given here serves every test
        // function.
        WindowSteps::keepSettingsIn(m_dir.path(), QStringLiteral("tst_ColorsDialog"));
    }
    // init runs before each test function; clearing the settings stops values that one test saves,
    // such as those of ViewControls, from leaking into the next.
    void init() { QSettings().clear(); }

    void dialogAppliesSoundValuesOnly()
    {
        ViewOptions options;
        QSignalSpy changed(&options, &ViewOptions::changed);
        ColorsDialog dialog(&options);
        Form f(dialog);
        Form* form = &f;
        QCOMPARE(form->comboBox_colorMap->currentText(), QStringLiteral("blue-green-red"));
        // The default range mode is the full range, which has no low or high end, so the spin
        // boxes start disabled.
        QVERIFY(!form->spinBox_low->isEnabled()); // full range has no ends

        form->comboBox_colorMap->setCurrentText(QStringLiteral("plasma"));
        form->checkBox_reversed->setChecked(true);
        form->comboBox_range->setCurrentIndex(ViewOptions::ManualRange);
        QVERIFY(form->spinBox_low->isEnabled());
        // Low 5 above high 2 makes apply refuse and show the problem; options are untouched, with
        // no changed signal and still the default values.
        form->spinBox_low->setValue(5);
        form->spinBox_high->setValue(2);
        QVERIFY(!dialog.apply());
        QVERIFY(form->label_problem->text().contains(QLatin1String("minimum must be below")));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(options.values(), ViewOptions::Values());

        // Once high is 50, the one apply sends every pending edit together, colour map and
        // reversed included, and emits changed once.
        form->spinBox_high->setValue(50);
        QVERIFY(dialog.apply());
        QVERIFY(form->label_problem->text().isEmpty());
        QCOMPARE(changed.count(), 1);
        const ViewOptions::Values applied = options.values();
        QCOMPARE(applied.colorMap, QStringLiteral("plasma"));
        QVERIFY(applied.reversed);
        QCOMPARE(int(applied.rangeMode), int(ViewOptions::ManualRange));
        QCOMPARE(applied.rangeLow, 5.0);
        QCOMPARE(applied.rangeHigh, 50.0);
    }

    void switchingRangeKindsKeepsWhatWasTyped()
    {
        ViewOptions options;
        ColorsDialog dialog(&options);
        Form f(dialog);
        Form* form = &f;
        // Percentiles show their own defaults 1 and 99, capped at 100; each range kind keeps its
        // own pair, so 5 comes back for percentiles and -3, 3 for the manual range.
        form->comboBox_range->setCurrentIndex(ViewOptions::Percentiles);
        QCOMPARE(form->spinBox_low->value(), 1.0);
        QCOMPARE(form->spinBox_high->value(), 99.0);
        QCOMPARE(form->spinBox_high->maximum(), 100.0);
        form->spinBox_low->setValue(5);
        form->comboBox_range->setCurrentIndex(ViewOptions::ManualRange);
        form->spinBox_low->setValue(-3);
        form->spinBox_high->setValue(3);
        form->comboBox_range->setCurrentIndex(ViewOptions::Percentiles);
        QCOMPARE(form->spinBox_low->value(), 5.0);
        form->comboBox_range->setCurrentIndex(ViewOptions::ManualRange);
        QCOMPARE(form->spinBox_low->value(), -3.0);
        QCOMPARE(form->spinBox_high->value(), 3.0);
    }

    void histogramHandlesSetAManualRange()
    {
        ViewOptions options;
        ColorsDialog dialog(&options);
        Form form(dialog);
        std::vector<double> values;
        for (int i = 0; i < 100; ++i)
            values.push_back(i);
        // The NaN is appended as a 101st value, yet the counts below must add up to 100.
        values.push_back(std::numeric_limits<double>::quiet_NaN()); // not counted
        dialog.setColumnValues(values);
        dialog.resize(400, 300);
        dialog.show();
        // The handles are dragged by pixel position, so the dialog has to be shown at its size
        // before toPixel is used.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        RangeHistogram* histogram = dialog.histogram();
        QCOMPARE(std::accumulate(histogram->counts().begin(), histogram->counts().end(), qint64(0)), qint64(100));
        // Full range: the handles at the ends of the values.
        QCOMPARE(histogram->low(), 0.0);
        QCOMPARE(histogram->high(), 99.0);

        QSignalSpy moved(histogram, &RangeHistogram::rangeChanged);
        const int y = histogram->height() / 2;
        // The press lands 1 pixel right of the low handle at 0, so it grabs that handle; the move
        // is sent directly so that it carries the held left button.
        QTest::mousePress(histogram, Qt::LeftButton, Qt::NoModifier, QPoint(int(histogram->toPixel(0.0)) + 1, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(histogram->toPixel(30.0), y), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(histogram, &move);
        QTest::mouseRelease(histogram, Qt::LeftButton, Qt::NoModifier, QPoint(int(histogram->toPixel(30.0)), y));
        // One rangeChanged for the whole drag; the dialog switches to the manual range with low
        // near 30 and high left at 99, and the 0.5 tolerance allows for rounding to pixels.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(form.comboBox_range->currentIndex(), int(ViewOptions::ManualRange));
        QVERIFY2(std::abs(form.spinBox_low->value() - 30.0) < 0.5,
                 qPrintable(QString::number(form.spinBox_low->value())));
        QCOMPARE(form.spinBox_high->value(), 99.0);
        // apply carries the dragged low end into the options.
        QVERIFY(dialog.apply());
        QCOMPARE(int(options.values().rangeMode), int(ViewOptions::ManualRange));
        QVERIFY(std::abs(options.values().rangeLow - 30.0) < 0.5);

        // Percentiles put the handles on the values at those ranks.
        form.comboBox_range->setCurrentIndex(ViewOptions::Percentiles);
        // With the values 0..99, the 10th and 90th percentiles fall on the values 9 and 89, and
        // the handles move there as soon as the spin boxes change.
        form.spinBox_low->setValue(10);
        form.spinBox_high->setValue(90);
        QCOMPARE(histogram->low(), 9.0);
        QCOMPARE(histogram->high(), 89.0);
    }

    void controlsKeepTheValuesAndServeTheNode()
    {
        {
            // Inner scope: the controls are gone before the saved settings are read back below.
            ViewControls controls;
            DIContainer container;
            controls.registerIn(container);
            // The container serves the very ViewOptions object the controls own, compared by
            // pointer.
            QCOMPARE(container.get<ViewOptions>(), controls.options());

            QMenu menu;
            controls.fillMenu(&menu, nullptr);
            QAction* turbo = nullptr;
            QAction* reversed = nullptr;
            // Colour maps sit in a submenu and are found through action->menu(); the reversed
            // toggle is a top-level action whose text carries the & mnemonic.
            for (QAction* action : menu.actions()) {
                if (action->menu()) {
                    for (QAction* map : action->menu()->actions())
                        if (map->text() == QLatin1String("turbo"))
                            turbo = map;
                } else if (action->text() == QLatin1String("&Reversed colours")) {
                    reversed = action;
                }
            }
            QVERIFY(turbo && reversed);
            // Menu actions change the options directly, with no dialog, and the chosen map stays
            // checked.
            turbo->trigger();
            reversed->trigger();
            QCOMPARE(controls.options()->values().colorMap, QStringLiteral("turbo"));
            QVERIFY(controls.options()->values().reversed);
            QVERIFY(turbo->isChecked());

            // The command line goes over the kept values, option by option.
            const HostOptions given = HostOptions::parse({"host", "--range", "p5,p95", "a.csv"}, QString());
            QVERIFY2(given.error.isEmpty(), qPrintable(given.error));
            controls.apply(given);
            QCOMPARE(controls.options()->values().colorMap, QStringLiteral("turbo"));
            QCOMPARE(int(controls.options()->values().rangeMode), int(ViewOptions::Percentiles));
        }
        // Kept under their own key, and found again by the next window.
        QCOMPARE(QSettings().value(ViewControls::settingsKey).toMap().value("colorMap").toString(),
                 QStringLiteral("turbo-reversed"));
        // A new ViewControls reads the saved values back: the turbo map, and the high end 95 that
        // came from p95 on the command line.
        ViewControls next;
        QCOMPARE(next.options()->values().colorMap, QStringLiteral("turbo"));
        QCOMPARE(next.options()->values().rangeHigh, 95.0);

        // Settings edited by hand into nonsense fall back to the defaults.
        QSettings().setValue(ViewControls::settingsKey, QVariantMap{{"colorMap", "nonsense"}, {"range", 12}});
        // Unusable saved values give the plain defaults of ViewOptions::Values().
        ViewControls broken;
        QCOMPARE(broken.options()->values(), ViewOptions::Values());
    }
};

// QTEST_MAIN builds a full application, which the shown dialogs and the menu need.
QTEST_MAIN(tst_ColorsDialog)
#include "tst_ColorsDialog.moc"
