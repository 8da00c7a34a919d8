// Reading datasets from delimited text files: typing, spectral columns, and errors that name
// the file, the line and the reason.

#include "data/CommonException.h"
#include "host/DatasetReader.h"
#include "tests/support/TestPaths.h"

#include <QTemporaryDir>
#include <QTest>

class tst_DatasetReader : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString write(const QByteArray& content)
    {
        static int counter = 0;
        const QString name = m_dir.filePath(QStringLiteral("data%1.csv").arg(++counter));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(name));
        file.write(content);
        return name;
    }

private slots:
    void exampleDataset()
    {
        const Matrix m = DatasetReader::read(TestPaths::sourceFile("examples/map.csv"));
        QCOMPARE(m.rows(), quint64(1200));
        QCOMPARE(m.columns(), quint64(8));
        QCOMPARE(m.metadata().columnNames(),
                 (QVector<QString>{"x", "y", "intensity", "temperature", "class"}));
        QCOMPARE(m.metadata().value(41, "x").userType(), int(QMetaType::LongLong));
        QCOMPARE(m.metadata().value(41, "x").toLongLong(), 1LL);
        QCOMPARE(m.metadata().value(41, "y").toLongLong(), 1LL);
        QCOMPARE(m.metadata().value(41, "intensity").userType(), int(QMetaType::Double));
        QCOMPARE(m.metadata().value(0, "class").toString(), QStringLiteral("matrix"));

        const float* leading = m.mapLeadingRow();
        QCOMPARE(leading[0], 1001.5f);
        QCOMPARE(leading[7], 1750.75f);
    }

    void formats_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("comma") << QByteArray("id,name,100.5,200\n1,\"a, b\",0.5,1e3\n2,c,-1,2.25\n");
        QTest::newRow("semicolon") << QByteArray("id;name;100.5;200\n1;a, b;0.5;1e3\n2;c;-1;2.25\n");
        QTest::newRow("tab, no final newline") << QByteArray("id\tname\t100.5\t200\n1\ta, b\t0.5\t1e3\n2\tc\t-1\t2.25");
        QTest::newRow("CRLF and BOM") << QByteArray("\xEF\xBB\xBFid,name,100.5,200\r\n1,\"a, b\",0.5,1e3\r\n2,c,-1,2.25\r\n");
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
        const Matrix m = DatasetReader::read(write("v\n12\n-3\n1.5\n2e-3\ntext\n\n\"\"\n+7\nnan\n"));
        const MetadataTable& t = m.metadata();
        QCOMPARE(m.rows(), quint64(8)); // the blank line is no row
        QCOMPARE(t.value(0, "v"), QVariant(qint64(12)));
        QCOMPARE(t.value(1, "v"), QVariant(qint64(-3)));
        QCOMPARE(t.value(2, "v"), QVariant(1.5));
        QCOMPARE(t.value(3, "v"), QVariant(0.002));
        QCOMPARE(t.value(4, "v"), QVariant(QStringLiteral("text")));
        QVERIFY(!t.value(5, "v").isValid()); // empty cell
        QCOMPARE(t.value(6, "v"), QVariant(qint64(7)));
        QVERIFY(qIsNaN(t.value(7, "v").toDouble()));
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
        QTest::newRow("empty file") << QByteArray() << "no header row";
        QTest::newRow("ragged row") << QByteArray("a,b,100\n1,2,3\n1,2\n") << "line 3: expected 3 fields as in the header, found 2";
        QTest::newRow("bad spectral value") << QByteArray("a,100\n1,2\n1,abc\n") << "line 3: spectral value 'abc' in column '100' is not a number";
        QTest::newRow("empty spectral value") << QByteArray("a,100\n1,\n") << "line 2: spectral value '' in column '100'";
        QTest::newRow("not UTF-8") << QByteArray("a,b\n1,2\n3,\xff\xfe\n") << "line 3: the text is not valid UTF-8";
        QTest::newRow("duplicate header") << QByteArray("a,a\n1,2\n") << "line 1: the header names column 'a' twice";
        QTest::newRow("unterminated quote") << QByteArray("a,b\n1,\"2\n") << "malformed CSV";
        QTest::newRow("stray quote") << QByteArray("a,b\n1,2\"x\"\n") << "line 2: malformed CSV";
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
            QVERIFY2(e.message().startsWith(name + QStringLiteral(": ")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
    }

    void missingFile()
    {
        QVERIFY_EXCEPTION_THROWN(DatasetReader::read(m_dir.filePath("absent.csv")), CommonException);
    }
};

QTEST_GUILESS_MAIN(tst_DatasetReader)
#include "tst_DatasetReader.moc"
