/*
 * Checks NumberGeneratorNice, which turns a start, an end and a value count into evenly stepped
 * values on round numbers. Each case sets the start, end and count, calls generate, and then reads
 * niceRange, step, niceMinimum, niceMaximum and the values. Ranges with no width, with a
 * non-finite end or with an overflowing width, and requests for no values, all yield no values and
 * a zero step, even right after a good generate. The last test covers
 * SequenceGeneratorNumericValues, a plain evenly spaced sequence between two ends.
 */
#include "charts/NumberGeneratorNice.h"

#include <QtTest>

#include <cmath>
#include <limits>

class tst_NumberGeneratorNice : public QObject
{
    Q_OBJECT
private slots:
    void niceTicks_data();
    void niceTicks();
    void degenerateRangesGiveNoValues_data();
    void degenerateRangesGiveNoValues();
    void reversedEndsGiveSameTicks();
    void valueBeyondEndIsNiceMaximum();
    void evenlySpacedSequence();
};

void tst_NumberGeneratorNice::niceTicks_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("niceRange");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("niceMinimum");
    QTest::addColumn<double>("niceMaximum");

    QTest::newRow("unit range") << 0.0 << 1.0 << 11 << 1.0 << 0.1 << 0.0 << 1.0;
    // A width of 97 rounds up to a nice range of 100. Then 100 / (11 − 1) = 10 is already round,
    // so the values run 0, 10, …, 100.
    QTest::newRow("0..97 rounds up to a range of 100") << 0.0 << 97.0 << 11 << 100.0 << 10.0 << 0.0 << 100.0;
    // A width of 7.9 rounds up to 10 with a step of 1. The minimum floors −3.2 to −4 and the
    // maximum ceils 4.7 to 5.
    QTest::newRow("range crossing zero") << -3.2 << 4.7 << 11 << 10.0 << 1.0 << -4.0 << 5.0;
    // A width of 220 has a fraction of 2.2, above 2, so it rounds up to 500 with a step of 500 /
    // 10 = 50. The ends go to −250 and 0.
    QTest::newRow("negative range") << -250.0 << -30.0 << 11 << 500.0 << 50.0 << -250.0 << 0.0;
    QTest::newRow("tiny range near 1e-7") << 1.5e-7 << 8.5e-7 << 11 << 1e-6 << 1e-7 << 1e-7 << 9e-7;
    QTest::newRow("billions") << 2e8 << 1.7e9 << 11 << 2e9 << 2e8 << 2e8 << 1.8e9;
    // The nice maximum is the first step at or above the end, 2.5, not the top of the nice range,
    // 5.
    QTest::newRow("fraction just above 2 rounds to 5") << 0.0 << 2.1 << 11 << 5.0 << 0.5 << 0.0 << 2.5;
    QTest::newRow("fraction exactly 5 stays 5") << 10.0 << 15.0 << 11 << 5.0 << 0.5 << 10.0 << 15.0;
    QTest::newRow("fraction above 5 rounds to 10") << 0.0 << 6.0 << 11 << 10.0 << 1.0 << 0.0 << 6.0;
    // With 5 values the step would be 10 / 4 = 2.5, which rounds down to 2 while the range stays
    // at 10.
    QTest::newRow("five ticks step rounds 2.5 to 2") << 0.0 << 10.0 << 5 << 10.0 << 2.0 << 0.0 << 10.0;
    QTest::newRow("three ticks step rounds 5 to 5") << 0.0 << 10.0 << 3 << 10.0 << 5.0 << 0.0 << 10.0;
    // A width of 40 rounds up to 50. Then 50 / 7 ≈ 7.14 rounds up to a step of 10.
    QTest::newRow("step fraction 7.1 rounds to 10") << 0.0 << 40.0 << 8 << 50.0 << 10.0 << 0.0 << 40.0;
    QTest::newRow("narrow range far from zero") << 1000.15 << 1000.85 << 11 << 1.0 << 0.1 << 1000.1 << 1000.9;
    QTest::newRow("wide range crossing zero") << -7e8 << 3e8 << 11 << 1e9 << 1e8 << -7e8 << 3e8;
    // The width, 2^1024, is beyond the largest double: steps are found on half of it, and the
    // nice range, 2e308, is reported as the largest double.
    const double half = std::ldexp(1.0, 1023);
    QTest::newRow("range wider than the largest double")
        << -half << half << 11 << std::numeric_limits<double>::max() << 2e307 << -1e308 << 1e308;
}

