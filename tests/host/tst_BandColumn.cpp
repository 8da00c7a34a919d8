// Band columns: one value per row from the spectral values inside a band of wavenumbers, checked
// against a direct computation on the same values and against the known shape of the spectra.

#include "data/AlgorithmOperationStopped.h"
#include "data/CommonException.h"
#include "data/MetadataTable.h"
#include "data/Runnable.h"
#include "host/analysis/BandColumn.h"
#include "tests/support/TestDatasets.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>

namespace {

// Each row's spectrum is a Gaussian peak of height 1 + 0.5 x centred at 1050 (sigma 10) on a
// sloped background, stored from the highest wavenumber down as instruments often write them.
constexpr double centre = 1050.0;
constexpr double sigma = 10.0;
double peakHeight(int x)
{
    return 1.0 + 0.5 * x;
}

struct Spectra
{
    std::vector<float> wavenumbers;
    std::vector<std::vector<float>> values;
    QVector<QVector<QVariant>> rows;
};

// `interleaved`: the header holds every other wavenumber first, then the rest, so the band's
// columns do not lie side by side in a row.
Spectra gaussianMap(int width, int height, bool interleaved = false)
{
    Spectra s;
    for (int k = 0; k <= 150; ++k)
        s.wavenumbers.push_back(float(1200 - 2 * k));
    if (interleaved)
        std::stable_partition(s.wavenumbers.begin(), s.wavenumbers.end(), [](float w) { return int(w) % 4 == 0; });
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::vector<float> spectrum;
            for (float w : s.wavenumbers) {
                const double d = (w - centre) / sigma;
                spectrum.push_back(float(peakHeight(x) * std::exp(-0.5 * d * d) + 0.2 + 0.001 * (w - 900)));
            }
            s.values.push_back(spectrum);
            s.rows.append({x, y});
        }
    }
    return s;
}

// The band's values of one stored spectrum in ascending wavenumber order, straight from the
// spectrum, with the baseline taken away through the first and last of them.
struct Direct
{
    std::vector<double> x, y;
    Direct(const Spectra& s, size_t row, double low, double high)
    {
        std::vector<std::pair<double, double>> points;
        for (size_t k = 0; k < s.wavenumbers.size(); ++k) {
            if (s.wavenumbers[k] >= low && s.wavenumbers[k] <= high && std::isfinite(s.values[row][k]))
                points.emplace_back(s.wavenumbers[k], s.values[row][k]);
        }
        std::sort(points.begin(), points.end());
        for (const auto& p : points) {
            x.push_back(p.first);
            y.push_back(p.second);
        }
    }
    double baseline(size_t i) const
    {
        return y.front() + (y.back() - y.front()) * (x[i] - x.front()) / (x.back() - x.front());
    }
    // The trapezoids of the spectrum less the trapezoid of the straight baseline.
    double integral() const
    {
        double area = 0.0;
        for (size_t i = 1; i < x.size(); ++i)
            area += (x[i] - x[i - 1]) * (y[i] + y[i - 1]) / 2;
        return area - (x.back() - x.front()) * (y.front() + y.back()) / 2;
    }
    std::pair<double, double> peak() const // height, position
    {
        std::pair<double, double> best{-1e300, 0};
        for (size_t i = 0; i < x.size(); ++i) {
            if (y[i] - baseline(i) > best.first)
                best = {y[i] - baseline(i), x[i]};
        }
        return best;
    }
};

bool closeRelative(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance * std::max({std::abs(a), std::abs(b), 1e-300});
}

} // namespace

