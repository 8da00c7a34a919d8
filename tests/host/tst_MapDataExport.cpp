// The map's cells as CSV: placed as the mapping places them, the last row on a cell giving its
// value, the scales applied to x and y, texts quoted as CSV needs, and a file replaced only when
// the whole of it was written.

#include "data/CommonException.h"
#include "host/analysis/MapDataExport.h"
#include "tests/support/TestDatasets.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using Rows = QVector<QVector<QVariant>>;

// Checks MapDataExport in two ways: write() into an in-memory buffer, with the text compared, and
// writeFile() onto disk, with a stop flag and a return string. Each dataset is built by
// TestDatasets::make from named columns and rows of variants. The Columns value passed to both
// calls carries the x, y and value column names, then the x and y scales. The cells test runs once
// per row that cells_data adds. Unknown columns must throw CommonException.
class tst_MapDataExport : public QObject
{
    Q_OBJECT
private:
    // write() is given an already opened device, so the buffer is opened before the call and its
    // bytes are read back as UTF-8.
    static QString csv(const Matrix& dataset, const MapDataExport::Columns& columns)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        MapDataExport::write(dataset, columns, &buffer);
        return QString::fromUtf8(buffer.data());
    }

private slots:
    void cells_data()
    {
        QTest::addColumn<Rows>("rows"); // x, y, v
        QTest::addColumn<double>("xScale");
        QTest::addColumn<double>("yScale");
        QTest::addColumn<QString>("expected");
        // The same NaN serves as a value, which leaves the field empty, and as a coordinate, which
        // drops the row.
        const double nan = std::nan("");
        // Rows 0 and 2 both land on (0, 0), so the later value 3 is written, and (1, 0) keeps 2.
        QTest::newRow("a shared cell shows its last row")
            << Rows{{0, 0, 1.0}, {1, 0, 2.0}, {0, 0, 3.0}} << 1.0 << 1.0 << "x,y,value\n0,0,3\n1,0,2\n";
        QTest::newRow("a NaN cell is there without a value")
            << Rows{{0, 0, nan}, {1, 0, 0.125}} << 1.0 << 1.0 << "x,y,value\n0,0,\n1,0,0.125\n";
        QTest::newRow("infinities are written as such")
            << Rows{{0, 0, std::numeric_limits<double>::infinity()}, {0, 1, -std::numeric_limits<double>::infinity()}}
            << 1.0 << 1.0 << "x,y,value\n0,0,inf\n0,1,-inf\n";
        // Each coordinate is multiplied by its axis scale: -2 * 0.1 = -0.2, 4 * 0.1 = 0.4 and 3 *
        // 2.5 = 7.5.
        QTest::newRow("scales as the axes apply them")
            << Rows{{-2, 3, 1.0}, {4, 3, 2.0}} << 0.1 << 2.5 << "x,y,value\n-0.2,7.5,1\n0.4,7.5,2\n";
        // Sorted by y, then by x: (3, 7) and (5, 7) come before (5, 9), and no line is written for
        // the empty positions between them.
        QTest::newRow("empty cells left out, raster order")
            << Rows{{5, 9, 1.0}, {3, 7, 2.0}, {5, 7, 3.0}} << 1.0 << 1.0 << "x,y,value\n3,7,2\n5,7,3\n5,9,1\n";
        QTest::newRow("rows without a coordinate have no cell")
            << Rows{{nan, 0, 1.0}, {1, 0, 2.0}} << 1.0 << 1.0 << "x,y,value\n1,0,2\n";
        // A field is quoted when it holds a comma, a quote, a newline or a leading space, and
        // inner quotes are doubled.
        QTest::newRow("texts quoted where CSV needs it")
            << Rows{{0, 0, "plain"}, {1, 0, "a, b"}, {2, 0, "say \"hi\""}, {3, 0, "two\nlines"}, {4, 0, " pad"}} << 1.0
            << 1.0 << "x,y,value\n0,0,plain\n1,0,\"a, b\"\n2,0,\"say \"\"hi\"\"\"\n3,0,\"two\nlines\"\n4,0,\" pad\"\n";
        // With a zero x scale and a NaN y scale, both count as 1, so (1, 1) is written unchanged.
        QTest::newRow("a scale the node would not take counts as 1")
            << Rows{{1, 1, 1.0}} << 0.0 << std::nan("") << "x,y,value\n1,1,1\n";
    }
    void cells()
    {
        QFETCH(Rows, rows);
        QFETCH(double, xScale);
        QFETCH(double, yScale);
        QFETCH(QString, expected);
        const Matrix dataset = TestDatasets::make({"x", "y", "v"}, rows);
        QCOMPARE(csv(dataset, {"x", "y", "v", xScale, yScale}), expected);
    }

    // Coordinates beyond 2^53 stay exact with the scale 1; no colour column leaves the values out.
    void largeCoordinatesAndNoValueColumn()
    {
        // 2^53 + 1 has no exact double, so any route through double would change the last digit.
        const qint64 big = (qint64(1) << 53) + 1;
        const Matrix dataset = TestDatasets::make({"x", "y"}, Rows{{big, 0}, {big + 1, 0}});
        // An empty value column name still writes the header's value column and leaves each field
        // empty.
        QCOMPARE(csv(dataset, {"x", "y", QString(), 1.0, 1.0}),
                 QStringLiteral("x,y,value\n%1,0,\n%2,0,\n").arg(big).arg(big + 1));
    }

    void missingColumn()
    {
        const Matrix dataset = TestDatasets::make({"x", "y"}, Rows{{0, 0}});
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // The first call names a value column that is not there, the second a y column.
        QVERIFY_EXCEPTION_THROWN(MapDataExport::write(dataset, {"x", "y", "gone", 1.0, 1.0}, &buffer), CommonException);
        QVERIFY_EXCEPTION_THROWN(MapDataExport::write(dataset, {"x", "nope", QString(), 1.0, 1.0}, &buffer),
                                 CommonException);
    }

    // A stopped or failed export leaves an earlier file of that name as it was.
    void fileReplacedOnlyWhenComplete()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("cells.csv");
        QFile earlier(name);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\n");
        earlier.close();
        const Matrix dataset = TestDatasets::grid(4, 3);
        const MapDataExport::Columns columns{"x", "y", "z", 1.0, 1.0};

        // The stop flag is already set when the call starts, so writeFile returns "stopped" and
        // the earlier file must keep its bytes.
        std::atomic_bool stop{true};
        QCOMPARE(MapDataExport::writeFile(dataset, columns, name, &stop), QStringLiteral("stopped"));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier\n"));
        earlier.close();

        // A path inside a folder that does not exist gives a non-empty error text.
        QVERIFY(!MapDataExport::writeFile(dataset, columns, dir.filePath("no/such/folder.csv")).isEmpty());

        stop = false;
        // An empty returned string means success.
        QCOMPARE(MapDataExport::writeFile(dataset, columns, name, &stop), QString());
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = earlier.readAll().split('\n');
        QCOMPARE(lines.size(), 1 + 12 + 1); // header, cells, the empty piece after the last newline
        // The 4 x 3 grid gives 12 cells, with (0, 0) first and (3, 2) last in raster order.
        QCOMPARE(lines.at(1), QByteArray("0,0,0"));
        QCOMPARE(lines.at(12), QByteArray("3,2,2003"));
    }
};

QTEST_GUILESS_MAIN(tst_MapDataExport)
#include "tst_MapDataExport.moc"
