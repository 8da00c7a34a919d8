// The raster mapping: grid shape and range, cell contents, stops, progress and oversized grids.

#include "charts/ColorPalette.h"
#include "charts/PlotMap.h"
#include "charts/QColorDoubleLinearInterpolator.h"
#include "data/AlgorithmOperationStopped.h"
#include "data/Map2DInteger.h"
#include "data/Runnable.h"
#include "tests/support/TestDatasets.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>

namespace {

// The colour of each row as the colour model's rules define it, worked out row by row.
QVector<QColor> referenceColours(const QString& column, const QVector<QVariant>& values, bool hasColumn)
{
    QVector<QColor> colours(values.size());
    if (colorNames().contains(column)) {
        colours.fill(colorByName(column));
        return colours;
    }
    if (!hasColumn)
        return colours;
    const bool named = std::all_of(values.begin(), values.end(),
                                   [](const QVariant& v) { return colorNames().contains(v.toString()); });
    if (named) {
        for (int i = 0; i < values.size(); ++i)
            colours[i] = colorByName(values[i].toString());
        return colours;
    }
    bool numeric = true;
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const QVariant& v : values) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        numeric = numeric && ok;
        if (ok && std::isfinite(d)) {
            low = std::min(low, d);
            high = std::max(high, d);
        }
    }
    if (numeric && low < high) {
        const QColorDoubleLinearInterpolator gradient(Qt::blue, Qt::green, Qt::red);
        for (int i = 0; i < values.size(); ++i) {
            const double d = values[i].toDouble();
            if (std::isfinite(d))
                colours[i] = gradient.interpolate((d - low) / (high - low));
        }
        return colours;
    }
    QStringList seen;
    for (int i = 0; i < values.size(); ++i) {
        if (numeric && !std::isfinite(values[i].toDouble()))
            continue;
        const QString text = values[i].toString();
        if (!seen.contains(text))
            seen.append(text);
        colours[i] = colorByIndex(seen.indexOf(text));
    }
    return colours;
}

} // namespace

class tst_Map2DInteger : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Charts::PlotMap> m_plot;
    std::unique_ptr<Map2DInteger> m_map;

    void configure(const Matrix& matrix, const QString& z = QStringLiteral("z"))
    {
        m_map->setMatrix(matrix);
        m_map->setXColumn(QStringLiteral("x"));
        m_map->setYColumn(QStringLiteral("y"));
        m_map->setZColumn(z);
    }