class tst_BandColumn : public QObject
{
    Q_OBJECT
private slots:
    void bandFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("name");
        QTest::newRow("integral by default") << "1000:1100" << true << "1000-1100 integral";
        QTest::newRow("peak") << "1000:1100:peak" << true << "1000-1100 peak";
        QTest::newRow("max position, decimals") << "1000.5:1100:max-position" << true << "1000.5-1100 max-position";
        QTest::newRow("bounds in either order") << "1100:1000" << true << "1000-1100 integral";
        QTest::newRow("one bound") << "1000" << false << "";
        QTest::newRow("not a number") << "abc:1100" << false << "";
        QTest::newRow("not finite") << "nan:1100" << false << "";
        QTest::newRow("infinite") << "1000:inf" << false << "";
        QTest::newRow("unknown method") << "1000:1100:area" << false << "";
        QTest::newRow("too many parts") << "1:2:peak:x" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void bandFromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, name);
        QString error;
        const std::optional<Band> band = Band::parse(text, &error);
        QCOMPARE(band.has_value(), valid);
        if (valid)
            QCOMPARE(band->columnName(), name);
        else
            QVERIFY2(error.contains(QLatin1String("LO:HI")), qPrintable(error));
    }

    void methodsMatchDirectComputation_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("interleaved");
        QTest::newRow("integral") << int(Band::Integral) << false;
        QTest::newRow("peak") << int(Band::Peak) << false;
        QTest::newRow("max-position") << int(Band::MaxPosition) << false;
        QTest::newRow("integral, interleaved header") << int(Band::Integral) << true;
        QTest::newRow("peak, interleaved header") << int(Band::Peak) << true;
        QTest::newRow("max-position, interleaved header") << int(Band::MaxPosition) << true;
    }
    void methodsMatchDirectComputation()
    {
        QFETCH(int, method);
        QFETCH(bool, interleaved);
        const Spectra s = gaussianMap(20, 3, interleaved);
        const Matrix matrix = TestDatasets::make({"x", "y"}, s.rows, s.wavenumbers, s.values);
        const Band band(1000, 1100, Band::Method(method));
        const BandColumn::Result result = BandColumn::compute(matrix, band);
        QCOMPARE(result.values.size(), s.values.size());
        QCOMPARE(result.rowsWithGaps, qint64(0));
        for (size_t row = 0; row < s.values.size(); ++row) {
            const Direct direct(s, row, 1000, 1100);
            const double value = result.values[row];
            const int x = s.rows[int(row)][0].toInt();
            double expected = 0, known = 0;
            switch (method) {
            case Band::Integral:
                expected = direct.integral();
                known = peakHeight(x) * sigma * std::sqrt(2 * M_PI);
                break;
            case Band::Peak:
                expected = direct.peak().first;
                known = peakHeight(x);
                break;
            default:
                expected = direct.peak().second;
                known = centre;
            }
            QVERIFY2(closeRelative(value, expected, 1e-9), qPrintable(QStringLiteral("row %1: %2, directly %3")
                                                                          .arg(row)
                                                                          .arg(value, 0, 'g', 17)
                                                                          .arg(expected, 0, 'g', 17)));
            QVERIFY2(
                closeRelative(value, known, 1e-4),
                qPrintable(
                    QStringLiteral("row %1: %2, known %3").arg(row).arg(value, 0, 'g', 17).arg(known, 0, 'g', 17)));
        }
    }

    // A column is inside when its header, as the numbers file holds it, lies within the bounds
    // rounded the same way: 1000.1 is not lost to float rounding.
    void selectionByHeaderWavenumbers()
    {
        const Matrix matrix = TestDatasets::make({"x"}, {{0}}, {1200.f, 1000.1f, 1100.f, 900.f}, {{1, 2, 3, 4}});
        const BandColumn::Selection selection = BandColumn::select(matrix, Band(1000.1, 1100));
        QCOMPARE(selection.columns, (std::vector<int>{1, 2}));
        QCOMPARE(selection.wavenumbers, (std::vector<double>{double(1000.1f), 1100.0}));
        QCOMPARE(selection.firstColumn, 1);
        QCOMPARE(selection.lastColumn, 2);
    }

    void bandWithoutSpectralColumnIsRefused_data()
    {
        QTest::addColumn<int>("spectralColumns");
        QTest::addColumn<QString>("message");
        QTest::newRow("band beside the spectra") << 3 << "no spectral column lies in the band 2000 to 2100";
        QTest::newRow("no spectra at all") << 0 << "the dataset has no spectral columns";
    }
    void bandWithoutSpectralColumnIsRefused()
    {
        QFETCH(int, spectralColumns);
        QFETCH(QString, message);
        const Matrix matrix = spectralColumns > 0
                                  ? TestDatasets::make({"x"}, {{0}}, {900.f, 1000.f, 1100.f}, {{1, 2, 3}})
                                  : TestDatasets::make({"x"}, {{0}});
        const int columnsBefore = matrix.metadata().columnCount();
        try {
            BandColumn::compute(matrix, Band(2000, 2100));
            QFAIL("the band was not refused");
        } catch (const CommonException& e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
        QCOMPARE(matrix.metadata().columnCount(), columnsBefore);
    }

    // NaN or infinite values inside the band are left out of their row; outside it they do not
    // matter. A row with nothing finite in the band gets no value.
    void valuesThatAreNotNumbersAreLeftOut()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const std::vector<float> w{10, 20, 30, 40, 50};
        const Matrix matrix = TestDatasets::make({"x"}, {{0}, {1}, {2}, {3}, {4}}, w,
                                                 {{0, 1, 5, 1, 0},         // clean
                                                  {0, 1, nan, 1, 0},       // a gap inside
                                                  {nan, 1, 5, 1, 0},       // NaN only outside 15..45
                                                  {9, nan, inf, nan, 9},   // only the ends finite
                                                  {0, nan, nan, nan, 7}}); // the same
        const BandColumn::Result peak = BandColumn::compute(matrix, Band(15, 45, Band::Peak));
        QCOMPARE(peak.values[0], 4.0);
        QCOMPARE(peak.values[1], 0.0); // 20 and 40 remain, both on the baseline
        QCOMPARE(peak.values[2], 4.0);
        QVERIFY(std::isnan(peak.values[3]));
        QVERIFY(std::isnan(peak.values[4]));
        QCOMPARE(peak.rowsWithGaps, qint64(3));
        QCOMPARE(peak.rowsWithoutValue, qint64(2));
        QCOMPARE(BandColumn::report(peak),
                 QStringLiteral("values inside the band that are not finite numbers were left out in 3 rows; "
                                "2 rows without any finite value in the band have no colour"));

        const BandColumn::Result integral = BandColumn::compute(matrix, Band(10, 50));
        QCOMPARE(integral.values[0], 70.0);                      // heights 1, 5, 1 over steps of 10
        QCOMPARE(integral.values[1], 30.0);                      // heights 0, 1, 1, 0 at 10, 20, 40, 50
        QVERIFY(closeRelative(integral.values[2], 50.0, 1e-12)); // the baseline through (20, 1) and (50, 0)
        QCOMPARE(integral.values[3], 0.0);
        QCOMPARE(integral.rowsWithGaps, qint64(4));
        QCOMPARE(integral.rowsWithoutValue, qint64(0));
    }

    // The column takes the band's name, replaces an earlier one of that name and holds NaN where
    // a row has no value.
    void addedAsMetadataColumn()
    {
        const Matrix matrix = TestDatasets::make({"x"}, {{0}, {1}}, {10, 20, 30}, {{0, 2, 0}, {1, 1, 1}});
        BandColumn::addColumn(matrix, BandColumn::compute(matrix, Band(10, 30, Band::Peak)));
        BandColumn::addColumn(matrix, BandColumn::compute(matrix, Band(10, 30, Band::Peak)));
        QCOMPARE(matrix.metadata().columnNames(), (QVector<QString>{"x", "10-30 peak"}));
        QCOMPARE(matrix.metadata().value(0, QStringLiteral("10-30 peak")).toDouble(), 2.0);
        QCOMPARE(matrix.metadata().value(1, QStringLiteral("10-30 peak")).toDouble(), 0.0);
    }

    // On the pool: progress up to 1 and the same values as the direct call; a stop ends the run
    // with finished() and no result. The spies record on the pool thread, whose hand-over Qt
    // does under locks ThreadSanitizer cannot see: the task's end is signalled by a promise.
    void runsOnThePool()
    {
        const Spectra s = gaussianMap(100, 100); // a few chunks of rows
        const Matrix matrix = TestDatasets::make({"x", "y"}, s.rows, s.wavenumbers, s.values);
        const Band band(1000, 1100, Band::Peak);

        BandColumn operation;
        operation.setMatrix(matrix);
        operation.setBand(band);
        QSignalSpy finished(&operation, &BandColumn::finished);
        QSignalSpy progress(&operation, &BandColumn::progressChanged);
        std::promise<void> ran;
        QThreadPool::globalInstance()->start(new Runnable(
            [&] {
                try {
                    operation.start();
                } catch (...) {
                    // A failed run shows in the checks below; the waiting must end all the same.
                }
                ran.set_value();
            },
            true));
        QVERIFY(ran.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(progress.last().at(0).toDouble(), 1.0);
        QCOMPARE(progress.first().at(0).toDouble(), 0.01);
        QCOMPARE(operation.result().values, BandColumn::compute(matrix, band).values);

        // Stopped from inside its first progress report, as a user's Cancel may come at any moment.
        bool stoppedOnce = false;
        connect(
            &operation, &BandColumn::progressChanged, &operation,
            [&](double p) {
                if (p >= 0.01 && !stoppedOnce) {
                    stoppedOnce = true;
                    operation.stop();
                }
            },
            Qt::DirectConnection);
        finished.clear();
        bool stoppedQuietly = false;
        std::promise<void> stopped;
        QThreadPool::globalInstance()->start(new Runnable(
            [&] {
                try {
                    operation.start();
                } catch (const AlgorithmOperationStopped&) {
                    stoppedQuietly = true;
                } catch (...) {
                }
                stopped.set_value();
            },
            true));
        QVERIFY(stopped.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        QCOMPARE(finished.count(), 1);
        QVERIFY(stoppedQuietly);
        QVERIFY(operation.result().values.empty());
    }
};

QTEST_GUILESS_MAIN(tst_BandColumn)
#include "tst_BandColumn.moc"
