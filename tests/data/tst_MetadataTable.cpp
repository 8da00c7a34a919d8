// The metadata table: exact and creating look-ups, growth, and the locked batch reader.

#include "data/CommonException.h"
#include "data/Matrix.h"
#include "tests/support/TestDatasets.h"

#include <QSignalSpy>
#include <QTest>

class tst_MetadataTable : public QObject
{
    Q_OBJECT
private slots:
    void columnIndexStripsSeparators()
    {
        MetadataTable table;
        QSignalSpy inserted(&table, &QAbstractItemModel::columnsInserted);
        QCOMPARE(table.columnIndex("a:b;c"), 0);
        QCOMPARE(table.columnNames(), QVector<QString>{"abc"});
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 0);
        QCOMPARE(table.columnIndex("abc"), 0);
        QCOMPARE(table.columnIndex(";a:bc"), 0);
        QCOMPARE(inserted.count(), 1);
        QVERIFY(table.hasColumn("abc"));
        QVERIFY(!table.hasColumn("a:b;c")); // hasColumn takes the name as it is
        QVERIFY(!table.hasColumn("ABC"));
        QCOMPARE(table.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("abc"));
    }

    void valueNeverGrowsCellDoes()
    {
        Matrix m = TestDatasets::make({"x"}, {{1}, {2}, {3}});
        MetadataTable& table = m.metadata();
        QCOMPARE(table.rowCount(), 3);
        QVERIFY(!table.value(5, "x").isValid());
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.value(1, "x").toInt(), 2);

        QVariant& cell = table.cell(5, "x");
        QVERIFY(!cell.isValid());
        QCOMPARE(table.rowCount(), 6);
        cell = QStringLiteral("written");
        QCOMPARE(table.value(5, "x").toString(), QStringLiteral("written"));

        // A new column from the creating accessor: cells of earlier rows read invalid.
        table.cell(2, "y") = 7;
        QCOMPARE(table.columnCount(), 2);
        QVERIFY(!table.value(0, "y").isValid());
        QCOMPARE(table.value(2, "y").toInt(), 7);
        QCOMPARE(table.data(table.index(2, 1)).toInt(), 7);
    }

    void valueOfMissingColumnThrows()
    {
        Matrix m = TestDatasets::make({"x"}, {{1}});
        try {
            m.metadata().value(0, "nope");
            QFAIL("no exception");
        } catch (const CommonException& e) {
            QCOMPARE(e.message(), QStringLiteral("No such column"));
            QCOMPARE(QByteArray(e.what()), QByteArray("No such column"));
        }
        QCOMPARE(m.metadata().columnCount(), 1);
    }

    void copiesShareTheTable()
    {
        Matrix a = TestDatasets::make({"x"}, {{1}});
        Matrix b = a;
        b.metadata().cell(0, "x") = 9;
        QCOMPARE(a.metadata().value(0, "x").toInt(), 9);
        QVERIFY(a == b);
        QVERIFY(a != TestDatasets::make({"x"}, {{1}}));
    }

    void readRowsPadsShortColumns()
    {
        Matrix m = TestDatasets::make({"x", "y"}, {{1, 10}, {2, 20}});
        MetadataTable& table = m.metadata();
        table.cell(3, "x") = 4; // x is now longer than y
        const int x = table.columnIndex("x");
        const int y = table.columnIndex("y");
        QVector<QString> seen;
        table.readRows({y, x}, 1, 3, [&](qint64 row, const QVariant* const* cells) {
            seen << QStringLiteral("%1:%2/%3").arg(row).arg(cells[0]->toString(), cells[1]->toString());
        });
        QCOMPARE(seen, (QVector<QString>{"1:20/2", "2:/", "3:/4"}));

        table.touchCells(y, 6);
        QCOMPARE(table.rows(), 6);
        QVERIFY(!table.value(5, "y").isValid());
    }
};

QTEST_GUILESS_MAIN(tst_MetadataTable)
#include "tst_MetadataTable.moc"
