// The mapping node end to end through the built plug-in: registration, a dataset in, the map,
// legend and titles on screen; the confirmation rule, restored settings, and column changes,
// restarts and destruction while a computation runs.

#include "charts/AxisGraphicsWidget.h"
#include "charts/AxisMapping.h"
#include "charts/ChartXY.h"
#include "charts/ColorbarGraphicsWidget.h"
#include "charts/GraphicsViewport.h"
#include "charts/Legend.h"
#include "charts/PlotMap.h"
#include "charts/QColorInterpolator.h"
#include "data/AlgorithmOperation.h"
#include "data/ViewOptions.h"
#include "mapping/MappingNode.h"
#include "plugin/AbstractNodeFactory.h"
#include "plugin/DIContainer.h"
#include "plugin/Toolkit.h"
#include "tests/support/PlotCells.h"
#include "tests/support/TestDatasets.h"
#include "tests/support/TestPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPluginLoader>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>

namespace {

// The module carries its own copy of the library's classes. qobject_cast compares meta-object
// addresses and so does not recognise the module's objects; the class name does, and both copies
// come from the same sources and build, hence the same layout.
template <typename T>
T* moduleCast(QObject* object)
{
    // Only an exact class-name match passes: a null object, another class or even a subclass of T
    // with its own name yields null, so callers can test the result like a qobject_cast.
    if (!object || qstrcmp(object->metaObject()->className(), T::staticMetaObject.className()) != 0)
        return nullptr;
    // No inheritance check is made here; the cast rests only on the matching name and on both
    // copies sharing one layout.
    return static_cast<T*>(object);
}

// Each channel may differ by up to 8 and alpha is not compared; for example (250, 3, 4) passes for
// pure red, since the differences 5, 3 and 4 all stay within 8.
bool sameColor(QRgb pixel, const QColor& expected)
{
    // Building the colour from the QRgb gives the grabbed pixel's channels for the per-channel
    // comparison below.
    const QColor actual = QColor::fromRgb(pixel);
    return qAbs(actual.red() - expected.red()) <= 8 && qAbs(actual.green() - expected.green()) <= 8
           && qAbs(actual.blue() - expected.blue()) <= 8;
}

} // namespace

// Each test function gets a fresh node from init(); cleanup() deletes it and fails the test if any
// error message reached this thread in the meantime.
class tst_MappingNode : public QObject
{
    Q_OBJECT
private:
    // Kept as a member so the plug-in stays loaded, and the factory and nodes it made stay usable,
    // for the whole run.
    QPluginLoader m_loader;
    // Taken from the loader's root instance in initTestCase; every node is made through it.
    Toolkit* m_toolkit = nullptr;
    // The single factory the toolkit lists; init() calls it once per test function.
    nodeweft::AbstractNodeFactory* m_factory = nullptr;
    // Set by init() and deleted by cleanup(); tests that delete the node themselves reset it to
    // null, so the later delete does nothing.
    MappingNode* m_node = nullptr;
    // Completions and errors come from a pool thread: counted once they reached this thread.
    int m_completed = 0;
    // Filled by recordError through a queued connection, so only errors whose events this thread
    // has already processed appear here.
    QStringList m_errors;
    // Created in init() and reset in cleanup() before the node is deleted, so the spy never
    // outlives its sender.
    std::unique_ptr<QSignalSpy> m_shown;
    // Point at locals of one round of destroyedWhileComputing and are null at all other times, so
    // countLateSignal counts nothing outside it.
    std::atomic<bool>* m_deleted = nullptr; // destroyedWhileComputing's flags
    std::atomic<int>* m_afterDeletion = nullptr;
    // Counts configurationChanged from init() on; titleTypedInTheForm and sameDatasetTwice assert
    // exact totals.
    std::unique_ptr<QSignalSpy> m_configurationChanged;

    // Looks up a child by object name anywhere below the node's window; a missing name gives null,
    // which the callers dereference, so the form's names are part of what these tests check.
    template <typename W>
    W* form(const char* name) const
    {
        return m_node->widget()->findChild<W*>(QLatin1String(name));
    }

    // Slots and signals go through the meta-object, so the module's code runs, not this test's
    // copy of it.
    void call(const char* slot) { QVERIFY(QMetaObject::invokeMethod(m_node, slot)); }
    // The dataset goes through the meta-object as an argument; QVERIFY only returns from this
    // helper, so a failed call still marks the test as failed.
    void input(const Matrix& m) { QVERIFY(QMetaObject::invokeMethod(m_node, "input", Q_ARG(Matrix, m))); }

