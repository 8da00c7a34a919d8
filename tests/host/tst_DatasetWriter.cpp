// Writing rows of a dataset back as delimited text: read back with the reader, the header, the
// columns' order and every selected value come back equal, for awkward names and cells; a write
// that fails or is cancelled leaves the file as it was.

#include "data/AlgorithmOperationStopped.h"
#include "data/CommonException.h"
#include "data/MetadataTable.h"
#include "host/reading/DatasetReader.h"
#include "host/reading/DatasetWriter.h"
#include "tests/support/TestDatasets.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

// Reads a small delimited file with DatasetReader, writes chosen rows back with DatasetWriter and
// reads the output again, so each check compares two datasets that came through the same reader
// instead of comparing raw text. cellMismatch and rowMismatch return an empty string when a row
// matches. Otherwise they return a message naming the row, the column and both values, which the
// tests print together with the written file. The data-driven roundTrip rows supply the input text
// and the original row indices to write, in output order. The other slots check the exact text
// written for a dataset built in memory, and check that errors and cancellation leave an existing
// file unchanged. The metatype declaration lets std::vector<qint64> travel through QTest's data
// columns and QFETCH.
Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

// Equal as the reader gives them: the same type, and the same number (NaN equal to NaN, the
// sign of zero kept) or text.
QString cellMismatch(const QVariant& a, const QVariant& b)
{
    // The types are compared first, so a number that comes back as text, or text that comes back
    // as a number, is reported instead of being compared by value.
    if (a.userType() != b.userType())
        return QStringLiteral("type %1 became %2").arg(a.typeName(), b.typeName());
    if (a.userType() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        // A NaN original only needs a NaN copy, since NaN never equals itself. Other values must
        // be equal and have the same sign bit, because 0.0 == -0.0 holds and would let -0.0 come
        // back as 0.0 unnoticed. Seventeen significant digits in the message keep two distinct
        // doubles from printing alike.
        if (std::isnan(x) ? !std::isnan(y) : (x != y || std::signbit(x) != std::signbit(y)))
            return QStringLiteral("%1 became %2").arg(x, 0, 'g', 17).arg(y, 0, 'g', 17);
        return QString();
    }
    // Any other type, text included, uses QVariant equality, and the values are quoted so that
    // leading or trailing spaces show in the message.
    return a == b ? QString() : QStringLiteral("'%1' became '%2'").arg(a.toString(), b.toString());
}

// Spectral values are compared bit for bit, which also separates -0.0 from 0.0. Any NaN matches
// any other NaN, whatever its remaining bits.
bool sameFloat(float a, float b)
{
    return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0;
}

// Row `row` of `original` against row `copy` of `written`: every metadata column of the file and
// every spectral value.
QString rowMismatch(const Matrix& original, qint64 row, const Matrix& written, qint64 copy)
{
    // fileColumns lists the file's columns with a spectral flag for each name. Spectral columns
    // are skipped here and checked below from the matrix rows, not from the metadata table.
    const MatrixData::FileColumns file = original.data()->fileColumns();
    for (std::size_t c = 0; c < file.names.size(); ++c) {
        if (file.spectral[c])
            continue;
        const QString problem = cellMismatch(original.metadata().value(row, file.names[c]),
                                             written.metadata().value(copy, file.names[c]));
        if (!problem.isEmpty())
            return QStringLiteral("row %1, column '%2': %3").arg(row).arg(file.names[c], problem);
    }
    // Both rows are read as original.columns() floats. roundTrip has already checked that the
    // written matrix has the same count before it calls this.
    const quint64 n = original.columns();
    const float* a = original.mapRow(0, quint64(row));
    const float* b = written.mapRow(0, quint64(copy));
    QString problem;
    // The loop stops at the first difference without returning, so both unmap calls below still
    // run and every mapped row is released.
    for (quint64 k = 0; k < n && problem.isEmpty(); ++k) {
        if (!sameFloat(a[k], b[k]))
            problem = QStringLiteral("row %1, spectral value %2: %3 became %4").arg(row).arg(k).arg(a[k]).arg(b[k]);
    }
    // unmap takes a non-const pointer, so the const is cast away only to hand back the same
    // pointer mapRow returned.
    original.unmap(const_cast<float*>(a));
    written.unmap(const_cast<float*>(b));
    return problem;
}

} // namespace

