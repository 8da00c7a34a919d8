// Spectra of dataset rows as line points, and the mean and deviation of a set of rows, checked
// against direct computations on the values written to the dataset.

#include "data/CommonException.h"
#include "host/analysis/RowProfiles.h"
#include "tests/support/TestDatasets.h"

#include <QTest>

#include <cmath>

// Tests that build small datasets with TestDatasets::make and check RowProfiles against values
// recomputed directly from what was written. The first two slots cover per-row spectra, including
// a dataset with no spectral header. The data-driven pair feeds row lists that are single,
// contiguous, scattered with repeats, or complete. It compares row count, per-column counts, mean
// and sample deviation with a two-pass reference computation. The last slot checks that an
// out-of-range row makes the whole statistics call throw, while an empty list does not.
class tst_RowProfiles : public QObject
{
    Q_OBJECT
private slots:
    // The header runs from the highest wavenumber down; the points run up, and a NaN value is
    // left out rather than drawn.
    void spectrumOfARow()
    {
        const float nan = std::nanf("");
        const Matrix matrix = TestDatasets::make({"x"}, {{0}, {1}}, {300, 200, 100}, {{3, 2, 1}, {30, nan, 10}});
        const RowProfiles spectra(matrix);
        QVERIFY(!spectra.isEmpty());
        // Header 300, 200, 100 pairs with values 3, 2, 1 by position, and the points come out
        // sorted by wavenumber: (100,1), (200,2), (300,3).
        QCOMPARE(spectra.spectrum(0), (QVector<QPointF>{{100, 1}, {200, 2}, {300, 3}}));
        QCOMPARE(spectra.spectrum(1), (QVector<QPointF>{{100, 10}, {300, 30}}));
        // Only rows 0 and 1 exist, so 2 and -1 are both out of range.
        QVERIFY_EXCEPTION_THROWN(spectra.spectrum(2), CommonException);
        QVERIFY_EXCEPTION_THROWN(spectra.spectrum(-1), CommonException);
    }

    void datasetWithoutSpectra()
    {
        const RowProfiles spectra(TestDatasets::make({"x"}, {{0}}));
        QVERIFY(spectra.isEmpty());
        // With no header, even an existing row yields an empty spectrum rather than an exception.
        QVERIFY(spectra.spectrum(0).isEmpty());
    }

    void meanAndDeviation_data()
    {
        QTest::addColumn<std::vector<qint64>>("rows");
        QTest::newRow("one row") << std::vector<qint64>{3};
        QTest::newRow("a run of rows") << std::vector<qint64>{2, 3, 4, 5};
        QTest::newRow("scattered, unordered, repeated") << std::vector<qint64>{9, 0, 5, 5, 7, 1};
        QTest::newRow("every row") << std::vector<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    }
    void meanAndDeviation()
    {
        QFETCH(std::vector<qint64>, rows);
        // Values far from zero with a small spread, where a naive sum of squares loses digits;
        // one value missing.
        std::vector<std::vector<float>> values;
        QVector<QVector<QVariant>> meta;
        for (int r = 0; r < 10; ++r) {
            // A float holds 10000 + r·0.25 exactly, so the reference sees the same values as the
            // dataset; the third column is NaN only in row 5.
            values.push_back({float(1e4 + r * 0.25), float(r * r), r == 5 ? std::nanf("") : float(-r)});
            meta.append(QVector<QVariant>{r});
        }
        const Matrix matrix = TestDatasets::make({"x"}, meta, {10, 20, 30}, values);
        const RowProfiles::Statistics s = RowProfiles(matrix).statistics(rows);

        // Statistics counts each distinct row once, so the reference deduplicates; {9,0,5,5,7,1}
        // becomes {0,1,5,7,9}, five rows, and column 2 then has four finite values.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        QCOMPARE(s.rows, qint64(rows.size()));
        for (int k = 0; k < 3; ++k) {
            double sum = 0;
            int n = 0;
            for (qint64 r : rows) {
                if (std::isfinite(values[size_t(r)][size_t(k)])) {
                    sum += values[size_t(r)][size_t(k)];
                    ++n;
                }
            }
            const double mean = sum / n;
            double squares = 0;
            for (qint64 r : rows) {
                const double v = values[size_t(r)][size_t(k)];
                if (std::isfinite(v))
                    squares += (v - mean) * (v - mean);
            }
            // Sample deviation divides by n−1; a single row gives 0.
            const double deviation = n > 1 ? std::sqrt(squares / (n - 1)) : 0.0;
            QCOMPARE(s.counts[size_t(k)], qint64(n));
            QVERIFY(std::abs(s.mean[size_t(k)] - mean) <= 1e-12 * std::max(1.0, std::abs(mean)));
            // The 1e-3 floor keeps a tiny absolute tolerance when the expected deviation is 0, as
            // in the one-row case.
            QVERIFY2(std::abs(s.deviation[size_t(k)] - deviation) <= 1e-9 * std::max(1e-3, deviation),
                     qPrintable(QStringLiteral("%1 vs %2").arg(s.deviation[size_t(k)]).arg(deviation)));
        }
        // Each point pairs a header wavenumber with mean plus one deviation, so the first lies at
        // x = 10.
        const QVector<QPointF> upper = s.meanPoints(1.0);
        QCOMPARE(upper.size(), 3);
        QCOMPARE(upper[0], QPointF(10, s.mean[0] + s.deviation[0]));
    }

    void rowsOutsideTheDatasetAreRefused()
    {
        const Matrix matrix = TestDatasets::make({"x"}, {{0}}, {10}, {{1}});
        // Row 1 is past the one-row dataset, so the request is refused as a whole; an empty list
        // is not an error and yields zero rows.
        QVERIFY_EXCEPTION_THROWN(RowProfiles(matrix).statistics({0, 1}), CommonException);
        QCOMPARE(RowProfiles(matrix).statistics({}).rows, qint64(0));
    }
};

QTEST_GUILESS_MAIN(tst_RowProfiles)
#include "tst_RowProfiles.moc"