void tst_NumberGeneratorNice::niceTicks()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(int, count);
    QFETCH(double, niceRange);
    QFETCH(double, step);
    QFETCH(double, niceMinimum);
    QFETCH(double, niceMaximum);

    NumberGeneratorNice generator;
    generator.setStart(start);
    generator.setEnd(end);
    generator.setCount(static_cast<quint64>(count));
    generator.generate();

    // The tolerance scales with the step, so rounding in tiny and huge ranges alike is allowed
    // for. niceRange is compared at a relative tolerance of 1e-12.
    const double tolerance = step * 1e-9;
    QVERIFY2(std::abs(generator.niceRange() - niceRange) <= niceRange * 1e-12,
             qPrintable(QString::number(generator.niceRange(), 'g', 17)));
    QVERIFY2(std::abs(generator.step() - step) <= tolerance, qPrintable(QString::number(generator.step(), 'g', 17)));
    QVERIFY2(std::abs(generator.niceMinimum() - niceMinimum) <= tolerance,
             qPrintable(QString::number(generator.niceMinimum(), 'g', 17)));
    QVERIFY2(std::abs(generator.niceMaximum() - niceMaximum) <= tolerance,
             qPrintable(QString::number(generator.niceMaximum(), 'g', 17)));

    // Exactly the requested number of values, one step apart, not cut at the nice maximum.
    QCOMPARE(generator.count(), qint64(count));
    // Values continue past niceMaximum when the count asks for more. For example, 0..6 with 11
    // values ends at 10.
    for (int i = 0; i < count; ++i)
        QCOMPARE(generator.value(i), generator.niceMinimum() + i * generator.step());
}

void tst_NumberGeneratorNice::degenerateRangesGiveNoValues_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<int>("count");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("zero width") << 3.0 << 3.0 << 11;
    QTest::newRow("zero width at zero") << 0.0 << 0.0 << 11;
    QTest::newRow("infinite end") << 0.0 << inf << 11;
    QTest::newRow("NaN start") << std::nan("") << 1.0 << 11;
    // Each end is finite, but end − start overflows to infinity.
    QTest::newRow("span overflows") << -std::numeric_limits<double>::max() << std::numeric_limits<double>::max() << 11;
    QTest::newRow("no values asked") << 0.0 << 1.0 << 0;
}

void tst_NumberGeneratorNice::degenerateRangesGiveNoValues()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(int, count);

    NumberGeneratorNice generator;
    // A good generate comes first, so each degenerate case must also clear the earlier 11 values
    // and step, not just produce none.
    generator.setStart(0.0);
    generator.setEnd(1.0);
    generator.setCount(11);
    generator.generate();
    QCOMPARE(generator.count(), qint64(11));

    generator.setStart(start);
    generator.setEnd(end);
    generator.setCount(static_cast<quint64>(count));
    generator.generate();
    QCOMPARE(generator.count(), qint64(0));
    QCOMPARE(generator.step(), 0.0);
}

void tst_NumberGeneratorNice::reversedEndsGiveSameTicks()
{
    NumberGeneratorNice forward;
    forward.setStart(-3.2);
    forward.setEnd(4.7);
    forward.setCount(11);
    forward.generate();

    NumberGeneratorNice reversed;
    reversed.setStart(4.7);
    reversed.setEnd(-3.2);
    reversed.setCount(11);
    reversed.generate();

    // Swapping start and end must neither reverse nor change the values.
    QCOMPARE(reversed.values(), forward.values());
}

void tst_NumberGeneratorNice::valueBeyondEndIsNiceMaximum()
{
    NumberGeneratorNice generator;
    generator.setStart(0.0);
    generator.setEnd(97.0);
    generator.setCount(3);
    generator.generate();
    // Three values from 0 in steps of 50; the nice maximum is 100.
    QCOMPARE(generator.count(), qint64(3));
    // Index 2 gives 0 + 2 × 50 = 100, and every index at or past the count is clamped to that nice
    // maximum.
    QCOMPARE(generator.value(2), 100.0);
    QCOMPARE(generator.value(3), 100.0);
    QCOMPARE(generator.value(1000), 100.0);
}

void tst_NumberGeneratorNice::evenlySpacedSequence()
{
    // Five values from −1 to 1 lie (1 − (−1)) / (5 − 1) = 0.5 apart.
    SequenceGeneratorNumericValues<double> sequence(-1.0, 1.0, 5);
    QCOMPARE(sequence.count(), qint64(5));
    QCOMPARE(sequence.value(0), -1.0);
    QCOMPARE(sequence.value(1), -0.5);
    QCOMPARE(sequence.value(4), 1.0);

    // One value has no spacing to divide by.
    sequence.setCount(1);
    QCOMPARE(sequence.value(0), -1.0);
}

// Runs without a QApplication, since the generator needs no GUI.
QTEST_APPLESS_MAIN(tst_NumberGeneratorNice)
#include "tst_NumberGeneratorNice.moc"