class tst_DatasetWriter : public QObject
{
    Q_OBJECT
private:
    // One temporary directory holds every slot's input and output files, and it is removed when
    // the test object is destroyed.
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& content)
    {
        return TestPaths::writeFile(QDir(m_dir.path()), name, content);
    }

    static QByteArray contents(const QString& fileName)
    {
        QFile file(fileName);
        // An unreadable file yields a fixed marker instead of an empty array, so comparisons and
        // failure messages show that the file could not be read rather than an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

private slots:
    // Every other slot writes into m_dir, so a failure here stops the run before any of them
    // starts.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("input");
        // rows lists original row indices in the order they are written. The list may repeat
        // indices, reorder them or be empty.
        QTest::addColumn<std::vector<qint64>>("rows");

        QTest::newRow("names with colons, commas, quotes and semicolons")
            << QByteArray("x,\"a:b\",\"c,d\",\"say \"\"hi\"\"\",\"e;f\",1000.5,1001\n"
                          "1,2,3,4,5,0.25,-1.5\n"
                          "6,7,8,9,10,1e-30,3.4028235e38\n")
            << std::vector<qint64>{0, 1};
        // The names compare equal only if each header cell, such as 1000.50 or 1e3, is written
        // back as the reader stored it and not reprinted from its number.
        QTest::newRow("spectral columns between metadata, headers as typed") << QByteArray("1000.50,x,990,label,1e3\n"
                                                                                           "0.5,1,2,a,3\n"
                                                                                           "4,5,6,b,7\n"
                                                                                           "8,9,10,c,11\n")
                                                                             << std::vector<qint64>{2, 0};
        QTest::newRow("texts that need quotes") << QByteArray("x,note,10\n"
                                                              "1,\"two, three\",0\n"
                                                              "2,\"line\nbreak\",0\n"
                                                              "3,\"  padded  \",0\n"
                                                              "4,\"\"\"quoted\"\"\",0\n"
                                                              "5,semi;colon,0\n"
                                                              "6,\"tab\there\",0\n"
                                                              "7,ünïcödé,0\n")
                                                << std::vector<qint64>{0, 1, 2, 3, 4, 5, 6};
        // These rows hold whole numbers too long for a double, negative zero, and values at the
        // edges of the double and float ranges. Any lossy printing therefore fails on the type
        // check or on the 17-digit comparison.
        QTest::newRow("numbers that must come back exactly")
            << QByteArray("a,b,c,10\n"
                          "0.1,9007199254740993,-0.0,0.30000000000000004\n"
                          "3.0,-9223372036854775808,1e-320,1.17549435e-38\n"
                          "1e300,123456789012345678,2.5e-5,-0\n")
            << std::vector<qint64>{0, 1, 2};
        QTest::newRow("NaN, infinities and empty cells") << QByteArray("a,b,text,10,20\n"
                                                                       "nan,,x,NaN,inf\n"
                                                                       "inf,-inf,,-inf,1\n"
                                                                       ",1,,nan,NaN\n")
                                                         << std::vector<qint64>{0, 1, 2};
        QTest::newRow("one column with an empty cell") << QByteArray("label\n"
                                                                     "a\n"
                                                                     "\"\"\n"
                                                                     "b\n")
                                                       << std::vector<qint64>{0, 1, 2};
        // With semicolons as the delimiter, the commas in 1000,5 and 2,5 act as decimal commas.
        // The delimiter comparison in roundTrip then checks that the semicolon was kept.
        QTest::newRow("semicolons with decimal commas") << QByteArray("x;y;\"note, with comma\";1000,5;1001,5\n"
                                                                      "1;2,5;\"a,b\";0,25;nan\n"
                                                                      "3;4,75;c;1,5;2\n")
                                                        << std::vector<qint64>{1, 0};
        QTest::newRow("tabs") << QByteArray("x\ty\tnote\t500\t510\n"
                                            "1\t2\ta b\t0.5\t1\n"
                                            "3\t4\t\t2\t3\n")
                              << std::vector<qint64>{0, 1};
        // Rows 3 and 1 appear twice, so one original row becomes several output rows. rowMismatch
        // gets each output position i, not the original index.
        QTest::newRow("rows repeated and out of order")
            << QByteArray("x,y,10\n1,1,1\n2,2,2\n3,3,3\n4,4,4\n") << std::vector<qint64>{3, 1, 1, 2, 3};
        // An empty selection still has to produce a file that reads back with the same columns and
        // zero rows.
        QTest::newRow("no rows") << QByteArray("x,y,10\n1,1,1\n") << std::vector<qint64>{};
    }

    void roundTrip()
    {
        QFETCH(QByteArray, input);
        QFETCH(std::vector<qint64>, rows);
        // The column added below holds 1 on every row. The check after reading shows that the
        // writer takes its columns from the file's list, not from the current table.
        const Matrix original = DatasetReader::read(write(QStringLiteral("input.csv"), input));
        // A column added since the file was read is not the file's.
        original.metadata().setColumn(QStringLiteral("added"), std::vector<QVariant>(original.rows(), QVariant(1)));
        const QString out = m_dir.filePath(QStringLiteral("output.csv"));
        DatasetWriter::write(original, rows, out);

        Matrix written;
        // A read failure is caught so the failure message can carry the written text, which
        // usually explains why the reader rejected it.
        try {
            written = DatasetReader::read(out);
        } catch (const CommonException& e) {
            QFAIL(qPrintable(e.message() + QStringLiteral("\n") + QString::fromUtf8(contents(out))));
        }
        const MatrixData::FileColumns a = original.data()->fileColumns();
        const MatrixData::FileColumns b = written.data()->fileColumns();
        QCOMPARE(b.names, a.names);
        QCOMPARE(b.spectral, a.spectral);
        QCOMPARE(b.delimiter, a.delimiter);
        QVERIFY(!written.metadata().hasColumn(QStringLiteral("added")));
        QCOMPARE(written.columns(), original.columns());
        // The leading rows are compared as raw bytes, 4 per float column. The check is skipped
        // when there are no columns, as in the single-label case, so no row is mapped.
        if (original.columns() > 0)
            QVERIFY(std::memcmp(written.mapLeadingRow(), original.mapLeadingRow(), 4 * original.columns()) == 0);
        // One output row per entry of rows, with duplicates counted each time.
        QCOMPARE(written.rows(), quint64(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString problem = rowMismatch(original, rows[i], written, qint64(i));
            QVERIFY2(problem.isEmpty(), qPrintable(problem + QStringLiteral("\n") + QString::fromUtf8(contents(out))));
        }
    }

    void datasetNotReadFromAFile()
    {
        // Metadata columns in the table's order, then the spectral columns headed by their
        // wavenumbers.
        const Matrix made = TestDatasets::make({QStringLiteral("x"), QStringLiteral("name")},
                                               {{1, QStringLiteral("a")}, {2.5, QStringLiteral("b,c")}},
                                               {1000.25f, 990.0f}, {{1.0f, 2.0f}, {0.1f, -3.0f}});
        // The expected text shows rows in the order {1, 0}, whole numbers without a decimal point
        // (990, 1, 2), and the cell b,c quoted because it contains the delimiter.
        const QString out = m_dir.filePath(QStringLiteral("made.csv"));
        DatasetWriter::write(made, {1, 0}, out);
        QCOMPARE(contents(out), QByteArray("x,name,1000.25,990\n2.5,\"b,c\",0.1,-3\n1,a,1,2\n"));
    }

    void failedWriteLeavesTheFile()
    {
        // small.csv has rows 0 and 1 only, so index 2 is out of range. The writer must throw
        // without touching kept.csv, whose content "kept" is checked afterwards.
        const Matrix original = DatasetReader::read(write(QStringLiteral("small.csv"), "x,y,10\n1,1,1\n2,2,2\n"));
        const QString out = write(QStringLiteral("kept.csv"), "kept");
        QVERIFY_EXCEPTION_THROWN(DatasetWriter::write(original, {0, 2}, out), CommonException);
        QCOMPARE(contents(out), QByteArray("kept"));

        // The flag is already set when the write starts, so the write stops on its own error type,
        // AlgorithmOperationStopped. That type is expected separately from CommonException, and
        // the file must still read "kept".
        std::atomic<bool> cancel{true};
        QVERIFY_EXCEPTION_THROWN(DatasetWriter::write(original, {0, 1}, out, DatasetWriter::Progress(), &cancel),
                                 AlgorithmOperationStopped);
        QCOMPARE(contents(out), QByteArray("kept"));

        try {
            // The folders on this path do not exist, so the file cannot be created. The message
            // must contain the path, so the user can see which file failed.
            DatasetWriter::write(original, {0}, m_dir.filePath(QStringLiteral("no/such/folder/out.csv")));
            QFAIL("written into a folder that does not exist");
        } catch (const CommonException& e) {
            QVERIFY2(e.message().contains(QLatin1String("no/such/folder/out.csv")), qPrintable(e.message()));
        }
    }
};

// QTEST_MAIN creates the application object and runs every private slot in declaration order.
QTEST_MAIN(tst_DatasetWriter)
#include "tst_DatasetWriter.moc"
