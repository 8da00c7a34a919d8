// Reading datasets from delimited text files: typing, spectral columns, delimiters, errors that
// name the file, the line and the reason, large files parsed in parallel, pipes, progress and
// cancellation.

#include "data/CommonException.h"
#include "host/reading/ByteSource.h"
#include "host/reading/DatasetReader.h"
#include "host/reading/NumberText.h"
#include "tests/support/TestPaths.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

namespace {

// A file of `rows` records large enough to be parsed in several stretches. Row i holds
// i, a quoted text with a doubled quote and a line end in every third row, i / 4 and one of
// seven categories; spectral columns 10 and 20 hold i and -i.
QByteArray bigFile(int rows)
{
    // The header names four metadata columns (id, note, half, class) and two spectral ones (10,
    // 20), so every record must have six fields.
    QByteArray content = "id,note,half,class,10,20\n";
    // This is only a size estimate to avoid repeated growth. Rows with long numbers or a quoted
    // note can run past 48 bytes, and the array then grows as usual.
    content.reserve(rows * 48);
    for (int i = 0; i < rows; ++i) {
        content += QByteArray::number(i);
        // When i is a multiple of 3, the note is quoted, doubles its inner quotes and carries a
        // line end. For example, i = 3 writes `3,"say ""hi""` on one line and `3",` on the next.
        // That is why those records take two physical lines.
        content += i % 3 == 0 ? ",\"say \"\"hi\"\"\n" + QByteArray::number(i) + "\"," : ",plain,";
        // i / 4.0 is always a multiple of a quarter, so two decimals write it exactly. For
        // example, i = 5 gives 1.25, which lets the test compare the read value with i / 4.0
        // exactly.
        content += QByteArray::number(i / 4.0, 'f', 2) + ",c" + QByteArray::number(i % 7) + ',';
        content += QByteArray::number(i) + ',' + QByteArray::number(-i) + '\n';
    }
    return content;
}

// Where record `row` of bigFile() starts: every third row before it spans two lines.
int bigFileLine(int row)
{
    return 2 + row + (row + 2) / 3;
}

// Two rows, then a third whose second field never ends: bytes made up as they are asked for.
class EndlessField : public ByteSource
{
public:
    qint64 read(char* into, qint64 capacity) override
    {
        // The third record opens its second field right after "3," and then only 'x' bytes follow.
        // No delimiter or line end ever arrives to close it.
        static const char head[] = "a,b\n1,2\n3,";
        qint64 n = 0;
        // sizeof head counts the terminating zero, hence the - 1. m_at keeps the position across
        // calls, so the head is handed out once even if the reader asks in tiny pieces.
        for (; n < capacity && m_at < qint64(sizeof head) - 1; ++n)
            into[n] = head[m_at++];
        // Whatever part of the buffer the head did not fill is padded with 'x'. This continues the
        // never-ending field.
        std::memset(into + n, 'x', size_t(capacity - n));
        // The source always reports a full buffer and never zero bytes. The reader therefore never
        // sees an end of input and must stop on its own field limit.
        return capacity;
    }
    // The size is unknown (-1), so the reader cannot judge the length ahead. It can only keep
    // reading.
    qint64 size() const override { return -1; }

private:
    // This is the number of head bytes already given out. It stops at the head's length, and after
    // that every byte is 'x'.
    qint64 m_at = 0;
};

// The message of the CommonException that read() throws, or "no exception".
QString failure(const std::function<void()>& read)
{
    // Only CommonException is caught here. Any other exception type leaves through the caller's
    // test and fails it.
    try {
        read();
    } catch (const CommonException& e) {
        return e.message();
    }
    return QStringLiteral("no exception");
}

} // namespace

class tst_DatasetReader : public QObject
{
    Q_OBJECT
private:
    // Every file written by write() lands in this one folder. QTemporaryDir removes it with its
    // contents when the test object is destroyed.
    QTemporaryDir m_dir;

