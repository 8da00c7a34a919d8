// The dataset's numbers file, mapped for real from a temporary file.

#include "data/Matrix.h"

#include <QFile>
#include <QTest>

#include <stdexcept>

class tst_MatrixData : public QObject
{
    Q_OBJECT
private slots:
    void layoutPutsLeadingRowFirst()
    {
        Matrix m = Matrix::create(3, 4);
        QCOMPARE(QFile(m.data()->numbersFileName()).size(), qint64(4 * 4 * 4));
        const float values[] = {1, 2, 3, 4, 10, 11, 12, 13};
        QVERIFY(m.data()->writeValues(4, values, 8)); // rows 0 and 1

        float* leading = m.mapLeadingRow();
        QVERIFY(leading);
        QCOMPARE(m.mapLeadingRow(), leading); // kept while the length is the same
        leading[2] = 99.5f;

        float* row1 = m.mapRow(1, 1, 2);
        QVERIFY(row1);
        QCOMPARE(row1[0], 11.0f);
        QCOMPARE(row1[1], 12.0f);
        m.unmap(row1);

        // Bytes 4 * (k + (r + 1) * columns): read the file back as it lies on disk.
        QFile file(m.data()->numbersFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto* onDisk = reinterpret_cast<const float*>(bytes.constData());
        QCOMPARE(onDisk[2], 99.5f);
        QCOMPARE(onDisk[4 + 0], 1.0f);
        QCOMPARE(onDisk[3 * 4 - 1], 13.0f);
    }

    void mapRowBounds()
    {
        Matrix m = Matrix::create(1, 5); // the file holds 2 x 5 numbers
        float* row = m.mapRow(0, 0, -1);
        QVERIFY(row);
        m.unmap(row);
        try {
            m.mapRow(0, 1, -1);
            QFAIL("no exception");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromStdString(e.what()),
                     QStringLiteral("Trying to map outside the matrix. There are only 10 numbers, "
                                    "but requested for up to 15 numbers."));
        }
    }

    void secondMappingOfARegionSurvivesOneUnmap()
    {
        Matrix m = Matrix::create(2, 3);
        float* first = m.mapRow(0, 1, -1);
        float* second = m.mapRow(0, 1, -1);
        QVERIFY(first && second);
        first[1] = 5.0f;
        m.unmap(first);
        if (second == first) {
            // The same address: it must still be mapped for the second user.
            QCOMPARE(second[1], 5.0f);
            second[1] = 6.0f;
        }
        m.unmap(second);
        m.unmap(second); // not in the list any more: ignored
        float* again = m.mapRow(0, 1, -1);
        QVERIFY(again[1] == 5.0f || again[1] == 6.0f);
        m.unmap(again);
    }

    void emptyShape()
    {
        Matrix m = Matrix::create(10, 0);
        QCOMPARE(m.rows(), quint64(10));
        QCOMPARE(m.columns(), quint64(0));
        QVERIFY(!m.isNull());
        QVERIFY(Matrix().isNull());
    }
};

QTEST_GUILESS_MAIN(tst_MatrixData)
#include "tst_MatrixData.moc"