private slots:
    void init()
    {
        m_plot = std::make_unique<Charts::PlotMap>(QStringLiteral("map"));
        m_map = std::make_unique<Map2DInteger>();
        m_map->setPlot(m_plot.get());
    }

    void cleanup()
    {
        m_map.reset();
        m_plot.reset();
    }

    void gridShapeAndCells()
    {
        configure(TestDatasets::make({"x", "y", "z"}, {{2, 5, 1.0}, {4, 5, 2.0}, {2, 6, 3.0}}));
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), 3);
        QCOMPARE(m_plot->gridHeight(), 2);
        QCOMPARE(m_plot->minX(), 2.0);
        QCOMPARE(m_plot->maxX(), 4.0);
        QCOMPARE(m_plot->minY(), 5.0);
        QCOMPARE(m_plot->maxY(), 6.0);
        QVERIFY(m_plot->contains(2, 5));
        QVERIFY(m_plot->contains(4, 5));
        QVERIFY(m_plot->contains(2, 6));
        QVERIFY(!m_plot->contains(3, 5));
        QVERIFY(!m_plot->contains(3, 6));
        QVERIFY(!m_plot->contains(4, 6));
        QCOMPARE(m_plot->cellAt(4, 5).z, 2.0);
        QCOMPARE(m_plot->cellAt(4, 5).x, 4.0);
        QCOMPARE(m_plot->cellAt(2, 6).y, 6.0);
        // Continuous colours: 1 is the low end (blue), 3 the high end (red).
        QCOMPARE(m_plot->cellAt(2, 5).colour, QColor(Qt::blue));
        QCOMPARE(m_plot->cellAt(2, 6).colour, QColor(Qt::red));
    }

    void lastRowWins()
    {
        configure(TestDatasets::make({"x", "y", "z"}, {{0, 0, "a"}, {1, 0, "b"}, {0, 0, "c"}}));
        m_map->start();
        // Categories in order of first appearance: a black, b red, c green.
        QCOMPARE(m_plot->cellAt(0, 0).colour, QColor(5, 217, 5));
        QCOMPARE(m_plot->cellAt(1, 0).colour, QColor(255, 0, 0));
        QCOMPARE(m_plot->cellAt(0, 0).z, 0.0); // a text value converts to 0
    }

    void shapes_data()
    {
        using Rows = QVector<QVector<QVariant>>;
        using Cells = QVector<QVector<double>>;
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<Cells>("cells"); // (x, y, z): each a defined cell holding that z
        QTest::addColumn<qint64>("skipped");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const double lowest = -9223372036854775808.0; // the 64-bit ends, as doubles
        const double highest = 9223372036854775807.0;
        const qint64 big = (qint64(1) << 53) + 1; // the first integer a double cannot hold

        QTest::newRow("negative coordinates")
            << Rows{{-3, 0, 1}, {3, 0, 2}} << 7 << 1 << Cells{{-3, 0, 1}, {3, 0, 2}} << qint64(0);
        QTest::newRow("single row") << Rows{{10, -4, 1}} << 1 << 1 << Cells{{10, -4, 1}} << qint64(0);
        // Doubles become integers as QVariant converts them: rounded to the nearest, halves up.
        QTest::newRow("non-integral values")
            << Rows{{0.9, 1.5, 1}, {2.2, -0.7, 2}} << 2 << 4 << Cells{{1, 2, 1}, {2, -1, 2}} << qint64(0);
        QTest::newRow("negative halves round up") << Rows{{-2.5, -0.5, 1}} << 1 << 1 << Cells{{-2, 0, 1}} << qint64(0);
        QTest::newRow("text coordinates count as 0")
            << Rows{{"a", 2, 1}, {3, "b", 2}} << 4 << 3 << Cells{{0, 2, 1}, {3, 0, 2}} << qint64(0);
        QTest::newRow("NaN coordinates leave their rows out")
            << Rows{{nan, 0, 1}, {2, 1, 2}, {3, nan, 3}} << 1 << 1 << Cells{{2, 1, 2}} << qint64(2);
        QTest::newRow("only NaN coordinates") << Rows{{nan, nan, 1}} << 0 << 0 << Cells{} << qint64(1);
        QTest::newRow("far negative double keeps its sign")
            << Rows{{-9.3e18, 0, 1}} << 1 << 1 << Cells{{lowest, 0, 1}} << qint64(0);
        QTest::newRow("doubles beyond the 64-bit range saturate")
            << Rows{{1e300, -inf, 1}} << 1 << 1 << Cells{{highest, lowest, 1}} << qint64(0);
        // 2^53 + 1 and 2^53 + 3 round to the doubles 2^53 and 2^53 + 4: only the integers keep
        // the three rows in three cells.
        QTest::newRow("integers beyond 2^53 keep their cells")
            << Rows{{big, 0, 1}, {big + 1, 0, 2}, {big + 2, 0, 3}} << 3 << 1
            << Cells{{double(big), 0, 1}, {double(big + 1), 0, 2}, {double(big + 2), 0, 3}} << qint64(0);
    }

    void shapes()
    {
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QVector<QVector<double>>, cells);
        QFETCH(qint64, skipped);
        configure(TestDatasets::make({"x", "y", "z"}, rows));
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), width);
        QCOMPARE(m_plot->gridHeight(), height);
        QCOMPARE(m_map->skippedRows(), skipped);
        for (const QVector<double>& cell : cells) {
            const std::optional<MapPoint> point = m_plot->definedCellAt(cell[0], cell[1]);
            QVERIFY2(point, qPrintable(QStringLiteral("no cell at (%1, %2)").arg(cell[0]).arg(cell[1])));
            QCOMPARE(point->z, cell[2]);
            QCOMPARE(point->x, cell[0]);
            QCOMPARE(point->y, cell[1]);
        }
    }

    void unreadableCoordinates_data()
    {
        QTest::addColumn<bool>("leaveOut");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qint64>("skipped");
        QTest::addColumn<bool>("zeroCell"); // whether a row lies at (0, 0)
        QTest::newRow("read as 0 by default") << false << 5 << 5 << qint64(0) << true;
        QTest::newRow("left out and counted when asked") << true << 2 << 2 << qint64(3) << false;
    }

    // Empty X or Y cells and texts that are not whole numbers: at 0, as QVariant::toLongLong()
    // reads them, or without a place (like NaN) once the host asks for that.
    void unreadableCoordinates()
    {
        QFETCH(bool, leaveOut);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qint64, skipped);
        QFETCH(bool, zeroCell);
        configure(TestDatasets::make(
            {"x", "y", "z"}, {{3, 3, 1.0}, {QVariant(), 4, 2.0}, {"left", 4, 3.0}, {4, "", 4.0}, {"4", 4, 5.0}}));
        m_map->setLeaveOutUnreadable(leaveOut);
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), width);
        QCOMPARE(m_plot->gridHeight(), height);
        QCOMPARE(m_map->skippedRows(), skipped);
        QCOMPARE(m_plot->definedCellAt(0, 4).has_value(), zeroCell);
        QCOMPARE(m_plot->definedCellAt(4, 4)->z, 5.0); // a text holding a whole number places its row
    }

    // A column is read by its exact name; only a name that no column has goes through the
    // table's creating look-up, which drops ':' and ';'. No column is added for an existing one.
    void columnsByExactName_data()
    {
        QTest::addColumn<QString>("xName");
        QTest::addColumn<int>("width");

        QTest::newRow("name with a colon") << "x:um" << 3;
        QTest::newRow("name with a semicolon") << "x;um" << 4;
        QTest::newRow("plain name beside punctuated ones") << "xum" << 5;
        QTest::newRow("colon name without a plain twin") << "t:K" << 7;
        QTest::newRow("missing name falls back to the plain one") << "x:u:m" << 5;
    }

    void columnsByExactName()
    {
        QFETCH(QString, xName);
        QFETCH(int, width);
        const QVector<QString> names{"x:um", "x;um", "xum", "t:K", "y", "z"};
        const Matrix matrix = TestDatasets::make(names, {{0, 5, 10, 0, 0, 1.0}, {2, 8, 14, 6, 0, 2.0}});
        configure(matrix);
        m_map->setXColumn(xName);
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), width);
        QCOMPARE(matrix.metadata().columnNames(), names);
    }

    void missingColumnsAreAddedAndReadAsZero()
    {
        const Matrix matrix = TestDatasets::make({"x"}, {{1}, {3}});
        configure(matrix, QStringLiteral("absent"));
        m_map->setYColumn(QStringLiteral("y"));
        m_map->start();
        QVERIFY(matrix.metadata().hasColumn("y"));
        QVERIFY(matrix.metadata().hasColumn("absent"));
        QVERIFY(!matrix.metadata().value(1, "y").isValid());
        QCOMPARE(m_plot->gridWidth(), 3);
        QCOMPARE(m_plot->gridHeight(), 1);
        QCOMPARE(m_plot->minY(), 0.0);
        // No colour column: the model has no colour, so the cells hold invalid colours.
        QVERIFY(!m_plot->cellAt(1, 0).colour.isValid());
    }

    void stopWhileReadingLeavesThePlotAlone()
    {
        // A plot with an earlier result in it.
        m_plot->setRange(0, 1, 0, 1);
        m_plot->setGridSize(2, 2);
        MapPoint old;
        old.x = 1;
        old.y = 1;
        old.z = 7;
        old.colour = Qt::red;
        QVERIFY(m_plot->setCell(1, 1, old));

        QVector<QVector<QVariant>> rows;
        for (int i = 0; i < 5000; ++i)
            rows.append({i % 50, i / 50, i});
        configure(TestDatasets::make({"x", "y", "z"}, rows));
        // Stop from within the computation once it is reading (direct delivery: same thread).
        connect(m_map.get(), &AlgorithmOperation::progressChanged, m_map.get(), [this](double p) {
            if (p > 0.2 && p < 0.8)
                m_map->stop();
        });
        QVERIFY_EXCEPTION_THROWN(m_map->start(), AlgorithmOperationStopped);
        QCOMPARE(m_plot->gridWidth(), 2);
        QCOMPARE(m_plot->gridHeight(), 2);
        QCOMPARE(m_plot->cellAt(1, 1).z, 7.0);
    }

    void progressIsBounded_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("10 rows") << 10;
        QTest::newRow("200000 rows") << 200000;
    }

    void progressIsBounded()
    {
        QFETCH(int, rows);
        QVector<QVector<QVariant>> data;
        data.reserve(rows);
        for (int i = 0; i < rows; ++i)
            data.append({i % 400, i / 400, double(i)});
        configure(TestDatasets::make({"x", "y", "z"}, data));
        QSignalSpy spy(m_map.get(), &AlgorithmOperation::progressChanged);
        m_map->start();
        QVERIFY(spy.count() <= 1005);
        QVERIFY(spy.count() >= 3);
        // A fresh operation is at 0 already, so the first report is 0.01; the last is exactly 1.0.
        QCOMPARE(spy.at(0).at(0).toDouble(), 0.01);
        QCOMPARE(spy.last().at(0).toDouble(), 1.0);
        double previous = 0.0;
        for (int i = 1; i < spy.count(); ++i) {
            const double p = spy.at(i).at(0).toDouble();
            QVERIFY2(p >= previous, qPrintable(QStringLiteral("progress went back at %1").arg(i)));
            previous = p;
        }
    }

    void noRowsClearsThePlot()
    {
        m_plot->setRange(0, 1, 0, 1);
        m_plot->setGridSize(2, 2);
        configure(Matrix::create(0, 0));
        QSignalSpy spy(m_map.get(), &AlgorithmOperation::progressChanged);
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), 0);
        QVERIFY(!m_plot->contains(0, 0));
        QCOMPARE(m_plot->minX(), 0.0); // the range stays as it was, no inverted nonsense
        QCOMPARE(m_plot->maxX(), 1.0);
        QCOMPARE(spy.last().at(0).toDouble(), 1.0);
    }

    void oversizedGridFailsCleanly_data()
    {
        QTest::addColumn<QVector<QVector<QVariant>>>("rows");
        QTest::addColumn<QString>("expected");
        // Sizes as they are, never a clamped integer.
        QTest::newRow("width beyond int") << QVector<QVector<QVariant>>{{qint64(0), 0, 1}, {qint64(5000000000), 0, 2}}
                                          << "a raster of 5,000,000,001 x 1 cells is too large";
        QTest::newRow("extreme coordinates") << QVector<QVector<QVariant>>{{std::numeric_limits<qint64>::min(), 0, 1},
                                                                           {std::numeric_limits<qint64>::max(), 0, 2}}
                                             << "a raster of 18,446,744,073,709,551,616 x 1 cells is too large";
        QTest::newRow("more cells than memory")
            << QVector<QVector<QVariant>>{{0, 0, 1}, {2000000000, 2000000000, 2}} << "MiB are available";
    }

    void oversizedGridFailsCleanly()
    {
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(QString, expected);
        configure(TestDatasets::make({"x", "y", "z"}, rows));
        try {
            m_map->start();
            QFAIL("no exception");
        } catch (const std::length_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(expected), e.what());
        }
        QVERIFY(!m_map->isRunning());
        QCOMPARE(m_plot->gridWidth(), 0);
    }

    // Random small datasets against a row-by-row reference: every cell of the grid must hold the
    // last row that fell on it, with its value and its colour, and no other cell may be defined.
    void matchesRowByRowReference_data()
    {
        QTest::addColumn<QString>("colours"); // the kind of colour column
        QTest::addColumn<bool>("shuffled");
        QTest::addColumn<quint32>("seed");
        for (const char* colours : {"fixed", "named", "continuous", "categorical"}) {
            for (bool shuffled : {false, true}) {
                for (quint32 seed : {1u, 2u, 3u}) {
                    QTest::addRow("%s, %s, seed %u", colours, shuffled ? "shuffled" : "raster order", seed)
                        << QString::fromLatin1(colours) << shuffled << seed;
                }
            }
        }
    }

    void matchesRowByRowReference()
    {
        QFETCH(QString, colours);
        QFETCH(bool, shuffled);
        QFETCH(quint32, seed);
        std::mt19937 random(seed);
        auto chance = [&random](int percent) { return int(random() % 100) < percent; };
        const double nan = std::numeric_limits<double>::quiet_NaN();

        // About 1.5 rows per cell of an 11 x 9 extent, so many cells are hit twice; some cells
        // are given as doubles that round to them, some rows have a NaN coordinate.
        struct Row
        {
            QVariant x, y, z;
        };
        QVector<Row> rows;
        const QStringList categories = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                        "k", "l", "m", "n", "o", "p", "q", "r", "s", "t"};
        for (int i = 0; i < 150; ++i) {
            const qint64 x = qint64(random() % 11) - 4;
            const qint64 y = qint64(random() % 9) - 3;
            Row row;
            // Seed 3 keeps to 64-bit integers and finite values: columns of one type are read whole.
            const bool mixed = seed != 3;
            row.x = mixed && chance(10) ? QVariant(double(x) + 0.3) : QVariant(x);
            row.y = mixed && chance(10) ? QVariant(double(y) - 0.2) : QVariant(y);
            if (mixed && chance(4))
                (chance(50) ? row.x : row.y) = nan;
            if (colours == "named")
                row.z = colorNames().at(int(random() % 15));
            else if (colours == "continuous")
                row.z = mixed && chance(3) ? nan : double(int(random() % 2001) - 1000) / 10.0;
            else if (colours == "categorical")
                row.z = categories.at(int(random() % 20));
            rows.append(row);
        }
        auto key = [](const Row& r) { return std::make_pair(r.y.toLongLong(), r.x.toLongLong()); };
        if (shuffled)
            std::shuffle(rows.begin(), rows.end(), random);
        else
            std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });

        QVector<QVector<QVariant>> table;
        QVector<QVariant> zValues;
        for (const Row& row : rows) {
            table.append({row.x, row.y, row.z});
            zValues.append(row.z);
        }
        const bool fixed = colours == "fixed";
        configure(TestDatasets::make({"x", "y", "z"}, table), fixed ? QStringLiteral("blue") : QStringLiteral("z"));
        m_map->start();

        // The reference: rows in order, the last on a cell wins.
        const QVector<QColor> rowColours = referenceColours(fixed ? "blue" : "z", zValues, !fixed);
        std::map<std::pair<qint64, qint64>, MapPoint> expected; // by (x, y)
        qint64 skipped = 0;
        for (int i = 0; i < rows.size(); ++i) {
            if (std::isnan(rows[i].x.toDouble()) || std::isnan(rows[i].y.toDouble())) {
                ++skipped;
                continue;
            }
            MapPoint point;
            point.x = double(rows[i].x.toLongLong());
            point.y = double(rows[i].y.toLongLong());
            point.z = rows[i].z.toDouble();
            point.colour = rowColours[i];
            expected[{rows[i].x.toLongLong(), rows[i].y.toLongLong()}] = point;
        }
        qint64 minX = std::numeric_limits<qint64>::max(), maxX = std::numeric_limits<qint64>::min();
        qint64 minY = minX, maxY = maxX;
        for (const auto& [cell, point] : expected) {
            minX = std::min(minX, cell.first);
            maxX = std::max(maxX, cell.first);
            minY = std::min(minY, cell.second);
            maxY = std::max(maxY, cell.second);
        }

        QCOMPARE(m_map->skippedRows(), skipped);
        QCOMPARE(m_plot->gridWidth(), int(maxX - minX + 1));
        QCOMPARE(m_plot->gridHeight(), int(maxY - minY + 1));
        for (qint64 x = minX; x <= maxX; ++x) {
            for (qint64 y = minY; y <= maxY; ++y) {
                const QString where = QStringLiteral("cell (%1, %2)").arg(x).arg(y);
                const MapPoint cell = m_plot->cellAt(double(x), double(y));
                const auto it = expected.find({x, y});
                if (it == expected.end()) {
                    QVERIFY2(!m_plot->contains(double(x), double(y)), qPrintable(where));
                    QVERIFY2(std::isnan(cell.x) && std::isnan(cell.z) && !cell.colour.isValid(), qPrintable(where));
                    continue;
                }
                const MapPoint& want = it->second;
                QVERIFY2(m_plot->contains(double(x), double(y)) == !std::isnan(want.z), qPrintable(where));
                QVERIFY2(m_plot->definedCellAt(double(x), double(y)).has_value() == !std::isnan(want.z),
                         qPrintable(where));
                QCOMPARE(cell.x, want.x);
                QCOMPARE(cell.y, want.y);
                QVERIFY2(cell.z == want.z || (std::isnan(cell.z) && std::isnan(want.z)), qPrintable(where));
                QVERIFY2(cell.colour == want.colour,
                         qPrintable(where
                                    + QStringLiteral(": %1 instead of %2")
                                          .arg(cell.colour.name(QColor::HexArgb), want.colour.name(QColor::HexArgb))));
            }
        }
    }

    void runsOnThePoolWhileTheTableIsRead()
    {
        QVector<QVector<QVariant>> data;
        for (int i = 0; i < 20000; ++i)
            data.append({i % 100, i / 100, i % 7});
        const Matrix matrix = TestDatasets::make({"x", "y", "z"}, data);
        configure(matrix, QStringLiteral("z"));
        m_map->setYColumn(QStringLiteral("y:")); // reads column "y" through the creating accessor

        QSignalSpy finished(m_map.get(), &AlgorithmOperation::finished);
        // The spy records on the pool thread. The pool's own hand-over is invisible to
        // ThreadSanitizer (Qt is not built with it), so the end of the run is signalled here too.
        std::promise<void> ran;
        auto* runnable = new Runnable([this, &ran] {
            try {
                m_map->start();
            } catch (...) {
                // A failed run shows in the checks below; the waiting must end all the same.
            }
            ran.set_value();
        });
        QThreadPool::globalInstance()->start(runnable, 0);
        // The GUI thread keeps reading and growing the shared table meanwhile.
        for (int i = 0; i < 200; ++i) {
            matrix.metadata().value(i, "z");
            matrix.metadata().cell(i, "extra") = i;
        }
        ran.get_future().wait();
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_plot->gridWidth(), 100);
        QCOMPARE(m_plot->gridHeight(), 200);
        QCOMPARE(m_plot->cellAt(99, 199).z, double(19999 % 7));
    }
};

QTEST_MAIN(tst_Map2DInteger)
#include "tst_Map2DInteger.moc"