    QString write(const QByteArray& content)
    {
        // The counter is static and never reset, so each call gets a fresh name. No data row can
        // overwrite a file another row's reader might still use.
        static int counter = 0;
        const QString name = m_dir.filePath(QStringLiteral("data%1.csv").arg(++counter));
        QFile file(name);
        // qFatal aborts the whole run. A data file that cannot be written makes every later result
        // meaningless.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(name));
        // The QFile closes, and so flushes, when it goes out of scope at the return. The reader
        // therefore sees the complete content.
        file.write(content);
        return name;
    }

private slots:
    void exampleDataset()
    {
        // The example file has five metadata columns and eight spectral columns, with 1200 data
        // rows.
        const Matrix m = DatasetReader::read(TestPaths::sourceFile("examples/map.csv"));
        QCOMPARE(m.rows(), quint64(1200));
        QCOMPARE(m.columns(), quint64(8));
        QCOMPARE(m.metadata().columnNames(), (QVector<QString>{"x", "y", "intensity", "temperature", "class"}));
        // Whole-number cells come back as LongLong and others as Double. Row 41 checks both kinds
        // in one row.
        QCOMPARE(m.metadata().value(41, "x").userType(), int(QMetaType::LongLong));
        QCOMPARE(m.metadata().value(41, "x").toLongLong(), 1LL);
        QCOMPARE(m.metadata().value(41, "y").toLongLong(), 1LL);
        QCOMPARE(m.metadata().value(41, "intensity").userType(), int(QMetaType::Double));
        QCOMPARE(m.metadata().value(0, "class").toString(), QStringLiteral("matrix"));

        // The leading row holds the header's wavenumbers as floats. Indexes 0 and 7 are the first
        // and last of the eight.
        const float* leading = m.mapLeadingRow();
        QCOMPARE(leading[0], 1001.5f);
        QCOMPARE(leading[7], 1750.75f);
    }

