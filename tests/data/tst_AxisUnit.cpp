// The length unit of coordinate columns read from their names, and the units a user may give.

#include "data/AxisUnit.h"

#include <QtTest>

// Each test slot runs once per row of its same-named _data table, which QtTest fills first; every
// row gives a column name or a user unit together with the result expected for it.
class tst_AxisUnit : public QObject
{
    Q_OBJECT
private slots:
    void fromName_data();
    void fromName();
    void shared_data();
    void shared();
    void userUnits_data();
    void userUnits();
};

void tst_AxisUnit::fromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    // Every micrometre spelling in the rows below (um, micro sign, Greek mu, and the words micron
    // and micrometres) is expected back as this one micro-sign form, so results compare equal
    // whichever spelling a name used.
    const QString micro = QStringLiteral("\u00b5m");
    QTest::newRow("underscore um") << "x_um" << micro;
    QTest::newRow("underscore mm") << "x_mm"
                                   << "mm";
    QTest::newRow("underscore nm") << "y_nm"
                                   << "nm";
    QTest::newRow("capitals") << "X_UM" << micro;
    QTest::newRow("micro sign in parentheses") << "X (\u00b5m)" << micro;
    QTest::newRow("greek mu in parentheses") << "X (\u03bcm)" << micro;
    QTest::newRow("um in brackets") << "x [um]" << micro;
    QTest::newRow("brackets without a space") << "x[mm]"
                                              << "mm";
    QTest::newRow("spaces inside brackets") << "Y ( nm )"
                                            << "nm";
    QTest::newRow("quantity over unit") << "x / um" << micro;
    QTest::newRow("word micron") << "x_microns" << micro;
    QTest::newRow("word in brackets") << "Y (micrometres)" << micro;
    QTest::newRow("position word before") << "pos_x_um" << micro;
    QTest::newRow("camel case") << "posXUm" << micro;
    QTest::newRow("dash") << "x-mm"
                          << "mm";
    // A trailing index word after the unit still yields the unit, unlike "x_um_raw" further down,
    // where an unknown last word leaves the result empty.
    QTest::newRow("index column of a position") << "x_um index" << micro;
    QTest::newRow("metres") << "x_m"
                            << "m";
    QTest::newRow("angstrom") << "x (\u00c5)"
                              << "\u00c5";
    QTest::newRow("pixels") << "x_px"
                            << "px";
    // A bracketed word that is not a known unit comes back as written, but only while it is short
    // and has no control characters, as the later bracket rows show.
    QTest::newRow("unknown unit in brackets, as written") << "X (steps)"
                                                          << "steps";
    QTest::newRow("plain letter") << "x"
                                  << "";
    QTest::newRow("unit alone is no axis") << "um"
                                           << "";
    QTest::newRow("qualifier after the letter") << "x_pos"
                                                << "";
    QTest::newRow("qualifier in brackets") << "X (index)"
                                           << "";
    QTest::newRow("number in brackets") << "x (2)"
                                        << "";
    QTest::newRow("empty brackets") << "x ()"
                                    << "";
    QTest::newRow("unknown last word") << "x_um_raw"
                                       << "";
    QTest::newRow("ratio is no unit") << "x / y"
                                      << "";
    QTest::newRow("over-long bracketed text") << "x (a very long description of it)"
                                              << "";
    QTest::newRow("control character in brackets") << "x (u\tm)"
                                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_AxisUnit::fromName()
{
    QFETCH(QString, name);
    // QTEST compares the result with the "unit" column of the current row and names that row if
    // they differ.
    QTEST(AxisUnit::fromName(name), "unit");
}

void tst_AxisUnit::shared_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("unit");
    QTest::newRow("same unit, different spellings") << "x_um"
                                                    << "Y (\u00b5m)"
                                                    << "\u00b5m";
    // shared gives a unit only when both names yield the same one once spellings are merged; a
    // mismatch or a name without a unit gives empty.
    QTest::newRow("different units") << "x_um"
                                     << "y_mm"
                                     << "";
    QTest::newRow("one without") << "x_um"
                                 << "y"
                                 << "";
    QTest::newRow("neither") << "x"
                             << "y"
                             << "";
    QTest::newRow("same bracketed word") << "X (steps)"
                                         << "Y (steps)"
                                         << "steps";
}

void tst_AxisUnit::shared()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QTEST(AxisUnit::shared(x, y), "unit");
}

void tst_AxisUnit::userUnits_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("printed");
    // Surrounding spaces are dropped, and a known spelling maps to the same micro-sign form that
    // column names produce.
    QTest::newRow("known spelling") << " um " << true << "\u00b5m";
    QTest::newRow("other words as given") << "mil" << true << "mil";
    // Sixteen characters is the longest accepted unit; the next row, with seventeen, fails check.
    QTest::newRow("sixteen characters") << QString(16, 'a') << true << QString(16, 'a');
    QTest::newRow("seventeen characters") << QString(17, 'a') << false << QString();
    QTest::newRow("line feed") << "u\nm" << false << QString();
    QTest::newRow("escape") << "\x1b[31m" << false << QString();
    QTest::newRow("empty: from the names") << "" << true << "";
}

void tst_AxisUnit::userUnits()
{
    QFETCH(QString, unit);
    QFETCH(bool, ok);
    // An empty result from check marks the unit as accepted, so its emptiness must equal ok;
    // printed is compared only for accepted units, since rejected rows hold a null expected
    // string.
    QCOMPARE(AxisUnit::check(unit).isEmpty(), ok);
    if (ok)
        QTEST(AxisUnit::printed(unit), "printed");
}

// QTEST_APPLESS_MAIN builds a main without an application object, which these string-only tests do
// not need.
QTEST_APPLESS_MAIN(tst_AxisUnit)
#include "tst_AxisUnit.moc"