    // The completion slot runs through a queued connection, so it only advances while qWaitFor
    // processes events; the limit is 60 seconds.
    bool waitForCompletions(int count)
    {
        return QTest::qWaitFor([&] { return m_completed >= count; }, 60000);
    }
    bool confirmationShown() const
    {
        // The confirmation counts as shown only when neither the label nor the compute button is
        // hidden; one of them alone is not enough.
        return !form<QLabel>("label_warning")->isHidden() && !form<QPushButton>("button_compute")->isHidden();
    }
    bool progressShown() const
    {
        // Same rule for the progress label and bar together.
        return !form<QLabel>("label_progress")->isHidden() && !form<QProgressBar>("progressBar")->isHidden();
    }
    // Where a data point lies in the node's window.
    QPoint windowPixel(double x, double y) const
    {
        // Each axis's mapping turns a data coordinate into a pixel in the chart's viewport.
        Charts::ChartXY* chart = m_node->chart();
        // X uses the bottom axis and Y the left one, the same axes whose titles datasetBecomesAMap
        // checks.
        const QPointF inViewport(Charts::AxisMapping(*chart->existingAxis(Charts::Axis::BOTTOM)->axis()).toPixel(x),
                                 Charts::AxisMapping(*chart->existingAxis(Charts::Axis::LEFT)->axis()).toPixel(y));
        // The chart is drawn in the first graphics view found in the node's window.
        auto* view = m_node->widget()->findChild<QGraphicsView*>();
        // Viewport item coordinates go to the scene and then into the view's own coordinates.
        const QPoint inView = view->mapFromScene(chart->viewport()->mapToScene(inViewport));
        // The view's viewport widget is mapped to the node's window, the widget that grab()
        // images, so the point indexes the grabbed image directly.
        return view->viewport()->mapTo(m_node->widget(), inView);
    }
    // Whether most of the 5 x 5 pixels around the point have the colour (grid lines may cross).
    static bool mostlyColored(const QImage& image, QPoint at, const QColor& color)
    {
        // Counts the 25 pixels from (-2, -2) to (2, 2) around the point that match the colour.
        int matching = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                matching += sameColor(image.pixel(at + QPoint(dx, dy)), color) ? 1 : 0;
        // A majority of 25 is 13: one grid line across the square removes at most 5 pixels and
        // leaves 20, and two crossing lines remove 9 and leave 16, both still enough.
        return matching >= 13;
    }

private slots:
    // Loads the plug-in from the test build's plug-in directory and checks that it registers
    // exactly one node factory with the expected metadata.
    void initTestCase()
    {
        m_loader.setFileName(QDir(TestPaths::pluginDir()).absoluteFilePath(QStringLiteral("libZuvuzerAvaduzo.so")));
        // A failed load or cast leaves null, and the loader's error string becomes the failure
        // message.
        m_toolkit = qobject_cast<Toolkit*>(m_loader.instance());
        QVERIFY2(m_toolkit, qPrintable(m_loader.errorString()));
        // Registration runs before the factories are read.
        m_toolkit->registerNodes();
        // The whole list is copied, and its size must be exactly one.
        const QVector<nodeweft::FactoryInfo> factories = m_toolkit->nodeFactories();
        QCOMPARE(factories.size(), 1);
        const nodeweft::FactoryInfo& info = factories.first();
        QCOMPARE(info.name, QStringLiteral("MappingNode"));
        QCOMPARE(info.category, QStringLiteral("Visualizers"));
        QCOMPARE(info.title, QStringLiteral("Mapping plot"));
        QCOMPARE(info.description, QStringLiteral("Combine metadata values into 2D raster."));
        // The factory record must point back at the toolkit instance it came from.
        QCOMPARE(info.toolkit, m_toolkit);
        // Kept for init(), which makes each test's node through it.
        m_factory = info.factory;
        QVERIFY(m_factory);
    }

    void init()
    {
        // The factory gives the node no parent, so this test owns it and deletes it in cleanup().
        nodeweft::Node* made = m_factory->create();
        QVERIFY(made);
        QVERIFY(!made->parent());
        // The node comes from the module's copy of the class, which is why moduleCast and not
        // qobject_cast is used.
        m_node = moduleCast<MappingNode>(made);
        // On failure the message names the class that was actually made.
        QVERIFY2(m_node, made->metaObject()->className());
        m_completed = 0;
        m_errors.clear();
        // Both connections are queued: completions and errors raised on a pool thread are counted
        // only once their events reach this thread.
        connect(m_node, SIGNAL(fillingCompleted()), this, SLOT(countCompletion()), Qt::QueuedConnection);
        connect(m_node, SIGNAL(error(QString)), this, SLOT(recordError(QString)), Qt::QueuedConnection);
        // The spies exist before any slot is called, so every show and configuration change of the
        // test is counted.
        m_shown = std::make_unique<QSignalSpy>(m_node, SIGNAL(show(QWidget*)));
        m_configurationChanged = std::make_unique<QSignalSpy>(m_node, SIGNAL(configurationChanged()));
        // A fixed window size keeps the pixel positions of the grabbed chart the same from run to
        // run.
        m_node->widget()->resize(903, 658);
    }

    void cleanup()
    {
        // The spies go first, while their sender still exists.
        m_shown.reset();
        m_configurationChanged.reset();
        delete m_node;
        m_node = nullptr;
        // Checked after the node has gone; any error that reached this thread during the test
        // fails it here.
        QCOMPARE(m_errors, QStringList());
    }

    void countCompletion() { ++m_completed; }
    void recordError(const QString& message) { m_errors.append(message); }

    // Checks the node's form, meta-object and property record as they are right after
    // construction, before any dataset.
    void formAtConstruction()
    {
        // The first method the node's class adds is fillingCompleted().
        QCOMPARE(m_node->metaObject()->method(m_node->metaObject()->methodOffset()).methodSignature(),
                 QByteArray("fillingCompleted()"));
        // Its last method is onFillingCompleted().
        QCOMPARE(m_node->metaObject()->method(m_node->metaObject()->methodCount() - 1).methodSignature(),
                 QByteArray("onFillingCompleted()"));
        // The class adds exactly 16 methods of its own.
        QCOMPARE(m_node->metaObject()->methodCount() - m_node->metaObject()->methodOffset(), 16);
        // Before any dataset the confirmation is hidden while the progress display is not.
        QVERIFY(!confirmationShown());
        QVERIFY(progressShown());
        QVERIFY(form<QLabel>("label_warning")->wordWrap());
        QCOMPARE(form<QDoubleSpinBox>("spinBox_xScale")->decimals(), 4);
        QCOMPARE(form<QDoubleSpinBox>("spinBox_yScale")->minimum(), 0.0001);
        QCOMPARE(form<QDoubleSpinBox>("spinBox_yScale")->maximum(), 1000.0);
        QCOMPARE(form<QWidget>("widget")->maximumWidth(), 420);
        QCOMPARE(m_node->chart()->plots().size() >= 1, true);
        QVERIFY(m_node->chart()->plots().contains(m_node->plot()));

        // One description is expected, with one Matrix input and seven properties.
        const QVector<NodeDescription> descriptions = m_node->descriptions();
        QCOMPARE(descriptions.size(), 1);
        QCOMPARE(descriptions.first().inputs, QVector<QString>{QStringLiteral("1input(Matrix)")});
        QStringList keys;
        for (const QVariantMap& property : descriptions.first().properties)
            keys << property.value("name").toString();
        // Property order matters: xScaleRescalesTheShownMap reads xScale at index 4.
        QCOMPARE(keys, QStringList({"title", "xAxis", "yAxis", "zAxis", "xScale", "yScale", "smooth"}));
        // The first property, title, defaults to "Mapping" and the last, smooth, to "false".
        QCOMPARE(descriptions.first().properties.first().value("value").toString(), QStringLiteral("Mapping"));
        QCOMPARE(descriptions.first().properties.last().value("value").toString(), QStringLiteral("false"));
    }