    void formats_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Every variant encodes the same table: metadata id and name, wavenumbers 100.5 and 200,
        // and two data rows. Only the quoting, delimiter, line ends and number style change.
        QTest::newRow("comma") << QByteArray("id,name,100.5,200\n1,\"a, b\",0.5,1e3\n2,c,-1,2.25\n");
        // With semicolons as the delimiter, "a, b" needs no quotes, because the comma is plain
        // text there.
        QTest::newRow("semicolon") << QByteArray("id;name;100.5;200\n1;a, b;0.5;1e3\n2;c;-1;2.25\n");
        QTest::newRow("tab, no final newline") << QByteArray("id\tname\t100.5\t200\n1\ta, b\t0.5\t1e3\n2\tc\t-1\t2.25");
        QTest::newRow("CRLF and BOM") << QByteArray(
            "\xEF\xBB\xBFid,name,100.5,200\r\n1,\"a, b\",0.5,1e3\r\n2,c,-1,2.25\r\n");
        // Bare CR characters alone must be taken as line ends.
        QTest::newRow("lone CR") << QByteArray("id,name,100.5,200\r1,\"a, b\",0.5,1e3\r2,c,-1,2.25\r");
        // In a semicolon file, "100,5" and "0,5" are decimal numbers with a comma as the
        // separator.
        QTest::newRow("semicolon, decimal commas") << QByteArray("id;name;100,5;200\n1;a, b;0,5;1e3\n2;c;-1;2,25\n");
        // Spaces and tabs around numbers and around header names are dropped. formats() still
        // expects the name " name " to come back as "name".
        QTest::newRow("blanks around numbers")
            << QByteArray("id, name ,\t100.5 , 200\t\n1 ,\"a, b\", 0.5\t,1e3\n 2,c,-1 ,2.25\n");
    }

    void formats()
    {
        QFETCH(QByteArray, content);
        const Matrix m = DatasetReader::read(write(content));
        QCOMPARE(m.rows(), quint64(2));
        QCOMPARE(m.columns(), quint64(2));
        QCOMPARE(m.metadata().columnNames(), (QVector<QString>{"id", "name"}));
        QCOMPARE(m.metadata().value(0, "name").toString(), QStringLiteral("a, b"));
        QCOMPARE(m.metadata().value(1, "id").toLongLong(), 2LL);
        const float* leading = m.mapLeadingRow();
        QCOMPARE(leading[0], 100.5f);
        QCOMPARE(leading[1], 200.0f);
        // Here the second argument picks the data row: 0 gives the first row's spectral values, 1
        // the second. Each mapped pointer goes back through unmap before the next row is mapped.
        float* row = m.mapRow(0, 0, -1);
        QCOMPARE(row[0], 0.5f);
        QCOMPARE(row[1], 1000.0f);
        m.unmap(row);
        row = m.mapRow(0, 1, -1);
        QCOMPARE(row[0], -1.0f);
        QCOMPARE(row[1], 2.25f);
        m.unmap(row);
    }

    void cellTypes()
    {
        // There are nine lines after the header. The empty line is skipped, while the quoted empty
        // "" is kept as a row, so eight rows remain. Index 5 is that quoted empty cell.
        const Matrix m = DatasetReader::read(write("v\n12\n-3\n1.5\n2e-3\ntext\n\n\"\"\n+7\nnan\n"));
        const MetadataTable& t = m.metadata();
        QCOMPARE(m.rows(), quint64(8)); // the blank line is no row
        QCOMPARE(t.value(0, "v"), QVariant(qint64(12)));
        QCOMPARE(t.value(1, "v"), QVariant(qint64(-3)));
        QCOMPARE(t.value(2, "v"), QVariant(1.5));
        QCOMPARE(t.value(3, "v"), QVariant(0.002));
        QCOMPARE(t.value(4, "v"), QVariant(QStringLiteral("text")));
        QVERIFY(!t.value(5, "v").isValid()); // empty cell
        // A leading plus sign is accepted and still gives an integer.
        QCOMPARE(t.value(6, "v"), QVariant(qint64(7)));
        // NaN never equals itself under ==, so the cell is checked with qIsNaN instead of
        // QCOMPARE.
        QVERIFY(qIsNaN(t.value(7, "v").toDouble()));
    }

    void cells_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QVariant>("expected"); // cell of column v, row 0
        // Decimal commas are read as numbers only where the delimiter is a semicolon.
        QTest::newRow("decimal comma, semicolons") << QByteArray("v;w\n-1,5;x\n") << QVariant(-1.5);
        QTest::newRow("decimal comma and exponent") << QByteArray("v;w\n2,5e3;x\n") << QVariant(2500.0);
        // More than one comma, or a comma mixed with a point, does not form a number. The cell
        // stays text rather than being guessed at.
        QTest::newRow("two commas stay text") << QByteArray("v;w\n1,5,2;x\n") << QVariant(QStringLiteral("1,5,2"));
        QTest::newRow("comma and point stay text")
            << QByteArray("v;w\n1.000,5;x\n") << QVariant(QStringLiteral("1.000,5"));
        // In a comma-delimited file, a quoted "1,5" is kept as text and not turned into 1.5.
        QTest::newRow("comma file keeps quoted comma")
            << QByteArray("v,w\n\"1,5\",x\n") << QVariant(QStringLiteral("1,5"));
        // An integer too large for 64 bits is not refused. It falls back to the nearest double.
        QTest::newRow("integer beyond 64 bits")
            << QByteArray("v\n123456789012345678901\n") << QVariant(1.2345678901234568e20);
        // Underflow quietly gives 0.0. By contrast, errors_data shows that overflow such as 1e400
        // is refused.
        QTest::newRow("underflow reads zero") << QByteArray("v\n1e-400\n") << QVariant(0.0);
        QTest::newRow("infinity written") << QByteArray("v\n-inf\n") << QVariant(-qInf());
        // A sign followed by another sign is no number, so the cell stays text.
        QTest::newRow("plus minus is text") << QByteArray("v\n+-5\n") << QVariant(QStringLiteral("+-5"));
        // Blanks inside quotes are part of the value. Only blanks outside quotes are trimmed.
        QTest::newRow("quoted blanks kept") << QByteArray("v\n\" a \"\n") << QVariant(QStringLiteral(" a "));
        QTest::newRow("doubled quotes") << QByteArray("v\n\"say \"\"x\"\"\"\n")
                                        << QVariant(QStringLiteral("say \"x\""));
    }

    void cells()
    {
        QFETCH(QByteArray, content);
        QFETCH(QVariant, expected);
        const Matrix m = DatasetReader::read(write(content));
        QCOMPARE(m.rows(), quint64(1));
        QCOMPARE(m.metadata().value(0, "v"), expected);
    }

    // Which columns hold spectral values, and which delimiter a header with several candidates
    // gets: the one whose field count the rows repeat.
    void header_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QVector<QString>>("metadata");
        QTest::addColumn<QVector<float>>("leading");
        // Words that would parse as non-finite numbers stay metadata names. Only finite numbers
        // such as 100 become wavenumbers.
        QTest::newRow("nan and inf are names")
            << QByteArray("a,nan,inf,-Infinity,100\n1,2,3,4,5\n") << QVector<QString>{"a", "nan", "inf", "-Infinity"}
            << QVector<float>{100};
        // A wavenumber may be padded with blanks or tabs, and it still counts even when quoted
        // with inner blanks.
        QTest::newRow("blanks around a wavenumber") << QByteArray("a,\t100 , 200\t,\" 300 \"\n1,2,3,4\n")
                                                    << QVector<QString>{"a"} << QVector<float>{100, 200, 300};
        QTest::newRow("decimal comma wavenumber")
            << QByteArray("a;1001,5;1002\n1;2;3\n") << QVector<QString>{"a"} << QVector<float>{1001.5f, 1002};
        // The header splits into two fields with either a comma or a tab. The rows split into two
        // fields only with tabs, so tab wins and "x,y" is one name.
        QTest::newRow("comma and tab tie, rows use tabs")
            << QByteArray("x,y\tz\n1\t2\n3\t4\n") << QVector<QString>{"x,y", "z"} << QVector<float>{};
        // This is the same header, but now only commas split the rows in two. The tab stays inside
        // the second name.
        QTest::newRow("comma and tab tie, rows use commas")
            << QByteArray("x,y\tz\n1,2\n3,4\n") << QVector<QString>{"x", "y\tz"} << QVector<float>{};
        // Both candidates split each line into two fields. The expected result takes the
        // semicolon, so "1001,5" becomes the decimal-comma wavenumber 1001.5.
        QTest::newRow("comma and semicolon tie, decimal commas")
            << QByteArray("a;1001,5\nx;1,5\n") << QVector<QString>{"a"} << QVector<float>{1001.5f};
        // Semicolons between quotes are field content. They must not make the semicolon a
        // delimiter candidate.
        QTest::newRow("semicolons inside quotes")
            << QByteArray("a,b\n\"1;2;3\",4\n") << QVector<QString>{"a", "b"} << QVector<float>{};
        // A header number out of double range cannot be a wavenumber, so it stays a name. There
        // are then no spectral columns.
        QTest::newRow("out of range header is a name")
            << QByteArray("a,1e400\n1,2\n") << QVector<QString>{"a", "1e400"} << QVector<float>{};
    }

    void header()
    {
        QFETCH(QByteArray, content);
        QFETCH(QVector<QString>, metadata);
        QFETCH(QVector<float>, leading);
        const Matrix m = DatasetReader::read(write(content));
        QCOMPARE(m.metadata().columnNames(), metadata);
        // columns() counts spectral columns only. A header with no wavenumbers gives 0, as
        // metadataOnly also shows.
        QCOMPARE(m.columns(), quint64(leading.size()));
        if (!leading.isEmpty()) {
            const float* row = m.mapLeadingRow();
            QCOMPARE(QVector<float>(row, row + leading.size()), leading);
        }
    }

    void metadataOnly()
    {
        const Matrix m = DatasetReader::read(write("x,y\n1,2\n"));
        QCOMPARE(m.rows(), quint64(1));
        QCOMPARE(m.columns(), quint64(0));
    }

    void errors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // errors() adds the check that every message starts with the file name and ": ". The texts
        // here are only the part that follows.
        QTest::newRow("empty file") << QByteArray() << "no header row";
        QTest::newRow("ragged row") << QByteArray("a,b,100\n1,2,3\n1,2\n")
                                    << "line 3: expected 3 fields as in the header, found 2";
        QTest::newRow("bad spectral value")
            << QByteArray("a,100\n1,2\n1,abc\n") << "line 3: spectral value 'abc' in column '100' is not a number";
        // An empty spectral cell is refused, even though an empty metadata cell is allowed (see
        // cellTypes).
        QTest::newRow("empty spectral value")
            << QByteArray("a,100\n1,\n") << "line 2: spectral value '' in column '100'";
        QTest::newRow("not UTF-8") << QByteArray("a,b\n1,2\n3,\xff\xfe\n") << "line 3: the text is not valid UTF-8";
        QTest::newRow("duplicate header") << QByteArray("a,a\n1,2\n") << "line 1: the header names column 'a' twice";
        QTest::newRow("unterminated quote") << QByteArray("a,b\n1,\"2\n") << "line 2: a quoted field is not closed";
        QTest::newRow("stray quote") << QByteArray("a,b\n1,2\"x\"\n")
                                     << "line 2: a quote inside a field that does not start with one";
        QTest::newRow("text after closing quote")
            << QByteArray("a,b\n1,\"2\"x\n") << "line 2: text follows the closing quote of a field";
        QTest::newRow("header quote not closed")
            << QByteArray("a,\"b\n1,2\n") << "line 1: a quoted field is not closed";
        QTest::newRow("lone CR line ends") << QByteArray("a,b\r1,2\r3\r4,5\r") << "line 3: expected 2 fields";
        QTest::newRow("record after quoted line end")
            << QByteArray("a,b\n\"x\ny\",1\n2\n") << "line 4: expected 2 fields as in the header, found 1";
        QByteArray unbalanced = "a,b\n";
        for (int i = 2; i <= 1000; ++i)
            unbalanced += i == 11 ? "1,\"2\n" : "1,2\n";
        QTest::newRow("unbalanced quote") << unbalanced << "line 11: a quoted field is not closed";
        QTest::newRow("metadata out of range")
            << QByteArray("a,b\n1,2\n1e400,3\n") << "line 3: the number '1e400' in column 'a' is out of range";
        // In this semicolon file, "-1,5e999" is a decimal-comma number. It is refused as out of
        // range, not taken as text.
        QTest::newRow("negative out of range")
            << QByteArray("a;b\n-1,5e999;3\n") << "line 2: the number '-1,5e999' in column 'a' is out of range";
        QTest::newRow("spectral out of range")
            << QByteArray("a,100\n1,1e400\n") << "line 2: the number '1e400' in column '100' is out of range";
        // -1e39 fits a double but not a float. Spectral values are held as floats, so it is out of
        // range there.
        QTest::newRow("spectral beyond float")
            << QByteArray("a,100\n1,2\n1,-1e39\n") << "line 3: the number '-1e39' in column '100' is out of range";
        QTest::newRow("spectral not UTF-8") << QByteArray("a,100\n1,\xff\n") << "line 2: the text is not valid UTF-8";
        QTest::newRow("header not UTF-8") << QByteArray("a,\xc3\n1,2\n") << "line 1: the text is not valid UTF-8";
        QTest::newRow("blank lines before the error")
            << QByteArray("\n\na,b\n\n1,2\n\n1\n") << "line 7: expected 2 fields";
        // Parsed in several stretches: the line of the first fault counts every stretch before it.
        QByteArray late = bigFile(60000);
        // A one-field line "x" goes just before row 50000 and another, "y", before row 55000. Only
        // the first fault may be reported, at the line row 50000 would have started on. Row 50000
        // is not a multiple of 3, so its line begins "50000," and indexOf cannot match a quoted
        // note's second line, which ends in a quote.
        late.insert(late.indexOf("\n50000,") + 1, "x\n");
        late.insert(late.indexOf("\n55000,") + 1, "y\n");
        QTest::newRow("fault deep in a large file")
            << late << QStringLiteral("line %1: expected 6 fields as in the header, found 1").arg(bigFileLine(50000));
        QByteArray quote = bigFile(60000);
        // The quote opens a field at the start of row 40001's line. It runs on to the quote before
        // "say" in row 40002 (a multiple of 3), and "say" then follows the closing quote. The
        // fault is reported at the line where the field began.
        quote.insert(quote.indexOf("\n40001,") + 1, "\"");
        QTest::newRow("open quote deep in a large file")
            << quote << QStringLiteral("line %1: text follows the closing quote").arg(bigFileLine(40001));
        // Storage grows with the rows read: a wide header over many short lines is a field count
        // fault, not a reservation of rows x columns.
        QByteArray wide = "id";
        // This gives 20001 header fields: id plus the wavenumbers 1 to 20000.
        for (int k = 1; k <= 20000; ++k)
            wide += ',' + QByteArray::number(k);
        // Replacing each "\n\n" with "1\n" turns the 10 MiB of line ends into 5,242,880 lines of
        // "1". Reserving rows × columns up front would mean about 10^11 cells, so the one-field
        // fault must come first.
        wide += '\n' + QByteArray(10 << 20, '\n').replace("\n\n", "1\n");
        QTest::newRow("wide header over many short lines")
            << wide << "line 2: expected 20001 fields as in the header, found 1";
    }

    void errors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString name = write(content);
        try {
            DatasetReader::read(name);
            QFAIL("no exception");
        } catch (const CommonException& e) {
            // Every message begins with the path as given and then ": ", whatever the fault.
            QVERIFY2(e.message().startsWith(name + QStringLiteral(": ")), qPrintable(e.message()));
            // contains() lets an expected text be just the start of the message, as in "expected 2
            // fields".
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
    }

    // Fields and records beyond the limits, and cells beyond the memory, are refused with the
    // line and the sizes; the limits are small here, the defaults 2 GiB and the machine's memory.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("fieldBytes");
        QTest::addColumn<qint64>("memoryBytes");
        QTest::addColumn<QString>("expected"); // a regular expression after "NAME: "
        // This field is 100,000 bytes, above the 64 KiB limit of the first row and exactly at the
        // limit of the third.
        const QByteArray longText(100000, 'x');
        QTest::newRow("long field in one piece")
            << "a,b\n1,2\n3," + longText + "\n4,5\n"
            << qint64(65536) << qint64(0) << "line 3: a field is longer than 64 KiB";
        QTest::newRow("long quoted field over many lines")
            << "a,b\n1,2\n3,\"" + QByteArray(1 << 20, '\n') + "\"\n"
            << qint64(65536) << qint64(0) << "line 3: a field is longer than 64 KiB";
        // A field exactly as long as fieldBytes is accepted, so the limit includes its own value.
        QTest::newRow("field within the limit") << "a,b\n1,2\n3," + longText + "\n4,5\n"
                                                << qint64(100000) << qint64(0) << "no exception";
        // The header has 100 wavenumbers, 1000 to 1099, after id. Each of the 4000 rows then gives
        // 100 values of 0.5.
        QByteArray spectra = "id";
        for (int k = 0; k < 100; ++k)
            spectra += ',' + QByteArray::number(1000 + k);
        spectra += '\n';
        for (int i = 0; i < 4000; ++i) {
            spectra += QByteArray::number(i % 10);
            for (int k = 0; k < 100; ++k)
                spectra += ",0.5";
            spectra += '\n';
        }
        // 4000 × 100 cells at 4 bytes each is 1,600,000 bytes, about 0.0016 GB. That is far above
        // the 10,000 bytes allowed, while fieldBytes is set high enough not to interfere.
        QTest::newRow("cells beyond the memory")
            << spectra << qint64(1 << 30) << qint64(10000)
            << "not enough memory for 4000 rows x 100 spectral columns \\(about 0.0016 GB\\)";
    }

    void limits()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, fieldBytes);
        QFETCH(qint64, memoryBytes);
        QFETCH(QString, expected);
        const QString name = write(content);
        DatasetReader::Limits limits;
        limits.fieldBytes = fieldBytes;
        limits.memoryBytes = memoryBytes;
        // The empty progress callback and null cancel flag leave only the limits in play.
        const QString message = failure([&] { DatasetReader::read(name, {}, nullptr, limits); });
        if (expected == QLatin1String("no exception"))
            QCOMPARE(message, expected);
        else
            QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(name) + ": " + expected + "$")
                         .match(message)
                         .hasMatch(),
                     qPrintable(message));
    }

    // A field that never ends is refused once it passes the limit, without reading on for ever.
    void endlessField()
    {
        // The ByteSource overload takes a display name. "endless" takes the place of a path at the
        // start of the message.
        EndlessField source;
        DatasetReader::Limits limits;
        // With a 1 MiB limit, the message must state "1 MiB", as the earlier cases state "64 KiB".
        limits.fieldBytes = 1 << 20;
        QCOMPARE(failure([&] { DatasetReader::read(source, "endless", {}, nullptr, limits); }),
                 QStringLiteral("endless: line 3: a field is longer than 1 MiB"));
    }

    // Another program truncates, extends or rewrites the file while it is read (from the progress
    // callback, so at a known point): the read ends with a message, never with a signal.
    void changedWhileRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("appended to") << "append";
        QTest::newRow("rewritten in place, a row spoilt") << "rewrite";
        QTest::newRow("rewritten just ahead, the parse fails there") << "spoil";
    }

    void changedWhileRead()
    {
        QFETCH(QString, change);
        // At 60000 rows the file is over 2 MiB, so the 64 KiB stretches below give several
        // progress calls before the end.
        const QString name = write(bigFile(60000));
        DatasetReader::Limits limits;
        limits.chunkBytes = 64 << 10;
        int calls = 0;
        auto progress = [&](double) {
            // The file is changed on the second progress call only. Reading has started by then,
            // and most of the file is still ahead.
            if (++calls != 2)
                return;
            QFile file(name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (change == "truncate") {
                // Cutting the file to 100,000 bytes leaves it far shorter than when the read
                // began.
                file.resize(100000);
            } else if (change == "append") {
                file.seek(file.size());
                file.write("1,x,2,c,3,4\n");
            } else if (change == "rewrite") {
                // This overwrites five bytes 1000 bytes before the end, leaving the size as it
                // was.
                file.seek(file.size() - 1000);
                file.write("oops,");
            } else {
                // A fault in the changed bytes is reported as the change, not as that fault.
                file.seek(1300000);
                file.write("\"oops");
            }
        };
        // The message is compared exactly. It carries no line number and no ": " after the path.
        QCOMPARE(failure([&] { DatasetReader::read(name, progress, nullptr, limits); }),
                 name + QStringLiteral(" changed while it was read"));
    }

    void folderRefused()
    {
        QCOMPARE(failure([&] { DatasetReader::read(m_dir.path()); }),
                 m_dir.path() + QStringLiteral(": is a folder, not a dataset file"));
    }

    // A FIFO that no program opens for writing ends after the wait as an empty file does.
    void fifoWithoutWriter()
    {
        const QString name = m_dir.filePath(QStringLiteral("silent-fifo"));
        // mkfifo returns 0 on success. The FIFO lives in the temporary folder and goes with it.
        QCOMPARE(mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        DatasetReader::Limits limits;
        // The reader gives up waiting for a first byte after 300 ms and then treats the pipe as
        // empty.
        limits.firstByteWaitMs = 300;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failure([&] { DatasetReader::read(name, {}, nullptr, limits); }),
                 name + QStringLiteral(": no header row"));
        // This bound only shows that the wait ended. It leaves generous room over the 300 ms.
        QVERIFY(timer.elapsed() < 10000);
    }

    // A writer that sends a little and then says nothing: a cancel ends the wait.
    void fifoCancelledWhileWaiting()
    {
        const QString name = m_dir.filePath(QStringLiteral("slow-fifo"));
        QCOMPARE(mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        // The writer sends a header and one row, then keeps the write end open until done is set.
        // The reader therefore never sees end of file and must be ended by the cancel.
        std::thread writer([&] {
            QFile fifo(name);
            // Unbuffered makes the bytes reach the pipe at once rather than sitting in QFile's
            // buffer.
            if (fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                fifo.write("a,b\n1,2\n");
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return done; });
        });
        std::atomic<bool> cancel{false};
        // The flag is raised after 200 ms, while the reader is waiting for more bytes.
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cancel = true;
        });
        QElapsedTimer timer;
        timer.start();
        bool cancelled = false;
        try {
            DatasetReader::read(name, {}, &cancel);
        } catch (const DatasetReader::Cancelled&) {
            cancelled = true;
        }
        // The writer may only be released after read() has returned. Without setting done and
        // notifying, writer.join() would wait for ever.
        canceller.join();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
        writer.join();
        QVERIFY(cancelled);
        QVERIFY(timer.elapsed() < 10000);
    }

    // The one-pass decimal reading gives std::from_chars's value, bit for bit, or leaves it to it.
    void decimalsAsFromChars()
    {
        // The fixed seed makes the 200,000 random texts the same on every run.
        std::mt19937_64 random(7);
        // These fixed texts cover signed and unsigned zeros, a point with no digits on one side,
        // long integers and exponents. They also include texts with no digits at all, which the
        // parser must decline.
        const QByteArrayList fixed = {"0",
                                      "-0",
                                      "-0.0",
                                      "0.1",
                                      "1.",
                                      ".5",
                                      "16777217",
                                      "9007199254740993.0",
                                      "0.3",
                                      "123456789012345678",
                                      "3.4028235e38",
                                      "-9.99999999",
                                      "1e5",
                                      "-",
                                      "."};
        QByteArrayList texts = fixed;
        for (int n = 0; n < 200000; ++n) {
            // Each text has 1 to 19 digits, with a minus sign half the time.
            const int digits = int(random() % 19) + 1;
            QByteArray text = random() % 2 ? "-" : "";
            for (int d = 0; d < digits; ++d)
                text += char('0' + random() % 10);
            // In three of four texts a point is inserted 0 to digits - 1 places from the end. It
            // may end the text but never precedes the first digit.
            if (random() % 4)
                text.insert(text.size() - int(random() % quint64(digits)), '.');
            texts << text;
        }
        for (const QByteArray& text : texts) {
            const char* begin = text.constData();
            const char* end = begin + text.size();
            double real;
            float single;
            qint64 integer;
            bool integral = false;
            // parseDecimal returns null when it declines a text, and nothing is then checked. When
            // it accepts, it must have consumed the whole text.
            if (const char* stop = NumberText::parseDecimal<double>(begin, end, &real, &integer, &integral)) {
                QVERIFY2(stop == end, text.constData());
                // An integral result must be exactly what std::from_chars reads as an integer.
                // That check also fails if a 19-digit text beyond 64 bits were reported as
                // integral.
                if (integral) {
                    qint64 expected;
                    QVERIFY2(std::from_chars(begin, end, expected).ec == std::errc() && expected == integer,
                             text.constData());
                } else {
                    double expected;
                    std::from_chars(begin, end, expected);
                    // memcmp compares the bits, so "-0.0" must keep its sign and every rounding
                    // must match, not merely compare equal.
                    QVERIFY2(std::memcmp(&expected, &real, sizeof real) == 0, text.constData());
                }
            }
            // With no integer slot passed, the float reading is compared only as a real value
            // against the float that std::from_chars gives.
            if (NumberText::parseDecimal<float>(begin, end, &single, nullptr, &integral)) {
                float expected;
                std::from_chars(begin, end, expected);
                QVERIFY2(std::memcmp(&expected, &single, sizeof single) == 0, text.constData());
            }
        }
    }

    // Only the exception type is checked here. The message is left unchecked.
    void missingFile() { QVERIFY_EXCEPTION_THROWN(DatasetReader::read(m_dir.filePath("absent.csv")), CommonException); }

    // Stretches split at record ends, never inside quoted line ends, and come back in order;
    // with many small stretches each stretch's storage is reused for later ones.
    void largeFileInParallel_data()
    {
        QTest::addColumn<qint64>("chunkBytes");
        // Zero leaves the stretch size to the reader.
        QTest::newRow("stretches chosen by size") << qint64(0);
        QTest::newRow("many small stretches") << qint64(16 << 10);
    }
    void largeFileInParallel()
    {
        QFETCH(qint64, chunkBytes);
        const int rows = 60000;
        const QByteArray content = bigFile(rows);
        // At 60000 rows the content exceeds 2 MiB, so even a reader-chosen size gives more than
        // one stretch.
        QVERIFY(content.size() > 2 << 20); // several stretches
        DatasetReader::Limits limits;
        limits.chunkBytes = chunkBytes;
        const Matrix m = DatasetReader::read(write(content), {}, nullptr, limits);
        QCOMPARE(m.rows(), quint64(rows));
        const MetadataTable& t = m.metadata();
        std::vector<qint64> ids(rows);
        // Whole columns are read in one call by column index. Rows from every stretch must come
        // back in file order.
        t.readIntegers(t.columnNames().indexOf("id"), 0, rows, ids.data());
        std::vector<double> halves(rows);
        t.readReals(t.columnNames().indexOf("half"), 0, rows, halves.data());
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(ids[size_t(i)], qint64(i));
            QCOMPARE(halves[size_t(i)], i / 4.0);
            QCOMPARE(t.value(i, "class").toString(), QStringLiteral("c%1").arg(i % 7));
        }
        // The sampled rows include both kinds of note, near both ends, and around row 30000, the
        // middle of the file.
        for (int i : {0, 1, 2, 3, 29999, 30001, rows - 1}) {
            QCOMPARE(t.value(i, "note").toString(),
                     i % 3 == 0 ? QStringLiteral("say \"hi\"\n%1").arg(i) : QStringLiteral("plain"));
        }
        // Repeated texts share one string across the stretches.
        QCOMPARE(t.value(1, "class").toString().constData(), t.value(1 + 7 * 8000, "class").toString().constData());
        // Every row's spectral values at its own place, and the numbers file ends with the last row.
        const float* leading = m.mapLeadingRow();
        QVERIFY(leading);
        QCOMPARE(leading[0], 10.0f);
        QCOMPARE(leading[1], 20.0f);
        // Mapping from row 0 for 2 × rows values returns every row's pair back to back. Row i's
        // values sit at 2i and 2i + 1.
        float* values = m.mapRow(0, 0, 2 * rows);
        QVERIFY(values);
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(values[2 * i], float(i));
            QCOMPARE(values[2 * i + 1], -float(i));
        }
        m.unmap(values);
        // Starting at index rows, one past the last row, is refused with std::runtime_error.
        QVERIFY_EXCEPTION_THROWN(m.mapRow(0, rows, 1), std::runtime_error);
    }

    // A pipe has no size: it is read to its end.
    void pipe()
    {
        const QString name = m_dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        const QByteArray content = bigFile(30000);
        std::thread writer([&] {
            QFile fifo(name);
            if (fifo.open(QIODevice::WriteOnly)) {
                // The content goes out in 4096-byte pieces, each flushed. The reader thus gets
                // data in many short reads rather than at once.
                for (int at = 0; at < content.size(); at += 4096) {
                    fifo.write(content.mid(at, 4096));
                    fifo.flush();
                }
            }
        });
        Matrix m;
        try {
            m = DatasetReader::read(name);
        } catch (...) {
            writer.join();
            throw;
        }
        writer.join();
        QCOMPARE(m.rows(), quint64(30000));
        QCOMPARE(m.metadata().value(29999, "id").toLongLong(), 29999LL);
    }

    void progressAndCancel_data()
    {
        QTest::addColumn<int>("cancelAt"); // progress call that raises the flag; -1 never, 0 before the read
        QTest::newRow("to the end") << -1;
        QTest::newRow("cancelled before") << 0;
        QTest::newRow("cancelled while parsing") << 2;
    }

    void progressAndCancel()
    {
        QFETCH(int, cancelAt);
        const QString name = write(bigFile(40000));
        // For "cancelled before", the flag is already set when read() starts. No report count can
        // equal 0 after one is added.
        std::atomic<bool> cancel{cancelAt == 0};
        QVector<double> reports;
        auto progress = [&](double fraction) {
            reports << fraction;
            // With -1 the count never matches, because the vector's size is never negative.
            if (reports.size() == cancelAt)
                cancel = true;
        };
        try {
            const Matrix m = DatasetReader::read(name, progress, &cancel);
            QCOMPARE(cancelAt, -1);
            QCOMPARE(m.rows(), quint64(40000));
            // A full read reports more than three fractions and ends at exactly 1.0.
            QVERIFY(reports.size() > 3);
            QCOMPARE(reports.last(), 1.0);
        } catch (const DatasetReader::Cancelled&) {
            QVERIFY(cancelAt >= 0);
        }
        // Even a cancelled read must report fractions that never go down.
        QVERIFY(std::is_sorted(reports.begin(), reports.end()));
        QVERIFY(reports.first() >= 0 && reports.last() <= 1);
    }

    // An exception from the progress callback leaves through read() with every helper stopped.
    void progressCallbackThrows()
    {
        const QString name = write(bigFile(40000));
        int calls = 0;
        // The callback's own exception type comes out unchanged, not wrapped in CommonException.
        QVERIFY_EXCEPTION_THROWN(DatasetReader::read(name,
                                                     [&](double) {
                                                         // Throwing on the second call means reading is
                                                         // already under way when the callback fails.
                                                         if (++calls == 2)
                                                             throw std::runtime_error("stop");
                                                     }),
                                 std::runtime_error);
    }
};

// This creates a QCoreApplication with no GUI. The .moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_DatasetReader)
#include "tst_DatasetReader.moc"
