// The metadata table: exact and creating look-ups, growth, concurrent creation, compact storage
// and the locked batch and typed readers.

#include "data/CommonException.h"
#include "data/Matrix.h"
#include "tests/support/TestDatasets.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

class tst_MetadataTable : public QObject
{
    Q_OBJECT
private slots:
    // columnIndex strips every ':' and ';' before it looks up or creates a column, so "a:b;c"
    // creates column 0 named "abc". Later asks for "abc" or ";a:bc" find that column and emit no
    // second columnsInserted. hasColumn strips nothing and is case-sensitive, so the raw and the
    // upper-case names both miss.
    void columnIndexStripsSeparators()
    {
        MetadataTable table;
        QSignalSpy inserted(&table, &QAbstractItemModel::columnsInserted);
        QCOMPARE(table.columnIndex("a:b;c"), 0);
        QCOMPARE(table.columnNames(), QVector<QString>{"abc"});
        QCOMPARE(inserted.count(), 1);
        // columnsInserted carries (parent, first, last), so first and last both 0 means exactly
        // one column, placed at position 0.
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

    // setColumn on an empty table inserts one row per value. A longer column inserts only the
    // missing rows and reports the overlap in existing rows as one dataChanged range. A column of
    // equal length only changes cells.
    void settingAColumnTellsViews()
    {
        MetadataTable table;
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
        table.setColumn("a", std::vector<QVariant>{1, 2});
        QCOMPARE(inserted.count(), 1);
        // The argument at index 2 is the last inserted row: two values give rows 0..1.
        QCOMPARE(inserted.at(0).at(2).toInt(), 1);
        QCOMPARE(changed.count(), 0); // no row existed before

        // A longer column adds rows; the cells it replaces in existing rows are changed ones.
        table.setColumn("b", std::vector<QVariant>{3, 4, 5});
        QCOMPARE(inserted.count(), 2);
        // Column b has 3 values against 2 rows, so only row 2 is inserted (first = last = 2). Its
        // cells in rows 0..1 become the single dataChanged range (0,1)-(1,1).
        QCOMPARE(inserted.at(1).at(1).toInt(), 2);
        QCOMPARE(inserted.at(1).at(2).toInt(), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), table.index(0, 1));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), table.index(1, 1));

        // Replacing a column changes its cells, nothing else.
        table.setColumn("a", std::vector<QVariant>{7, 8, 9});
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(changed.count(), 2);
        // Replacing column a, 3 values over 3 rows, reports one range from (0,0) to (2,0) and
        // inserts nothing.
        QCOMPARE(changed.at(1).at(0).toModelIndex(), table.index(0, 0));
        QCOMPARE(changed.at(1).at(1).toModelIndex(), table.index(2, 0));
        QCOMPARE(table.data(table.index(2, 0)).toInt(), 9);
        QCOMPARE(table.columnCount(), 2);
    }

    // value() only reads: a row past the end gives an invalid QVariant and leaves rowCount at 3.
    // cell() returns a writable reference and grows the table to row + 1 rows, here 6.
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
        // The reference from cell() is assigned after the growth, and the write is seen through
        // value().
        QCOMPARE(table.value(5, "x").toString(), QStringLiteral("written"));

        // A new column from the creating accessor: cells of earlier rows read invalid.
        table.cell(2, "y") = 7;
        QCOMPARE(table.columnCount(), 2);
        QVERIFY(!table.value(0, "y").isValid());
        QCOMPARE(table.value(2, "y").toInt(), 7);
        QCOMPARE(table.data(table.index(2, 1)).toInt(), 7);
    }

    // value() on a missing column throws CommonException, and message() and what() carry the same
    // text. Unlike columnIndex, the failed look-up adds no column, so the count stays at 1.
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

    // A copied Matrix shares its metadata table, so a write through b is read through a. A fresh
    // matrix still holding 1 then compares unequal to a.
    void copiesShareTheTable()
    {
        Matrix a = TestDatasets::make({"x"}, {{1}});
        Matrix b = a;
        b.metadata().cell(0, "x") = 9;
        QCOMPARE(a.metadata().value(0, "x").toInt(), 9);
        QVERIFY(a == b);
        QVERIFY(a != TestDatasets::make({"x"}, {{1}}));
    }

    // readRows calls back once per row from first to last inclusive, so 1..3 gives three calls.
    // The cells come in the order of the requested indices, y before x. Rows past a column's end
    // give invalid cells, which print as empty text. Row 2 has neither value: cell(3, "x") grew x
    // but never wrote row 2, and y ends at row 1.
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

        // touchCells grows the table to 6 rows through column y, so rows() becomes 6 and the new
        // cells read invalid.
        table.touchCells(y, 6);
        QCOMPARE(table.rows(), 6);
        QVERIFY(!table.value(5, "y").isValid());
    }

    // Threads released together all ask for the same missing column; it must be appended once,
    // and views hear of each append once, on the table's own thread (as a reset: the column is
    // in before the notice can reach that thread).
    void concurrentCreationAppendsOnce()
    {
        MetadataTable table;
        std::atomic<int> inserted{0};
        std::atomic<int> resets{0};
        std::atomic<int> elsewhere{0}; // notices sent on another thread than the table's
        // count builds a slot that bumps the given counter and also bumps elsewhere when it runs
        // off the table's thread. With DirectConnection the slot runs on the emitting thread, so
        // elsewhere counts any notice emitted from a worker.
        const auto count = [&](std::atomic<int>& counter) {
            return [&] {
                ++counter;
                if (QThread::currentThread() != table.thread())
                    ++elsewhere;
            };
        };
        connect(&table, &QAbstractItemModel::columnsInserted, &table, count(inserted), Qt::DirectConnection);
        connect(&table, &QAbstractItemModel::modelReset, &table, count(resets), Qt::DirectConnection);
        const int threads = 4;
        const int rounds = 200;
        // round is the gate: each worker spins until it reaches r, so all four ask for "c<r>" at
        // nearly the same moment.
        std::atomic<int> round{-1};
        std::atomic<int> mismatches{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (int r = 0; r < rounds; ++r) {
                    while (round.load() < r)
                        std::this_thread::yield();
                    // Column c<r> lands at index r only if every earlier round appended its column
                    // exactly once.
                    if (table.columnIndex(QStringLiteral("c%1").arg(r)) != r)
                        ++mismatches;
                }
            });
        }
        for (int r = 0; r < rounds; ++r) {
            // Round r starts once the column of the previous one is in.
            while (table.columnCount() < r)
                std::this_thread::yield();
            // Releasing round r only after column c<r-1> exists keeps rounds from overlapping, so
            // the expected index is exact.
            round = r;
        }
        for (std::thread& worker : workers)
            worker.join();
        QCOMPARE(table.columnCount(), rounds);
        QCOMPARE(mismatches.load(), 0);
        // No columnsInserted arrives, because every append happened on a worker thread. The resets
        // are delivered later through the table's event loop, and QTRY_COMPARE processes events
        // while it waits for all 200 of them.
        QCOMPARE(inserted.load(), 0);
        QTRY_COMPARE(resets.load(), rounds);
        QCOMPARE(elsewhere.load(), 0);
    }

    // On its own thread the table announces a new column as an insertion, as before.
    void appendOnOwnThreadInsertsColumn()
    {
        // On the table's own thread, columnIndex emits columnsInserted at once. Processing events
        // afterwards shows that no reset was queued as well.
        MetadataTable table;
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&table, &QAbstractItemModel::columnsInserted);
        QSignalSpy reset(&table, &QAbstractItemModel::modelReset);
        table.columnIndex(QStringLiteral("a"));
        QCOMPARE(inserted.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(reset.count(), 0);
    }

    // Each row gives the cells and the eight expected figures. In "doubles", min -1 and max 2 mean
    // that -1.5 rounds up to -1 and 0.5 to 1, and both count as non-integral. In "NaN", infinity
    // saturates the maximum at the qint64 limit, and both NaN and infinity count as non-finite. In
    // the last row nothing places, so minimum and maximum keep their starting extremes, qint64 max
    // and qint64 min.
    void statistics_data()
    {
        QTest::addColumn<QVector<QVariant>>("cells");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("nonIntegral");
        QTest::addColumn<qint64>("nonFinite");
        QTest::addColumn<qint64>("empty");
        QTest::addColumn<qint64>("unreadable"); // empty cells and texts that are not whole numbers
        QTest::addColumn<qint64>("colourable");

        const double nan = qQNaN();
        const double inf = qInf();
        const qint64 max = std::numeric_limits<qint64>::max();
        QTest::newRow("integers") << QVector<QVariant>{3, qlonglong(-7), 12} << qint64(-7) << qint64(12) << qint64(0)
                                  << qint64(0) << qint64(0) << qint64(0) << qint64(3);
        QTest::newRow("doubles round as the mapping rounds")
            << QVector<QVariant>{0.5, 2.0, -1.5} << qint64(-1) << qint64(2) << qint64(2) << qint64(0) << qint64(0)
            << qint64(0) << qint64(3);
        QTest::newRow("NaN has no coordinate, infinity saturates")
            << QVector<QVariant>{nan, 4.0, inf} << qint64(4) << max << qint64(0) << qint64(2) << qint64(0) << qint64(0)
            << qint64(1);
        QTest::newRow("texts: whole numbers place, others do not")
            << QVector<QVariant>{QString("17"), QString("abc"), QString("1.5"), QVariant()} << qint64(17) << qint64(17)
            << qint64(0) << qint64(0) << qint64(1) << qint64(3) << qint64(3);
        // 9007199254740993 is 2^53 + 1, which no double can hold exactly, so the expected maximum
        // shows that integers are never passed through double.
        QTest::newRow("beyond 2^53 exactly")
            << QVector<QVariant>{qlonglong(9007199254740993LL), qlonglong(0)} << qint64(0) << qint64(9007199254740993LL)
            << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(2);
        QTest::newRow("nothing but empty cells and NaN")
            << QVector<QVariant>{QVariant(), nan} << max << std::numeric_limits<qint64>::min() << qint64(0) << qint64(1)
            << qint64(1) << qint64(1) << qint64(0);
    }

    // Kept while a column is built, whichever way it is built: from QVariants, cell by cell as the
    // reader appends (in parts sharing one text pool), and after cells were written in place.
    void statistics()
    {
        QFETCH(QVector<QVariant>, cells);
        QFETCH(qint64, minimum);
        QFETCH(qint64, maximum);
        QFETCH(qint64, nonIntegral);
        QFETCH(qint64, nonFinite);
        QFETCH(qint64, empty);
        QFETCH(qint64, unreadable);
        QFETCH(qint64, colourable);
        // All eight figures are compared as one vector, and how names the build path that failed.
        const auto check = [&](const MetadataTableColumn::Statistics& s, const char* how) {
            const QVector<qint64> found{s.cells,     s.minimum, s.maximum,      s.nonIntegral,
                                        s.nonFinite, s.empty,   s.unreadable(), s.colourable()};
            const QVector<qint64> expected{cells.size(), minimum, maximum,    nonIntegral,
                                           nonFinite,    empty,   unreadable, colourable};
            QVERIFY2(found == expected, how);
        };

        MetadataTable table;
        table.setColumn("v", std::vector<QVariant>(cells.begin(), cells.end()));
        check(table.statistics(0), "from QVariants");

        // As the reader builds it: cells appended to a part, the part's texts pooled in the column.
        MetadataTableColumn column;
        MetadataTableColumn part;
        std::vector<quint32> poolIndex;
        for (const QVariant& cell : cells) {
            switch (cell.userType()) {
            case QMetaType::UnknownType:
                part.appendInvalid();
                break;
            case QMetaType::Double:
                part.appendDouble(cell.toDouble());
                break;
            case QMetaType::QString:
                poolIndex.push_back(column.addText(cell.toString()));
                part.appendText(static_cast<quint32>(poolIndex.size() - 1));
                break;
            default:
                part.appendInteger(cell.toLongLong());
                break;
            }
        }
        column.append(part, poolIndex.data());
        check(column.statistics(), "appended by parts");

        // Written in place through cell(): counted again when next asked.
        MetadataTable written;
        // Filling every cell with 123456 first, then checking that maximum, proves that the final
        // figures are counted again after the in-place writes rather than kept from setColumn.
        written.setColumn("v", std::vector<QVariant>(cells.size(), QVariant(123456)));
        QCOMPARE(written.statistics(0).maximum, qint64(123456));
        for (int row = 0; row < cells.size(); ++row)
            written.cell(row, "v") = cells.at(row);
        check(written.statistics(0), "written in place");
    }

    // Rows the table has beyond a column's end are empty cells of that column.
    void statisticsCountMissingCellsAsEmpty()
    {
        // Statistics span all the table's rows. "short" has one value against 4 rows, so 3 cells
        // are empty. After growing to 6 rows, 5 are empty.
        MetadataTable table;
        table.setColumn("long", std::vector<QVariant>{1, 2, 3, 4});
        table.setColumn("short", std::vector<QVariant>{5});
        const MetadataTableColumn::Statistics s = table.statistics(1);
        QCOMPARE(s.cells, qint64(4));
        QCOMPARE(s.empty, qint64(3));
        QCOMPARE(s.minimum, qint64(5));
        QCOMPARE(s.maximum, qint64(5));
        table.touchCells(1, 6);
        QCOMPARE(table.statistics(1).empty, qint64(5));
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
        // Writing row n + 1 of a new column grows the table to n + 2 rows. Rows n and n + 1 of v
        // then lie past its end and must read invalid everywhere.
        table.cell(n + 1, "w") = 0; // a column in QVariant storage beside it, and two more rows

        // The first pass reads the compact storage that setColumn built. The write at the end of
        // the pass moves v into QVariant storage for the second pass.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<qint64> integers(static_cast<size_t>(n + 2));
            std::vector<double> reals(static_cast<size_t>(n + 2));
            // ok has room for 64 flags; the longest data row has 5 cells, so n + 2 is at most 7.
            bool ok[64];
            table.readIntegers(0, 0, n + 2, integers.data());
            table.readReals(0, 0, n + 2, reals.data(), ok);
            QVector<QVariant> batch;
            table.readRows({0, 1}, 0, n + 2, [&](qint64, const QVariant* const* row) { batch << *row[0]; });
            for (int i = 0; i < n + 2; ++i) {
                const QVariant expected = i < n ? cells.at(i) : QVariant();
                const QVariant stored = table.value(i, "v");
                QCOMPARE(stored.userType(), expected.userType());
                // NaN never equals itself, so a NaN cell is checked with qIsNaN instead of
                // QCOMPARE.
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

    // The four strings are built separately, so equal texts start in different buffers. After
    // setColumn, rows 0 and 2 return the same buffer (the same constData), while "sample 1" keeps
    // its own.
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

// QTEST_GUILESS_MAIN creates a QCoreApplication, which gives the table a thread with an event loop
// for the queued resets to reach.
QTEST_GUILESS_MAIN(tst_MetadataTable)
#include "tst_MetadataTable.moc"
