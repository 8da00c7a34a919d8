// The metadata table: exact and creating look-ups, growth, concurrent creation, compact storage
// and the locked batch and typed readers.

#include "data/CommonException.h"
#include "data/Matrix.h"
#include "tests/support/TestDatasets.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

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

    void settingAColumnTellsViews()
    {
        MetadataTable table;
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
        table.setColumn("a", std::vector<QVariant>{1, 2});
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(2).toInt(), 1);
        QCOMPARE(changed.count(), 0); // no row existed before

        // A longer column adds rows; the cells it replaces in existing rows are changed ones.
        table.setColumn("b", std::vector<QVariant>{3, 4, 5});
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.at(1).at(1).toInt(), 2);
        QCOMPARE(inserted.at(1).at(2).toInt(), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), table.index(0, 1));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), table.index(1, 1));

        // Replacing a column changes its cells, nothing else.
        table.setColumn("a", std::vector<QVariant>{7, 8, 9});
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toModelIndex(), table.index(0, 0));
        QCOMPARE(changed.at(1).at(1).toModelIndex(), table.index(2, 0));
        QCOMPARE(table.data(table.index(2, 0)).toInt(), 9);
        QCOMPARE(table.columnCount(), 2);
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

    // Threads released together all ask for the same missing column; it must be appended and
    // announced once. A view that takes its time over the notice widens the window between
    // look-up and append.
    void concurrentCreationAppendsOnce()
    {
        MetadataTable table;
        std::atomic<int> inserted{0};
        connect(
            &table, &QAbstractItemModel::columnsAboutToBeInserted, &table,
            [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }, Qt::DirectConnection);
        connect(
            &table, &QAbstractItemModel::columnsInserted, &table, [&] { ++inserted; }, Qt::DirectConnection);
        const int threads = 4;
        const int rounds = 200;
        std::atomic<int> round{-1};
        std::atomic<int> mismatches{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (int r = 0; r < rounds; ++r) {
                    while (round.load() < r)
                        std::this_thread::yield();
                    if (table.columnIndex(QStringLiteral("c%1").arg(r)) != r)
                        ++mismatches;
                }
            });
        }
        for (int r = 0; r < rounds; ++r) {
            // Round r starts once the column of the previous one is in.
            while (table.columnCount() < r)
                std::this_thread::yield();
            round = r;
        }
        for (std::thread& worker : workers)
            worker.join();
        QCOMPARE(table.columnCount(), rounds);
        QCOMPARE(inserted.load(), rounds);
        QCOMPARE(mismatches.load(), 0);
    }

    // Cells keep their types through the compact storage and through the switch to QVariant
    // storage that a writable reference causes; the typed readers agree with QVariant.
    void storageKeepsValues_data()
    {
        QTest::addColumn<QVariantList>("cells");
        QTest::newRow("integers") << QVariantList{1, qint64(-5), qint64(1) << 60, QVariant()};
        QTest::newRow("doubles and nan") << QVariantList{1.5, -0.0, qQNaN(), qInf()};
        QTest::newRow("texts, some numeric") << QVariantList{"12", "abc", "1e3", "", "abc"};
        QTest::newRow("mixed") << QVariantList{QVariant(), 3, "x", 2.5, qint64(7)};
        QTest::newRow("other types") << QVariantList{true, QVariant::fromValue(1.5f), "t"};
    }

    void storageKeepsValues()
    {
        QFETCH(QVariantList, cells);
        const int n = cells.size();
        MetadataTable table;
        table.setColumn("v", std::vector<QVariant>(cells.begin(), cells.end()));
        table.cell(n + 1, "w") = 0; // a column in QVariant storage beside it, and two more rows

        for (int pass = 0; pass < 2; ++pass) {
            std::vector<qint64> integers(static_cast<size_t>(n + 2));
            std::vector<double> reals(static_cast<size_t>(n + 2));
            bool ok[64];
            table.readIntegers(0, 0, n + 2, integers.data());
            table.readReals(0, 0, n + 2, reals.data(), ok);
            QVector<QVariant> batch;
            table.readRows({0, 1}, 0, n + 2, [&](qint64, const QVariant* const* row) { batch << *row[0]; });
            for (int i = 0; i < n + 2; ++i) {
                const QVariant expected = i < n ? cells.at(i) : QVariant();
                const QVariant stored = table.value(i, "v");
                QCOMPARE(stored.userType(), expected.userType());
                if (expected.userType() == QMetaType::Double && qIsNaN(expected.toDouble()))
                    QVERIFY(qIsNaN(stored.toDouble()));
                else
                    QCOMPARE(stored, expected);
                QCOMPARE(table.data(table.index(i, 0)).userType(), expected.userType());
                QCOMPARE(batch.at(i).userType(), expected.userType());
                QCOMPARE(integers[static_cast<size_t>(i)], expected.toLongLong());
                bool expectedOk = false;
                const double expectedReal = expected.toDouble(&expectedOk);
                QCOMPARE(ok[i], expectedOk);
                QVERIFY(qIsNaN(expectedReal) ? qIsNaN(reals[static_cast<size_t>(i)])
                                             : reals[static_cast<size_t>(i)] == expectedReal);
            }
            // Second pass: the same through QVariant storage.
            table.cell(0, "v") = cells.value(0);
        }
    }

    void repeatedTextsAreShared()
    {
        std::vector<QVariant> cells;
        for (int i = 0; i < 4; ++i)
            cells.push_back(QString(QStringLiteral("sample %1").arg(i % 2))); // equal, not shared
        MetadataTable table;
        table.setColumn("id", std::move(cells));
        QCOMPARE(table.value(2, "id").toString(), QStringLiteral("sample 0"));
        QCOMPARE(table.value(0, "id").toString().constData(), table.value(2, "id").toString().constData());
        QVERIFY(table.value(0, "id").toString().constData() != table.value(1, "id").toString().constData());
    }
};

QTEST_GUILESS_MAIN(tst_MetadataTable)
#include "tst_MetadataTable.moc"
