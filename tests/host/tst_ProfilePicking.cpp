// Spectra picked from the map in the host window, offscreen, with the real plug-in: a click shows
// the spectrum of the row a cell shows (also where rows share a cell), Ctrl + move follows the
// pointer, Ctrl + click pins spectra marked on the map, Esc clears them, select mode shows the
// mean of every row in the dragged rectangles, and a dataset without spectra greys the panel.

#include "charts/Legend.h"
#include "charts/PlotLine.h"
#include "host/analysis/RowProfiles.h"
#include "host/session/NodeSession.h"
#include "host/window/DeviationBand.h"
#include "host/window/HostWindow.h"
#include "host/window/MapOverlay.h"
#include "host/window/MapPicker.h"
#include "host/window/NodeView.h"
#include "host/window/ProfilePanel.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowSteps.h"

#include <QAction>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QGraphicsObject>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using Cell = MapPicker::Cell;
Q_DECLARE_METATYPE(Cell)

class tst_ProfilePicking : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<HostWindow> m_window;

    // A 3 x 3 grid, row r at (r % 3, r / 3), then rows 9 and 10 on (1, 1) as well. Row r's
    // spectrum over 100, 200, 300 is r, 10 + r * r, 20 - r; its colour value r + 0.5.
    static double value(int row, int k) { return k == 0 ? row : k == 1 ? 10 + row * row : 20 - row; }
    static QPoint place(int row) { return row < 9 ? QPoint(row % 3, row / 3) : QPoint(1, 1); }
    QString fixture()
    {
        QByteArray csv = "x,y,z,100,200,300\n";
        for (int r = 0; r < 11; ++r)
            csv += QStringLiteral("%1,%2,%3,%4,%5,%6\n")
                       .arg(place(r).x())
                       .arg(place(r).y())
                       .arg(r + 0.5)
                       .arg(value(r, 0))
                       .arg(value(r, 1))
                       .arg(value(r, 2))
                       .toUtf8();
        return TestPaths::writeFile(QDir(m_dir.path()), QStringLiteral("grid.csv"), csv);
    }
    static QVector<QPointF> spectrum(int row)
    {
        return {{100, value(row, 0)}, {200, value(row, 1)}, {300, value(row, 2)}};
    }

    bool openAndMap(const QString& fileName) { return WindowSteps::openAndMap(m_window.get(), fileName); }

    MapPicker* picker() const { return m_window->mapPicker(); }
    ProfilePanel* panel() const { return m_window->profilePanel(); }
    NodeView* view() const { return m_window->nodeView(); }
    QWidget* mapWidget() const { return view()->surface()->viewport(); }

    // The centre of a cell in the chart view's viewport widget.
    QPoint pointOf(const Cell& cell) const
    {
        const QPointF scales = picker()->scales().value_or(QPointF());
        const QPointF area = view()->areaPointAt(QPointF(cell.x * scales.x(), cell.y * scales.y()));
        return view()->surface()->mapFromScene(view()->viewport()->mapToScene(area));
    }
    // An area of the plotting area in the view's viewport widget.
    QRect viewRect(const QRectF& area) const
    {
        const QPointF a = view()->viewport()->mapToScene(area.topLeft());
        const QPointF b = view()->viewport()->mapToScene(area.bottomRight());
        return QRect(view()->surface()->mapFromScene(a), view()->surface()->mapFromScene(b)).normalized();
    }

    void send(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, button, buttons, modifiers);
        QApplication::sendEvent(mapWidget(), &event);
    }
    void drag(const Cell& from, const Cell& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, pointOf(from), Qt::LeftButton, Qt::LeftButton, modifiers);
        send(QEvent::MouseMove, (pointOf(from) + pointOf(to)) / 2, Qt::NoButton, Qt::LeftButton, modifiers);
        send(QEvent::MouseMove, pointOf(to), Qt::NoButton, Qt::LeftButton, modifiers);
        send(QEvent::MouseButtonRelease, pointOf(to), Qt::LeftButton, Qt::NoButton, modifiers);
    }

    // The mean and sample deviation of the rows' spectra, straight from their values.
    static void expectedStatistics(const QVector<int>& rows, QVector<QPointF>* mean, QVector<QPointF>* low,
                                   QVector<QPointF>* high)
    {
        for (int k = 0; k < 3; ++k) {
            double sum = 0;
            for (int r : rows)
                sum += value(r, k);
            const double m = sum / rows.size();
            double squares = 0;
            for (int r : rows)
                squares += (value(r, k) - m) * (value(r, k) - m);
            const double sd = rows.size() > 1 ? std::sqrt(squares / (rows.size() - 1)) : 0.0;
            mean->append({100.0 * (k + 1), m});
            low->append({100.0 * (k + 1), m - sd});
            high->append({100.0 * (k + 1), m + sd});
        }
    }
    static bool near(const QVector<QPointF>& a, const QVector<QPointF>& b)
    {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i) {
            if (a[i].x() != b[i].x() || std::abs(a[i].y() - b[i].y()) > 1e-9 * std::max(1.0, std::abs(b[i].y())))
                return false;
        }
        return true;
    }
    static QVector<QPointF> points(const Charts::PlotLine* line)
    {
        return line ? QVector<QPointF>(line->points().begin(), line->points().end()) : QVector<QPointF>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        WindowSteps::keepSettingsIn(m_dir.path(), QStringLiteral("tst_ProfilePicking"));
    }

    void init()
    {
        QSettings().clear();
        m_window = std::make_unique<HostWindow>(TestPaths::pluginDir());
        m_window->setErrorPresenter([](const QString&, const QString& text) { QFAIL(qPrintable(text)); });
        m_window->resize(1000, 800);
        m_window->show();
        QVERIFY2(m_window->session(), qPrintable(m_window->pluginError()));
        QVERIFY(openAndMap(fixture()));
        QTRY_VERIFY_WITH_TIMEOUT(picker()->isIndexReady(), 30000);
    }
    void cleanup() { m_window.reset(); }

    void clickShowsTheRowOfTheCell_data()
    {
        QTest::addColumn<Cell>("cell");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::newRow("a cell of one row") << Cell{0, 0} << 0 << "row 1 at (0, 0)";
        QTest::newRow("the far corner") << Cell{2, 2} << 8 << "row 9 at (2, 2)";
        QTest::newRow("three rows on a cell: the last, as drawn")
            << Cell{1, 1} << 10 << "3 rows at (1, 1); showing the last (row 11)";
    }
    void clickShowsTheRowOfTheCell()
    {
        QFETCH(Cell, cell);
        QFETCH(int, row);
        QFETCH(QString, title);
        QSignalSpy shown(m_window.get(), &HostWindow::spectrumShown);
        QTest::mouseClick(mapWidget(), Qt::LeftButton, Qt::NoModifier, pointOf(cell));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), title);
        QCOMPARE(panel()->title(), title);
        QCOMPARE(points(panel()->line()), spectrum(row));
    }

    // Wider cells: a click finds its cell through the scale as the map draws it.
    void scaledCellsAreFoundWhereDrawn()
    {
        // The node's form rescales the drawn map at once, without computing it again.
        auto* xScale = m_window->session()->widget()->findChild<QDoubleSpinBox*>(QStringLiteral("spinBox_xScale"));
        QVERIFY(xScale);
        xScale->setValue(2.5);
        QCOMPARE(picker()->scales(), QPointF(2.5, 1.0));
        // Autoscale, so that the wider map is in view.
        QVERIFY(QMetaObject::invokeMethod(view()->chart(), "autoscale"));
        QTest::mouseClick(mapWidget(), Qt::LeftButton, Qt::NoModifier, pointOf(Cell{2, 0}));
        QCOMPARE(panel()->title(), QStringLiteral("row 3 at (2, 0)"));
        QCOMPARE(points(panel()->line()), spectrum(2));
    }

    void dragIsNoClickAndCtrlMoveFollows()
    {
        // A drag pans the map and shows nothing; dragged back, the map is where it was.
        const QPoint a = pointOf(Cell{0, 0}), b = pointOf(Cell{1, 0});
        for (const auto& [from, to] : {std::pair(a, b), std::pair(b, a)}) {
            QTest::mousePress(mapWidget(), Qt::LeftButton, Qt::NoModifier, from);
            send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            QTest::mouseRelease(mapWidget(), Qt::LeftButton, Qt::NoModifier, to);
        }
        QVERIFY(!panel()->line());

        // Moving without Ctrl shows nothing; with Ctrl each cell's spectrum in turn.
        send(QEvent::MouseMove, pointOf(Cell{1, 0}), Qt::NoButton, Qt::NoButton);
        QVERIFY(!panel()->line());
        send(QEvent::MouseMove, pointOf(Cell{1, 0}), Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
        QCOMPARE(panel()->title(), QStringLiteral("row 2 at (1, 0)"));
        QCOMPARE(points(panel()->line()), spectrum(1));
        send(QEvent::MouseMove, pointOf(Cell{2, 2}), Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
        QCOMPARE(panel()->title(), QStringLiteral("row 9 at (2, 2)"));
        QCOMPARE(points(panel()->line()), spectrum(8));
        QCOMPARE(panel()->pinLines().size(), 0);

        // Pressing Ctrl with the pointer resting on a cell shows it without a move, wherever the
        // keyboard focus is.
        QCursor::setPos(mapWidget()->mapToGlobal(pointOf(Cell{0, 0})));
        QCOMPARE(mapWidget()->mapFromGlobal(QCursor::pos()), pointOf(Cell{0, 0}));
        QTest::keyPress(m_window.get(), Qt::Key_Control);
        QTest::keyRelease(m_window.get(), Qt::Key_Control);
        QCOMPARE(panel()->title(), QStringLiteral("row 1 at (0, 0)"));
        QCOMPARE(points(panel()->line()), spectrum(0));
    }

    void pinsAreMarkedAndEscClearsThem()
    {
        const QVector<Cell> cells{{0, 0}, {2, 1}, {1, 1}};
        for (const Cell& cell : cells)
            QTest::mouseClick(mapWidget(), Qt::LeftButton, Qt::ControlModifier, pointOf(cell));
        QCOMPARE(picker()->pins().size(), 3);
        QCOMPARE(panel()->pinLines().size(), 3);
        QCOMPARE(points(panel()->pinLines().at(1)), spectrum(5));
        QVERIFY(panel()->legend());
        QCOMPARE(panel()->legend()->entries().size(), 3);
        // Position and colour value in the legend; the shared cell's value is its last row's.
        QCOMPARE(picker()->pins().at(2).label, QStringLiteral("(1, 1) 10.5"));
        QSet<QRgb> colours;
        for (const MapPicker::Pin& pin : picker()->pins())
            colours.insert(pin.colour.rgb());
        QCOMPARE(colours.size(), 3);

        // Each pinned cell is outlined on the map in its pin's colour, where the cell lies, and
        // stays so when the window is resized.
        for (const QSize& size : {QSize(1000, 800), QSize(1200, 700)}) {
            m_window->resize(size);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            QCOMPARE(picker()->overlay()->boundingRect(), view()->viewport()->boundingRect());
            const QImage map = view()->surface()->grab().toImage();
            for (const MapPicker::Pin& pin : picker()->pins()) {
                // The top edge: the left and right ones of neighbouring pins overlap.
                const QRect cell = viewRect(picker()->overlay()->toPixels(MapPicker::cellArea(pin.cell)));
                const QColor edge = map.pixelColor(cell.center().x(), cell.top());
                const int distance = std::abs(edge.red() - pin.colour.red())
                                     + std::abs(edge.green() - pin.colour.green())
                                     + std::abs(edge.blue() - pin.colour.blue());
                QVERIFY2(distance < 40, qPrintable(QStringLiteral("(%1, %2): %3 instead of %4")
                                                       .arg(pin.cell.x)
                                                       .arg(pin.cell.y)
                                                       .arg(edge.name(), pin.colour.name())));
            }
        }

        // Ctrl + click on a pinned cell unpins it.
        QTest::mouseClick(mapWidget(), Qt::LeftButton, Qt::ControlModifier, pointOf(Cell{2, 1}));
        QCOMPARE(picker()->pins().size(), 2);

        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY(picker()->pins().isEmpty());
        QVERIFY(panel()->pinLines().isEmpty());
        QVERIFY(!panel()->legend());
        QVERIFY(picker()->overlay()->marks().isEmpty());
    }

    void ninthPinReplacesTheOldest()
    {
        for (int r = 0; r < 9; ++r)
            QVERIFY(picker()->pinCell(Cell{place(r).x(), place(r).y()}));
        QCOMPARE(picker()->pins().size(), MapPicker::maxPins);
        QCOMPARE(picker()->pins().front().cell, (Cell{1, 0}));
        QCOMPARE(picker()->pins().back().cell, (Cell{2, 2}));
        QVERIFY2(m_window->statusBar()->currentMessage().contains("the oldest, at (0, 0), made room for (2, 2)"),
                 qPrintable(m_window->statusBar()->currentMessage()));
        // The colour the oldest gave up goes to the newest: still eight distinct ones.
        QSet<QRgb> colours;
        for (const MapPicker::Pin& pin : picker()->pins())
            colours.insert(pin.colour.rgb());
        QCOMPARE(colours.size(), MapPicker::maxPins);
        QCOMPARE(panel()->legend()->entries().size(), MapPicker::maxPins);
    }

    void selectionShowsTheMeanOfAllItsRows_data()
    {
        QTest::addColumn<qint64>("backgroundRows");
        QTest::newRow("on the GUI thread") << qint64(1000);
        QTest::newRow("on the pool") << qint64(0);
    }
    void selectionShowsTheMeanOfAllItsRows()
    {
        QFETCH(qint64, backgroundRows);
        picker()->setBackgroundRows(backgroundRows);
        m_window->selectAction()->trigger();
        QVERIFY(picker()->selectMode());
        QSignalSpy shown(picker(), &MapPicker::selectionShown);
        const auto waitForMean = [&] { return shown.count() > 0 || shown.wait(30000); };

        // Every row in the rectangle, the two hidden under (1, 1) included.
        drag(Cell{0, 0}, Cell{1, 1});
        QVERIFY(waitForMean());
        QVector<QPointF> mean, low, high;
        expectedStatistics({0, 1, 3, 4, 9, 10}, &mean, &low, &high);
        QCOMPARE(panel()->title(), QStringLiteral("mean of 6 rows ± 1 sd (all rows in the selection)"));
        QVERIFY2(near(points(panel()->line()), mean), "mean");
        QVERIFY(panel()->band());
        QVERIFY2(near(panel()->band()->lower(), low), "mean - sd");
        QVERIFY2(near(panel()->band()->upper(), high), "mean + sd");
        QCOMPARE(picker()->overlay()->selection().size(), 1);
        // File > Export selection... writes these rows.
        QVERIFY(m_window->exportSelectionAction()->isEnabled());

        // Ctrl + drag adds a rectangle.
        shown.clear();
        drag(Cell{2, 2}, Cell{2, 1}, Qt::ControlModifier);
        QVERIFY(waitForMean());
        mean.clear(), low.clear(), high.clear();
        expectedStatistics({0, 1, 3, 4, 5, 8, 9, 10}, &mean, &low, &high);
        QCOMPARE(panel()->title(), QStringLiteral("mean of 8 rows ± 1 sd (all rows in the selection)"));
        QVERIFY2(near(points(panel()->line()), mean), "mean of two rectangles");
        QCOMPARE(picker()->overlay()->selection().size(), 2);

        // A click inside keeps the selection; a plain click outside clears it.
        QTest::mouseClick(mapWidget(), Qt::LeftButton, Qt::NoModifier, pointOf(Cell{1, 0}));
        QCOMPARE(picker()->selection().rectangles().size(), size_t(2));
        QTest::mouseClick(mapWidget(), Qt::LeftButton, Qt::NoModifier, pointOf(Cell{2, 0}));
        QVERIFY(picker()->selection().isEmpty());
        QVERIFY(picker()->overlay()->selection().isEmpty());
        QVERIFY(!panel()->line());
        QVERIFY(!m_window->exportSelectionAction()->isEnabled());

        // Out of select mode a click picks a cell again.
        m_window->selectAction()->trigger();
        QTest::mouseClick(mapWidget(), Qt::LeftButton, Qt::NoModifier, pointOf(Cell{2, 0}));
        QCOMPARE(panel()->title(), QStringLiteral("row 3 at (2, 0)"));
    }

    // A range dragged over the panel colours the map by that band; the pins stay, as the
    // cells are placed as before.
    void draggedBandColoursTheMap()
    {
        QVERIFY(picker()->pinCell(Cell{1, 1}));
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        QSignalSpy indexed(picker(), &MapPicker::indexReady);
        emit panel()->bandDragged(150, 250);
        QVERIFY(mapped.wait(30000));
        QCOMPARE(m_window->session()->value(QStringLiteral("zAxis")).toString(), QStringLiteral("150-250 integral"));
        QCOMPARE(picker()->pins().size(), 1);
        // The legend gives the pin its value in the new colour column.
        QVERIFY2(picker()->pins().front().label.startsWith(QStringLiteral("(1, 1) ")),
                 qPrintable(picker()->pins().front().label));
        QVERIFY(picker()->pins().front().label != QStringLiteral("(1, 1) 10.5"));
        // The cells lie where they did: the index serves the new map at once and is not built
        // again (a rebuild of these few cells would be done long before the wait ends).
        QVERIFY(picker()->isIndexReady());
        QTest::qWait(300);
        QCOMPARE(indexed.count(), 0);
        QTest::mouseClick(mapWidget(), Qt::LeftButton, Qt::NoModifier, pointOf(Cell{2, 0}));
        QCOMPARE(panel()->title(), QStringLiteral("row 3 at (2, 0)"));
    }

    void panelHeightIsKeptWithTheWindow()
    {
        auto* splitter = m_window->findChild<QSplitter*>(QStringLiteral("mapSplitter"));
        QVERIFY(splitter);
        QCOMPARE(splitter->widget(1), static_cast<QWidget*>(panel()));
        splitter->setSizes({300, 350});
        const QList<int> sizes = splitter->sizes();
        m_window->close();
        m_window = std::make_unique<HostWindow>(TestPaths::pluginDir());
        m_window->show();
        QCoreApplication::processEvents();
        QCOMPARE(m_window->findChild<QSplitter*>(QStringLiteral("mapSplitter"))->sizes(), sizes);
    }

    void metadataOnlyDatasetGreysThePanel()
    {
        const QString file = TestPaths::writeFile(QDir(m_dir.path()), QStringLiteral("plain.csv"),
                                                  "x,y,z\n0,0,1\n1,0,2\n0,1,3\n1,1,4\n");
        QVERIFY(openAndMap(file));
        QVERIFY(!panel()->isAvailable());
        QCOMPARE(panel()->unavailableReason(), QStringLiteral("This dataset has no spectral columns: only metadata."));
        QTRY_VERIFY_WITH_TIMEOUT(picker()->isIndexReady(), 30000);
        QTest::mouseClick(mapWidget(), Qt::LeftButton, Qt::NoModifier, pointOf(Cell{0, 0}));
        QTest::mouseClick(mapWidget(), Qt::LeftButton, Qt::ControlModifier, pointOf(Cell{1, 1}));
        QVERIFY(!panel()->line());
        QVERIFY(picker()->pins().isEmpty());
    }
};

QTEST_MAIN(tst_ProfilePicking)
#include "tst_ProfilePicking.moc"
