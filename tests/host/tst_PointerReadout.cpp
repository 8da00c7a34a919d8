// The status bar's read-out of the pointer: coordinates always, the cell and its value on a
// cell, "no data" on a cell whose value is not a number, and nothing of a value off the cells.

#include "host/window/PointerReadout.h"
#include "tests/support/TestDatasets.h"

#include <QTest>

#include <cmath>

class tst_PointerReadout : public QObject
{
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<QString>("colorColumn");
        QTest::addColumn<QPointF>("cell"); // NaN: no defined cell there
        QTest::addColumn<double>("cellValue");
        QTest::addColumn<QString>("expected");
        const double nan = std::nan("");
        QTest::newRow("a number on a cell") << "v" << QPointF(1, 0) << 2.5 << "x 3, y 4  cell (1, 0)  v 2.5";
        QTest::newRow("NaN on a cell is no data") << "v" << QPointF(3, 4) << nan << "x 3, y 4  cell (3, 4)  no data";
        QTest::newRow("an empty raster position") << "v" << QPointF(nan, nan) << nan << "x 3, y 4";
        QTest::newRow("a text column's cell shows the row's text")
            << "name" << QPointF(1, 0) << 1.0 << "x 3, y 4  cell (1, 0)  name second";
        QTest::newRow("a text cell that reads as NaN is still its text")
            << "name" << QPointF(3, 4) << nan << "x 3, y 4  cell (3, 4)  name third";
    }
    void text()
    {
        QFETCH(QString, colorColumn);
        QFETCH(QPointF, cell);
        QFETCH(double, cellValue);
        QFETCH(QString, expected);
        const Matrix dataset = TestDatasets::make(
            {"x", "y", "v", "name"},
            {{0, 0, 1.0, "first"}, {1, 0, 2.5, "second"}, {3, 4, std::nan(""), "third"}, {5, 5, 7.0, "fourth"}});
        PointerReadout readout;
        readout.setMap(dataset, "x", "y", colorColumn);
        QCOMPARE(readout.text(QPointF(3, 4), cell, cellValue), expected);
    }

    // A text's row comes from the map's index when one serves the map (here one that says row
    // 3 for every cell, unlike the columns), and from the columns while none does.
    void textRowFromTheIndexWhenThereIsOne()
    {
        const Matrix dataset = TestDatasets::make(
            {"x", "y", "name"}, {{0, 0, "first"}, {1, 0, "second"}, {2, 0, "third"}, {5, 5, "fourth"}});
        bool ready = false;
        PointerReadout readout;
        readout.setRowLookup([&ready](qint64, qint64) -> std::optional<qint64> {
            return ready ? std::optional<qint64>(3) : std::nullopt;
        });
        readout.setMap(dataset, "x", "y", "name");
        QCOMPARE(readout.text(QPointF(1, 0), QPointF(1, 0), 1.0), QStringLiteral("x 1, y 0  cell (1, 0)  name second"));
        ready = true;
        QCOMPARE(readout.text(QPointF(2, 0), QPointF(2, 0), 2.0), QStringLiteral("x 2, y 0  cell (2, 0)  name fourth"));
        QCOMPARE(readout.rowAt(0, 0), 3);
    }
};

QTEST_GUILESS_MAIN(tst_PointerReadout)
#include "tst_PointerReadout.moc"