    // Feeds a small dataset, waits for the map, then checks titles, legend and form, and finally
    // the colours actually drawn in the window.
    void datasetBecomesAMap()
    {
        // Three columns of two rows; (2, 1) stays empty.
        const Matrix dataset = TestDatasets::make(
            {"x", "y", "z"}, {{0, 0, "red"}, {1, 0, "blue"}, {2, 0, "green"}, {0, 1, "blue"}, {1, 1, "red"}});
        // The colour column is chosen before the dataset arrives.
        m_node->valueChanged(QStringLiteral("zAxis"), QStringLiteral("z"));
        // As the host does, each run starts with computationStarted and then the input.
        call("computationStarted");
        input(dataset);
        // show and configurationChanged are emitted during input itself, so they are counted
        // before waiting for the map.
        QCOMPARE(m_shown->count(), 1);
        QCOMPARE(m_shown->first().first().value<QWidget*>(), m_node->widget());
        QCOMPARE(m_configurationChanged->count(), 1);
        // Completion is counted only once the queued signal has reached this thread.
        QVERIFY(waitForCompletions(1));
        QVERIFY(!progressShown());
        QVERIFY(!confirmationShown());

        Charts::ChartXY* chart = m_node->chart();
        QCOMPARE(chart->title(), QStringLiteral("Mapping"));
        QCOMPARE(chart->existingAxis(Charts::Axis::BOTTOM)->title(), QStringLiteral("x"));
        QCOMPARE(chart->existingAxis(Charts::Axis::LEFT)->title(), QStringLiteral("y"));
        QCOMPARE(chart->legends(Charts::Axis::RIGHT).size(), 1);
        QCOMPARE(chart->legends(Charts::Axis::RIGHT).first()->title(), QStringLiteral("z"));
        // The legend on the right must list five entries for this dataset.
        QCOMPARE(chart->legends(Charts::Axis::RIGHT).first()->entries().size(), 5);
        QCOMPARE(m_node->widget()->windowTitle(), QStringLiteral("Mapping"));
        QCOMPARE(form<QComboBox>("comboBox_xValues")->currentText(), QStringLiteral("x"));
        QCOMPARE(form<QComboBox>("comboBox_zValues")->currentText(), QStringLiteral("z"));
        // The bar may reach 100 later than the completion, so it is waited for separately, for up
        // to 10 seconds.
        QVERIFY(QTest::qWaitFor([&] { return form<QProgressBar>("progressBar")->value() == 100; }, 10000));

        m_node->widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_node->widget()));
        // Pending events run once the window is exposed, before anything is grabbed.
        QCoreApplication::processEvents();
        // Only the second grab's image is compared.
        m_node->widget()->grab(); // lays the chart out for the window's size
        const QImage image = m_node->widget()->grab().toImage();
        struct Expected
        {
            double x, y;
            QColor color;
        };
        // Green is allowed the same tolerance of 8 per channel as the other colours.
        const Expected cells[] = {{0, 0, QColor(255, 0, 0)},
                                  {1, 0, QColor(0, 0, 255)},
                                  {2, 0, QColor(5, 217, 5)},
                                  {0, 1, QColor(0, 0, 255)},
                                  {1, 1, QColor(255, 0, 0)}};
        for (const Expected& cell : cells) {
            // The window pixel at the centre of each filled cell.
            const QPoint at = windowPixel(cell.x, cell.y);
            // On failure the message gives both the data cell and the window pixel that was
            // checked.
            QVERIFY2(
                mostlyColored(image, at, cell.color),
                qPrintable(
                    QStringLiteral("cell (%1, %2) at pixel (%3, %4)").arg(cell.x).arg(cell.y).arg(at.x()).arg(at.y())));
        }
        // The one cell without a row.
        const QPoint empty = windowPixel(2, 1);
        // It must match none of the expected colours, so nothing was drawn there.
        for (const Expected& cell : cells)
            QVERIFY(!mostlyColored(image, empty, cell.color));
    }

    // The zAxis column is left at "z" (restored), x and y as given.
    void plainLookWithoutViewOptions()
    {
        // As in the other tests, the colour column is set first, then the run is started and the
        // data fed.
        m_node->valueChanged(QStringLiteral("zAxis"), QStringLiteral("z"));
        call("computationStarted");
        // Judging by the values the later tests assert, the grid fixture gives z = x + 1000 y,
        // here from 0 at (0, 0) to 2003 at (3, 2).
        input(TestDatasets::grid(4, 3));
        QVERIFY(waitForCompletions(1));
        const Charts::Legend* legend = m_node->chart()->legends(Charts::Axis::RIGHT).first();
        // Without the view-options service the legend holds one colour bar: three labels, 150
        // high, blue at the low end and red at the high end.
        QCOMPARE(legend->colorbars().size(), 1);
        const Charts::ColorbarGraphicsWidget* bar = legend->colorbars().first();
        QCOMPARE(bar->labels().size(), 3);
        QCOMPARE(bar->barHeight(), quint64(150));
        QCOMPARE(bar->interpolator()->interpolate(0.0), QColor(Qt::blue));
        QCOMPARE(bar->interpolator()->interpolate(1.0), QColor(Qt::red));
        // The smallest z, at (0, 0), gets the low colour and the largest, at (3, 2), the high one.
        QCOMPARE(m_node->plot()->cellAt(0, 0).colour, QColor(Qt::blue));
        QCOMPARE(m_node->plot()->cellAt(3, 2).colour, QColor(Qt::red));
    }

    // A colour-map change from the view-options service repaints the shown cells and legend at
    // once from the stored cell values, without a new computation.
    void viewOptionsRecolorWithoutRecomputing()
    {
        // The service and its container are locals; the node must be deleted before they go, which
        // the end of this test does.
        ViewOptions options;
        DIContainer container;
        // The service is registered under its type's name.
        container.entry(type_name<ViewOptions>(), true).object = &options;
        // Called directly, so the node holds the service before the dataset comes.
        QVERIFY(QMetaObject::invokeMethod(m_node, "dependencyInjectorChanged", Qt::DirectConnection,
                                          Q_ARG(DIContainer*, &container)));
        // Counts the map reports the node sends to the service.
        QSignalSpy reported(&options, &ViewOptions::mapReported);
        m_node->valueChanged(QStringLiteral("zAxis"), QStringLiteral("z"));
        call("computationStarted");
        input(TestDatasets::grid(10, 10));
        QVERIFY(waitForCompletions(1));
        // Exactly one report follows the first map, and its first argument is 0.
        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.first().first().toLongLong(), 0);

        ViewOptions::Values viridis;
        viridis.colorMap = QStringLiteral("viridis");
        // setValues must accept the new values.
        QVERIFY(options.setValues(viridis));
        // At once, from the cells' values: no new computation.
        QCOMPARE(m_node->plot()->cellAt(0, 0).colour.name(), QStringLiteral("#440154"));
        QCOMPARE(m_node->plot()->cellAt(9, 9).colour.name(), QStringLiteral("#fde725"));
        // The cell keeps its value: 9 + 1000 × 9 = 9009.
        QCOMPARE(m_node->plot()->cellAt(9, 9).z, 9009.0);
        // After processing events there is still only the first completion.
        QCoreApplication::processEvents();
        QCOMPARE(m_completed, 1);
        // The legend was filled again for the new scale.
        QCOMPARE(m_node->chart()->legends(Charts::Axis::RIGHT).size(), 1);
        const Charts::ColorbarGraphicsWidget* bar =
            m_node->chart()->legends(Charts::Axis::RIGHT).first()->colorbars().first();
        // The legend's bar now ends in the new map's colour.
        QCOMPARE(bar->interpolator()->interpolate(1.0).name(), QStringLiteral("#fde725"));
        // The recolouring sends one more map report.
        QCOMPARE(reported.count(), 2);

        m_node->widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_node->widget()));
        // The first grab lays out the chart; the second is checked.
        m_node->widget()->grab();
        const QImage image = m_node->widget()->grab().toImage();
        // The window shows the new colours at both corners.
        QVERIFY(mostlyColored(image, windowPixel(0, 0), QColor(0x44, 0x01, 0x54)));
        QVERIFY(mostlyColored(image, windowPixel(9, 9), QColor(0xfd, 0xe7, 0x25)));

        // The node lets go of the service before it goes.
        delete m_node;
        // cleanup() then deletes null.
        m_node = nullptr;
    }

    // The chart's scale bar: only with the service and the bar switched on, in the unit the
    // user set or else the one X and Y share by their names. The service hears the columns.
    void scaleBarFollowsTheServiceAndTheColumns_data()
    {
        // Whether the service is injected at all.
        QTest::addColumn<bool>("service");
        // The scale-bar switch in the service's values.
        QTest::addColumn<bool>("scaleBar");
        // The unit the user set; empty means none.
        QTest::addColumn<QString>("userUnit");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        // The unit the chart's scale bar is expected to show.
        QTest::addColumn<QString>("unit");
        // The micro sign followed by m.
        const QString micro = QStringLiteral("\u00b5m");
        // With the scale bar on but no service, the chart shows no unit.
        QTest::newRow("without the service") << false << true << ""
                                             << "x_um"
                                             << "y_um"
                                             << "";
        // With the service but the bar switched off, no unit either.
        QTest::newRow("switched off") << true << false << ""
                                      << "x_um"
                                      << "y_um"
                                      << "";
        // The suffix "_um" and "(um)" in the two names lead to the same unit, shown as µm.
        QTest::newRow("unit from the names") << true << true << ""
                                             << "x_um"
                                             << "Y (um)" << micro;
        // "_um" and "_mm" do not agree, so no unit.
        QTest::newRow("no shared unit") << true << true << ""
                                        << "x_um"
                                        << "y_mm"
                                        << "";
        // The user's unit wins, even with names that carry none.
        QTest::newRow("the user's unit") << true << true << "mm"
                                         << "col"
                                         << "row"
                                         << "mm";
    }

    // Runs the scale-bar decision for one row, then flips the switch on the shown map to see that
    // nothing is recomputed.
    void scaleBarFollowsTheServiceAndTheColumns()
    {
        QFETCH(bool, service);
        QFETCH(bool, scaleBar);
        QFETCH(QString, userUnit);
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QString, unit);
        ViewOptions options;
        ViewOptions::Values values;
        // The values are set before the service reaches the node, so the first map already sees
        // them.
        values.scaleBar = scaleBar;
        values.scaleBarUnit = userUnit;
        QVERIFY(options.setValues(values));
        DIContainer container;
        // Without the service nothing is injected.
        if (service) {
            container.entry(type_name<ViewOptions>(), true).object = &options;
            QVERIFY(QMetaObject::invokeMethod(m_node, "dependencyInjectorChanged", Qt::DirectConnection,
                                              Q_ARG(DIContainer*, &container)));
        }
        // Only created now, so it counts only reports from this test's computation.
        QSignalSpy axes(&options, &ViewOptions::axesReported);
        QVector<QVector<QVariant>> rows;
        // A 4 × 3 grid with z = i + 10 j, named by the row's column names.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                rows.append({i, j, i + 10 * j});
        // X and Y follow the row's names, so the node must find columns by name.
        m_node->valueChanged(QStringLiteral("xAxis"), x);
        m_node->valueChanged(QStringLiteral("yAxis"), y);
        m_node->valueChanged(QStringLiteral("zAxis"), QStringLiteral("z"));
        call("computationStarted");
        input(TestDatasets::make({x, y, QStringLiteral("z")}, rows));
        QVERIFY(waitForCompletions(1));
        QCOMPARE(m_node->chart()->scaleBar().unit(), unit);
        // The columns are reported once, and only when the service is present.
        QCOMPARE(axes.count(), service ? 1 : 0);
        if (!service)
            return;
        // Both names, X first.
        QCOMPARE(axes.first(), (QVariantList{x, y}));

        // Switched on and off on the shown map: the cells keep their colours and the legend stays.
        QSignalSpy reported(&options, &ViewOptions::mapReported);
        const Charts::Legend* legend = m_node->chart()->legends(Charts::Axis::RIGHT).first();
        // The switch is flipped on the map already shown.
        values.scaleBar = !scaleBar;
        QVERIFY(options.setValues(values));
        // The unit is now empty when the bar was on before (and so is now off), or when no unit
        // follows from the values for these two names.
        QCOMPARE(m_node->chart()->scaleBar().unit().isEmpty(), scaleBar || values.scaleBarUnitFor(x, y).isEmpty());
        // Same legend object: it was neither rebuilt nor replaced.
        QCOMPARE(m_node->chart()->legends(Charts::Axis::RIGHT).first(), legend);
        // No new map report and no second computation.
        QCOMPARE(reported.count(), 0);
        QCOMPARE(m_completed, 1);
        // Deleted while options and container still exist.
        delete m_node; // before the service goes
        m_node = nullptr;
    }

    // Cases for the decision whether to ask before computing, made on the dataset's coordinates
    // and the raster they span.
    void confirmationRule_data()
    {
        QTest::addColumn<QVector<QString>>("columns");
        QTest::addColumn<QVector<QVector<QVariant>>>("rows");
        QTest::addColumn<bool>("asks");

        const QVector<QString> xyz{"x", "y", "z"};
        // Whole numbers up to 3 × 2, so no question.
        QTest::newRow("integral coordinates") << xyz << QVector<QVector<QVariant>>{{0, 0, 1}, {3, 2, 2}} << false;
        // Texts that read as whole numbers count as whole numbers.
        QTest::newRow("integral texts") << xyz << QVector<QVector<QVariant>>{{"4", "1", 1}, {"5", "1", 2}} << false;
        // A single 1.5 in X is enough to ask.
        QTest::newRow("1.5 in the first row of X") << xyz << QVector<QVector<QVariant>>{{1.5, 0, 1}, {3, 2, 2}} << true;
        // One empty Y value asks as well.
        QTest::newRow("empty Y cell") << xyz << QVector<QVector<QVariant>>{{1, QVariant(), 1}} << true;
        // With no x or y column both axes use the first column, and the node asks.
        QTest::newRow("no x and y columns: all fall back to the first")
            << QVector<QString>{"a", "b"} << QVector<QVector<QVariant>>{{1, 2}} << true;
        // No columns and two empty rows.
        QTest::newRow("no metadata column at all") << QVector<QString>{} << QVector<QVector<QVariant>>{{}, {}} << true;
        // Corners (0, 0) and (10000, 9999) span 10,001 × 10,000 = 100,010,000 cells from only two
        // rows.
        QTest::newRow("two far corners: 10^8 cells from 2 rows")
            << xyz << QVector<QVector<QVariant>>{{0, 0, 1}, {10000, 9999, 2}} << true;
        // X 0 to 4999 is 5000 wide and Y 0 to 5000 is 5001 high: 25,005,000 cells, and the node
        // asks.
        QTest::newRow("a 5000 x 5001 raster from 2 rows: 25,005,000 cells")
            << xyz << QVector<QVector<QVariant>>{{0, 0, 1}, {4999, 5000, 2}} << true;

        // Integral in the first 1000 rows, not after them: computed at once.
        QVector<QVector<QVariant>> late;
        // A 10 × 100 grid of whole numbers, X = i % 10 and Y = i / 10.
        for (int i = 0; i < 1000; ++i)
            late.append({i % 10, i / 10, 1});
        // Row index 1000, the first one past the rows that are examined.
        late.append({0.5, 0.5, 1});
        QTest::newRow("non-integral after 1000 rows") << xyz << late << false;
    }

    // Checks only the decision and its immediate effect: either nothing runs, or one map completes
    // without the question.
    void confirmationRule()
    {
        QFETCH(QVector<QString>, columns);
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(bool, asks);
        m_node->valueChanged(QStringLiteral("zAxis"), QStringLiteral("z"));
        call("computationStarted");
        input(TestDatasets::make(columns, rows));
        // The window is shown whether or not the node asks.
        QCOMPARE(m_shown->count(), 1);
        // Decided at once, on this thread: nothing was queued when the node asks.
        QCOMPARE(confirmationShown(), asks);
        if (asks) {
            // When it asks, waiting for the pool and processing events proves that nothing was
            // computed or queued.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            QCOMPARE(m_completed, 0);
            // A grid width of 0 means the plot has no map at all.
            QCOMPARE(m_node->plot()->gridWidth(), 0);
        } else {
            // Otherwise the map completes and the question stays hidden.
            QVERIFY(waitForCompletions(1));
            QVERIFY(!confirmationShown());
        }
    }

    // The form's warning keeps its text; the raster's size, when that is the reason, follows it.
    void warningText_data()
    {
        // The question's text for two reasons, with the exact sentence added in each case.
        QTest::addColumn<QVector<QVector<QVariant>>>("rows");
        QTest::addColumn<QString>("yColumn");
        QTest::addColumn<QString>("added");
        // X and Y on the same column: the warning stays as it is.
        QTest::newRow("same column") << QVector<QVector<QVariant>>{{0, 0, 1}} << "x" << QString();
        // The size sentence is compared exactly, thousands separators and rounded memory figure
        // included.
        QTest::newRow("three far corners") << QVector<QVector<QVariant>>{{0, 0, 1}, {6000, 0, 2}, {0, 6000, 3}} << "y"
                                           << " The rows span 6,001 x 6,001 cells (about 610 MB) for 3 rows.";
    }

    void warningText()
    {
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(QString, yColumn);
        QFETCH(QString, added);
        auto* warning = form<QLabel>("label_warning");
        // The form's own text, read before any input.
        const QString own = warning->text();
        QVERIFY(own.startsWith("It seems that settings you have selected could cause unsuccessful map creation"));
        // "x" as Y makes both axes the same column; "y" keeps them apart.
        m_node->valueChanged(QStringLiteral("yAxis"), yColumn);
        call("computationStarted");
        input(TestDatasets::make({"x", "y", "z"}, rows));
        QVERIFY(confirmationShown());
        // The added sentence follows the form's text directly, and nothing is added when it is
        // empty.
        QCOMPARE(warning->text(), own + added);
    }

    // When the node asks, nothing is cleared or started: the chart keeps the map it shows.
    void askingKeepsThePreviousMap()
    {
        // A first 3 × 2 map is computed and shown before the question is triggered.
        m_node->valueChanged(QStringLiteral("zAxis"), QStringLiteral("z"));
        call("computationStarted");
        input(TestDatasets::grid(3, 2));
        QVERIFY(waitForCompletions(1));
        // The counter is atomic because started may be emitted on the pool thread, where the
        // direct connection runs the lambda.
        std::atomic<int> runs{0};
        connect(
            &m_node->mapper(), &AlgorithmOperation::started, this, [&] { ++runs; }, Qt::DirectConnection);

        call("computationStarted");
        // Three far corners, 6,001 × 6,001 cells, so the node asks.
        input(TestDatasets::make({"x", "y", "z"}, {{0, 0, 1}, {6000, 0, 2}, {0, 6000, 3}}));
        QVERIFY(confirmationShown());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // Nothing started, no second completion and no progress shown.
        QCOMPARE(runs.load(), 0);
        QCOMPARE(m_completed, 1);
        QVERIFY(!progressShown());
        // The earlier 3 × 2 map is still there.
        QCOMPARE(m_node->plot()->gridWidth(), 3);
        QCOMPARE(m_node->plot()->gridHeight(), 2);
        // The cell at (2, 1) with z = 2 + 1000 × 1 = 1002 is still drawn.
        QCOMPARE(PlotCells::withZ(*m_node->plot(), 1002.0), 1);
        QCOMPARE(m_node->chart()->legends(Charts::Axis::RIGHT).size(), 1);
    }

    // With X and Y on the same column the node asks, and after the button is clicked it still
    // draws the map.
    void sameColumnTwiceDrawsTheDiagonalAnyway()
    {
        // Here the run is started before the column change, unlike the other tests.
        call("computationStarted");
        // The dataset has no y column; Y is set to X.
        m_node->valueChanged(QStringLiteral("yAxis"), QStringLiteral("x"));
        input(TestDatasets::make({"x", "z"}, {{0, 1.0}, {1, 2.0}, {2, 3.0}, {3, 4.0}}));
        QVERIFY(confirmationShown());
        QCOMPARE(m_completed, 0);
        // The button computes in spite of the warning and hides it.
        QTest::mouseClick(form<QPushButton>("button_compute"), Qt::LeftButton);
        QVERIFY(!confirmationShown());
        QVERIFY(waitForCompletions(1));
        const Charts::PlotMap* plot = m_node->plot();
        // X values 0 to 3 give four cells in both directions.
        QCOMPARE(plot->gridWidth(), 4);
        QCOMPARE(plot->gridHeight(), 4);
        // Each row has X equal to Y, so only the diagonal is filled and the other 12 cells stay
        // empty.
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                QCOMPARE(plot->contains(x, y), x == y);
        // The left axis is titled after the column it uses.
        QCOMPARE(m_node->chart()->existingAxis(Charts::Axis::LEFT)->title(), QStringLiteral("x"));
    }

    void rowThreshold_data()
    {
        // Boundary of the row-count rule: 25,000,000 rows go ahead, one more row asks.
        QTest::addColumn<quint64>("rows");
        QTest::addColumn<bool>("asks");
        QTest::newRow("25,000,000 rows") << quint64(25000000) << false;
        QTest::newRow("25,000,001 rows") << quint64(25000001) << true;
    }

    // Only the decision, on a node of this test's own build: computing 25,000,000 rows is not
    // what is tested here. The node is not running, so input() stores the dataset and stops.
    void rowThreshold()
    {
        // Runs on a node built from this test's own copy of the class, not from the plug-in, so
        // the function can be called directly.
        QFETCH(quint64, rows);
        QFETCH(bool, asks);
        // Constructed directly, with no factory and no run started.
        MappingNode node;
        QSignalSpy shown(&node, &MappingNode::show);
        // The dataset's size comes from the row count under test.
        Matrix dataset = Matrix::create(rows, 0);
        // Only 1000 values per column: X = i % 40 and Y = i / 40, 40 × 25 whole numbers, so the
        // row count is the only reason left to ask.
        std::vector<QVariant> x(1000);
        std::vector<QVariant> y(1000);
        for (int i = 0; i < 1000; ++i) {
            x[static_cast<size_t>(i)] = i % 40;
            y[static_cast<size_t>(i)] = i / 40;
        }
        dataset.metadata().setColumn(QStringLiteral("x"), std::move(x));
        dataset.metadata().setColumn(QStringLiteral("y"), std::move(y));
        // A direct call on this build's node.
        node.input(dataset);
        // Without a started run the input does not show the window.
        QCOMPARE(shown.count(), 0);
        // The decision is read from the node itself.
        QCOMPARE(node.settingsNeedConfirmation(), asks);
    }

    // The same dataset fed twice starts two computations without a second configuration change.
    void sameDatasetTwice()
    {
        // One object, passed in both times.
        const Matrix dataset = TestDatasets::grid(3, 3);
        call("computationStarted");
        input(dataset);
        QVERIFY(waitForCompletions(1));
        // The completion's final progress ended the run: the host starts the next one.
        call("computationStarted");
        // The same dataset again after the first run's completion.
        input(dataset);
        // Still one configuration change: the repeated dataset does not count as a new
        // configuration.
        QCOMPARE(m_configurationChanged->count(), 1);
        // Shown again and computed again.
        QCOMPARE(m_shown->count(), 2);
        QVERIFY(waitForCompletions(2));
    }

    // Starting, running, checking and redrawing without a dataset neither shows the window nor
    // completes.
    void withoutADatasetNothingHappens()
    {
        call("computationStarted");
        call("runProcedure");
        call("checkSettings");
        call("redraw");
        // The pool is drained and events processed, so nothing late can arrive after the checks.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(m_shown->count(), 0);
        QCOMPARE(m_completed, 0);
    }

    // Changing the X scale in the form rescales the map already shown at once, without a new
    // computation.
    void xScaleRescalesTheShownMap()
    {
        call("computationStarted");
        input(TestDatasets::grid(4, 3));
        QVERIFY(waitForCompletions(1));
        // grid(4, 3) ends at X = 3.
        QCOMPARE(m_node->plot()->maxX(), 3.0);
        form<QDoubleSpinBox>("spinBox_xScale")->setValue(2.5);
        // 3 × 2.5 = 7.5, right after setValue and with no event processed.
        QCOMPARE(m_node->plot()->maxX(), 7.5);
        // Y and the grid itself are unchanged.
        QCOMPARE(m_node->plot()->maxY(), 2.0);
        QCOMPARE(m_node->plot()->gridWidth(), 4);
        QVERIFY(!progressShown());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // No second completion after the pool is drained.
        QCOMPARE(m_completed, 1);
        // Index 4 of the property record is xScale, now "2.5".
        QCOMPARE(m_node->descriptions().first().properties.at(4).value("value").toString(), QStringLiteral("2.5"));
    }

    void restoredSettings_data()
    {
        // The property key handed to valueChanged.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("described"); // the record's value afterwards
        QTest::addColumn<bool>("emitsChange");  // false when the previous value was null

        // Seven cases; restoredSettings makes the change from "false" for smooth a real change.
        QTest::newRow("smooth true") << "smooth" << QVariant("true") << "true" << true;
        QTest::newRow("smooth false") << "smooth" << QVariant("false") << "false" << true;
        QTest::newRow("xScale") << "xScale" << QVariant("0.125") << "0.125" << true;
        QTest::newRow("yScale") << "yScale" << QVariant("12") << "12" << true;
        QTest::newRow("title") << "title" << QVariant("Quartz") << "Quartz" << true;
        QTest::newRow("xAxis") << "xAxis" << QVariant("east") << "east" << true;
        // zAxis had no value before, so the change sends no valuesChanged.
        QTest::newRow("zAxis, null before") << "zAxis" << QVariant("phase") << "phase" << false;
        // A key the node lacks is neither recorded nor announced.
        QTest::newRow("unknown key") << "colour" << QVariant("red") << QString() << false;
    }

    // Feeds one restored value and checks the change signal, the property record and, for known
    // keys, the form and plot.
    void restoredSettings()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, described);
        QFETCH(bool, emitsChange);
        QSignalSpy changes(m_node, SIGNAL(valuesChanged(QString, QVariant, QVariant)));
        // smooth starts as "false", so it is first set to "true" to make "false" a change.
        if (key == "smooth" && value.toString() == "false")
            m_node->valueChanged(key, QVariant("true"));
        // Only the change under test is counted.
        changes.clear();
        m_node->valueChanged(key, value);
        QCOMPARE(changes.count(), emitsChange ? 1 : 0);
        if (emitsChange) {
            // The signal carries the key first and the new value third.
            QCOMPARE(changes.first().at(0).toString(), key);
            QCOMPARE(changes.first().at(2), value);
        }
        // Stays empty when no property has the key, as for "colour".
        QString found;
        const QVector<NodeDescription> descriptions = m_node->descriptions();
        for (const QVariantMap& property : descriptions.first().properties) {
            if (property.value("name") == key)
                found = property.value("value").toString();
        }
        QCOMPARE(found, described);

        if (key == "smooth")
            QCOMPARE(m_node->plot()->smooth(), value.toBool());
        if (key == "xScale")
            QCOMPARE(form<QDoubleSpinBox>("spinBox_xScale")->value(), 0.125);
        if (key == "yScale")
            QCOMPARE(form<QDoubleSpinBox>("spinBox_yScale")->value(), 12.0);
        // Still 1.0, the product of the plot's unchanged scales; the 0.125 on X alone applied
        // would make it 0.125.
        if (key.endsWith("Scale")) // shown, not applied before the next computation
            QCOMPARE(m_node->plot()->xScale() * m_node->plot()->yScale(), 1.0);
        if (key == "title") {
            // The window, the chart and the title field all take the restored title.
            QCOMPARE(m_node->widget()->windowTitle(), QStringLiteral("Quartz"));
            QCOMPARE(m_node->chart()->title(), QStringLiteral("Quartz"));
            QCOMPARE(form<QLineEdit>("lineEdit_title")->text(), QStringLiteral("Quartz"));
        }
    }

    // Typing the title updates chart and window on every key.
    void titleTypedInTheForm()
    {
        // Three keys, three edits.
        QTest::keyClicks(form<QLineEdit>("lineEdit_title"), "Map");
        QCOMPARE(m_node->chart()->title(), QStringLiteral("Map"));
        QCOMPARE(m_node->widget()->windowTitle(), QStringLiteral("Map"));
        // One configuration change per typed character.
        QCOMPARE(m_configurationChanged->count(), 3);
        // The recorded title is the final text.
        QCOMPARE(m_node->descriptions().first().properties.first().value("value").toString(), QStringLiteral("Map"));
    }

    // Every change stops the running computation and starts the next; only the last one shows.
    void thousandColumnChanges()
    {
        call("computationStarted");
        m_node->valueChanged(QStringLiteral("zAxis"), QStringLiteral("z"));
        // A 200 × 200 grid, large enough for computations to overlap.
        input(TestDatasets::grid(200, 200));
        auto* colour = form<QComboBox>("comboBox_zValues");
        const int z = colour->findText(QStringLiteral("z"));
        const int z2 = colour->findText(QStringLiteral("z2"));
        // i = 0 selects z2 and i = 999 selects z, so 500 changes to each and z last.
        for (int i = 0; i < 1000; ++i)
            colour->setCurrentIndex(i % 2 == 0 ? z2 : z);
        // The last change chose z.
        QVERIFY(QTest::qWaitFor([&] { return !progressShown(); }, 120000));
        // Draining the pool and processing events makes sure no earlier run finishes afterwards.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!progressShown());
        QCOMPARE(m_node->chart()->legends(Charts::Axis::RIGHT).size(), 1);
        QCOMPARE(m_node->plot()->gridWidth(), 200);
        QCOMPARE(m_node->plot()->gridHeight(), 200);
        int matching = 0;
        // All 40,000 cells must hold z = x + 1000 y, the z column, so the final map came from the
        // last choice.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                matching += m_node->plot()->cellAt(x, y).z == x + 1000.0 * y ? 1 : 0;
        QCOMPARE(matching, 200 * 200);
    }

    // redraw() lets pending events run after clearing the chart; a column change among them
    // computes (once, with the new column) and the redraw it interrupted starts nothing.
    void columnChangeWhileRedrawingComputesOnce()
    {
        // A first 20 × 10 map with the z column, then a redraw that a queued column change
        // interrupts.
        m_node->valueChanged(QStringLiteral("zAxis"), QStringLiteral("z"));
        call("computationStarted");
        input(TestDatasets::grid(20, 10));
        QVERIFY(waitForCompletions(1));
        // Counts computations started after the first map.
        std::atomic<int> runs{0};
        connect(
            &m_node->mapper(), &AlgorithmOperation::started, this, [&] { ++runs; }, Qt::DirectConnection);

        auto* colour = form<QComboBox>("comboBox_zValues");
        // Queued now, handled inside the redraw below.
        QMetaObject::invokeMethod(
            colour, [colour] { colour->setCurrentText(QStringLiteral("z2")); }, Qt::QueuedConnection);
        // A new run is started before the redraw.
        call("computationStarted");
        call("redraw");
        // One more completion, then the pool is drained to show that nothing else follows.
        QVERIFY(waitForCompletions(2));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // Exactly one new computation, from the column change; the interrupted redraw started
        // none.
        QCOMPARE(runs.load(), 1);
        QCOMPARE(m_completed, 2);
        // z2 = -(19 + 1000 × 9) = -9019, the corner cell of the 20 × 10 grid.
        QCOMPARE(PlotCells::withZ(*m_node->plot(), -9019.0), 1); // z2 of (19, 9)
        // The legend is titled after the new column.
        QCOMPARE(m_node->chart()->legends(Charts::Axis::RIGHT).first()->title(), QStringLiteral("z2"));
    }

    // The dataset a computation used goes with the last copy on this thread, never on the pool.
    void datasetReleasedOnItsThread()
    {
        // Counts destructions of the dataset's metadata object that ran on another thread.
        std::atomic<int> onPool{0};
        // Counts destructions of the dataset's metadata object.
        std::atomic<int> released{0};
        {
            // The test's own copy ends with this block, so the node's copies are the last ones.
            Matrix dataset = TestDatasets::grid(300, 300);
            // The lambda runs on the destroying thread, because the connection is direct.
            connect(
                &dataset.metadata(), &QObject::destroyed, this,
                [&] {
                    ++released;
                    // thread() is this test object's thread.
                    if (QThread::currentThread() != thread())
                        ++onPool;
                },
                Qt::DirectConnection);
            call("computationStarted");
            input(dataset);
        }
        // The node lets go of the dataset while its computation may still hold it.
        call("computationStarted");
        input(TestDatasets::grid(2, 2));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        call("computationStarted");
        input(TestDatasets::grid(3, 3));
        // All pool work has ended before the node is deleted.
        QThreadPool::globalInstance()->waitForDone();
        delete m_node;
        m_node = nullptr;
        // A new node for cleanup(), made the same way as before each test.
        init();
        // The large dataset went exactly once, and on this thread.
        QCOMPARE(released.load(), 1);
        QCOMPARE(onPool.load(), 0);
    }

    void destroyedWhileComputing_data()
    {
        // The number of progress reports to wait for before deleting the node.
        QTest::addColumn<int>("progressReports"); // how many reports to wait for before deleting
        // Deleted right after input, with no report waited for.
        QTest::newRow("at once") << 0;
        // Deleted once two reports have arrived.
        QTest::newRow("after the first report of the run") << 2;
    }

    // The node joins its compute task before it goes: once deleted, nothing of it reaches the
    // host (no completion, error or progress), and its window went with it.
    void destroyedWhileComputing()
    {
        // Five rounds, each with a fresh node and the same 400 × 400 dataset.
        QFETCH(int, progressReports);
        const Matrix dataset = TestDatasets::grid(400, 400);
        for (int round = 0; round < 5; ++round) {
            // A new spy per round, because each round has a new node.
            QSignalSpy progress(m_node, SIGNAL(progressChanged(double)));
            std::atomic<int> afterDeletion{0};
            std::atomic<bool> deleted{false};
            for (const char* signal :
                 {SIGNAL(fillingCompleted()), SIGNAL(error(QString)), SIGNAL(progressChanged(double))}) {
                // Direct connections, so a late signal is counted on the thread that emits it,
                // even after deletion.
                connect(m_node, signal, this, SLOT(countLateSignal()), Qt::DirectConnection);
            }
            // The flags are locals of this round; they are reset to null before the round ends.
            m_deleted = &deleted;
            m_afterDeletion = &afterDeletion;
            // QPointer turns null when the window is destroyed.
            const QPointer<QWidget> window = m_node->widget();
            call("computationStarted");
            input(dataset);
            // Waits up to 30 seconds; with 0 the condition holds at once.
            QVERIFY(QTest::qWaitFor([&] { return progress.count() >= progressReports; }, 30000));
            // Set just before the delete, so anything counted later was sent by a deleted node.
            deleted = true;
            delete m_node;
            m_node = nullptr;
            // The node's window was destroyed along with the node.
            QVERIFY(window.isNull());
            // Anything still queued by the pool would arrive by now.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            // No completion, error or progress after deletion.
            QCOMPARE(afterDeletion.load(), 0);
            m_deleted = nullptr;
            m_afterDeletion = nullptr;
            // The next round's node, which cleanup() deletes after the last round.
            init();
        }
    }

    // Counts a signal only while the flags point at a round's locals and the node has been
    // deleted.
    void countLateSignal()
    {
        // May run on a pool thread, which is why both flags are atomic.
        if (m_deleted && m_deleted->load())
            ++*m_afterDeletion;
    }
};

// Builds the application object, runs every private slot as a test function and returns the result
// code.
QTEST_MAIN(tst_MappingNode)
#include "tst_MappingNode.moc"
