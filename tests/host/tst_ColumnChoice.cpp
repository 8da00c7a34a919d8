// The columns a map uses when nobody named them: X and Y by name or as the first columns of whole
// numbers, the colour from the first other number column or text column, and preferred columns
// that win only where the dataset has them.

#include "data/MetadataTable.h"
#include "host/analysis/ColumnChoice.h"
#include "tests/support/TestDatasets.h"

#include <QTest>

using Rows = QVector<QVector<QVariant>>;
// Registers the Rows alias so QTest can use it as a data column.
Q_DECLARE_METATYPE(Rows)

class tst_ColumnChoice : public QObject
{
    Q_OBJECT
private slots:
    // Each case gives a header and rows, optional preferred columns, and the expected x, y and
    // colour; an empty string in expected means nothing was chosen.
    void choose_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<Rows>("rows");
        // An empty list leaves wanted default-constructed; otherwise all three entries are passed,
        // and an empty entry asks for nothing.
        QTest::addColumn<QStringList>("preferred"); // x, y, colour; empty: none
        QTest::addColumn<QStringList>("expected");  // x, y, colour

        // x and y are whole numbers, intensity and temperature fractions, class text: the colour
        // is the first number column left after the pair.
        const Rows numbers{{0, 0, 0.5, 20.0, "a"}, {1, 0, 0.25, 21.5, "b"}};
        QTest::newRow("example: x, y, then the first number column")
            << QStringList{"x", "y", "intensity", "temperature", "class"} << numbers << QStringList{}
            << QStringList{"x", "y", "intensity"};
        // Names match without regard to case, and the coordinates are found wherever they stand in
        // the header.
        QTest::newRow("capital letters, coordinates last") << QStringList{"intensity", "temperature", "class", "X", "Y"}
                                                           << Rows{{0.5, 20.0, "a", 0, 0}, {0.25, 21.5, "b", 1, 0}}
                                                           << QStringList{} << QStringList{"X", "Y", "intensity"};
        // pos_x becomes X although it comes after pos_y: the axis letter counts as a word set off
        // by the underscore.
        QTest::newRow("names with the axis as a word")
            << QStringList{"value", "pos_y", "pos_x"} << Rows{{0.5, 1.5, 2.5}, {0.25, 3.5, 4.5}} << QStringList{}
            << QStringList{"pos_x", "pos_y", "value"};
        QTest::newRow("X position, y index, camel case is not needed")
            << QStringList{"Y index", "X position", "counts"} << Rows{{0, 1.5, 7}, {1, 2.5, 8}} << QStringList{}
            << QStringList{"X position", "Y index", "counts"};
        // x_um and "x_um index" both name the x axis; the columns holding whole numbers are chosen
        // over the fractions.
        QTest::newRow("whole numbers win among equal names")
            << QStringList{"x_um", "y_um", "x_um index", "y_um index", "v"}
            << Rows{{0.1, 0.2, 0, 0, 1.0}, {1.3, 0.2, 1, 0, 2.0}} << QStringList{}
            << QStringList{"x_um index", "y_um index", "v"};
        // max and yield contain the letters but not as a word, so the pair falls back to the first
        // whole-number columns, row then col, and max is the first number left for the colour.
        QTest::newRow("words that only contain the letter are not axes")
            << QStringList{"max", "yield", "row", "col"} << Rows{{1.5, 2.5, 0, 0}, {1.5, 2.5, 1, 3}} << QStringList{}
            << QStringList{"row", "col", "max"};
        // i and j are whole numbers and take X and Y; with no number column left, the text column
        // sample becomes the colour.
        QTest::newRow("text colours when no number is left")
            << QStringList{"i", "j", "sample"} << Rows{{0, 0, "s1"}, {1, 0, "s2"}} << QStringList{}
            << QStringList{"i", "j", "sample"};
        // A single column gives no pair but can still be the colour; hasPair is then false.
        QTest::newRow("one column: no pair")
            << QStringList{"value"} << Rows{{0.5}, {0.25}} << QStringList{} << QStringList{"", "", "value"};
        // Two rows with no columns at all: nothing can be chosen.
        QTest::newRow("no metadata at all")
            << QStringList{} << Rows{{}, {}} << QStringList{} << QStringList{"", "", ""};
        // The text column named x is skipped as a coordinate, so a and b take X and Y and x ends
        // up as the colour.
        QTest::newRow("a text column named x is not a coordinate")
            << QStringList{"x", "a", "b"} << Rows{{"left", 0, 0}, {"right", 1, 1}} << QStringList{}
            << QStringList{"a", "b", "x"};
        // Preferred columns that exist are kept as given, even with the axes swapped and a text
        // column as the colour.
        QTest::newRow("preferred columns that exist win")
            << QStringList{"x", "y", "intensity", "temperature", "class"} << numbers << QStringList{"y", "x", "class"}
            << QStringList{"y", "x", "class"};
        // None of the preferred names exist, and an empty one counts as not given, so the choice
        // is the same as with no preference.
        QTest::newRow("preferred columns that do not exist are chosen again")
            << QStringList{"x", "y", "intensity", "temperature", "class"} << numbers
            << QStringList{"pos_x", "", "value"} << QStringList{"x", "y", "intensity"};
        // b is taken for X, and Y is then chosen among the rest, so a becomes Y rather than b
        // again.
        QTest::newRow("a preferred X is not chosen again for Y")
            << QStringList{"a", "b", "c"} << Rows{{0, 0, 0}, {1, 1, 1}} << QStringList{"b", "", ""}
            << QStringList{"b", "a", "c"};
    }

    void choose()
    {
        QFETCH(QStringList, header);
        QFETCH(Rows, rows);
        QFETCH(QStringList, preferred);
        QFETCH(QStringList, expected);
        const Matrix dataset = TestDatasets::make(header.toVector(), rows);
        ColumnChoice::Columns wanted;
        if (!preferred.isEmpty())
            wanted = {preferred.at(0), preferred.at(1), preferred.at(2)};
        const ColumnChoice::Columns chosen = ColumnChoice::choose(dataset.metadata(), wanted);
        QCOMPARE((QStringList{chosen.x, chosen.y, chosen.color}), expected);
        // hasPair must hold exactly when an X column was chosen.
        QCOMPARE(chosen.hasPair(), !expected.at(0).isEmpty());
    }

    // Each case gives a header and the exact sentence whyNoPair returns for it.
    void whyNoPair_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QString>("why");
        QTest::newRow("spectra only") << QStringList{} << "no metadata columns, only spectra";
        QTest::newRow("fractions") << QStringList{"value"}
                                   << "no X and Y columns to map: no column of whole numbers and none named x or y "
                                      "among value";
        QTest::newRow("one coordinate") << QStringList{"x", "value"}
                                        << "only one coordinate column (x) and no second one named y or of whole "
                                           "numbers";
    }

    void whyNoPair()
    {
        QFETCH(QStringList, header);
        QFETCH(QString, why);
        QVector<QVariant> row;
        // A column named x gets the whole number 3 and every other column the fraction 0.5, so
        // "value" is never a whole-number column.
        for (const QString& name : header)
            row.append(name == "x" ? QVariant(3) : QVariant(0.5));
        const Matrix dataset = TestDatasets::make(header.toVector(), {row});
        QCOMPARE(ColumnChoice::whyNoPair(dataset.metadata()), why);
    }

    void kindsLookAtTheCheckedRowsOnly()
    {
        // Whole numbers in the rows the node checks, then a fraction: the column counts as whole,
        // as the node's own check would pass it.
        Rows rows;
        // The first sampledRows rows are clean; the extra row after them, with a fraction under
        // whole, lies beyond the rows that are checked.
        for (int i = 0; i < int(ColumnChoice::sampledRows); ++i)
            rows.append({i, i + 0.5, QVariant(), i % 2 ? QVariant("odd") : QVariant(i)});
        rows.append({0.5, 1.0, 3, 4});
        // The single unreadable text in half keeps it Numeric rather than Text, while mixed, with
        // text on every odd row, is Text.
        rows[3][1] = "n/a"; // one unreadable cell among numbers
        const Matrix dataset = TestDatasets::make({"whole", "half", "empty", "mixed"}, rows);
        const MetadataTable& table = dataset.metadata();
        QCOMPARE(ColumnChoice::kindOf(table, "whole"), ColumnChoice::Integral);
        QCOMPARE(ColumnChoice::kindOf(table, "half"), ColumnChoice::Numeric);
        QCOMPARE(ColumnChoice::kindOf(table, "empty"), ColumnChoice::NoValues);
        QCOMPARE(ColumnChoice::kindOf(table, "mixed"), ColumnChoice::Text);
        // A column the table lacks reads as NoValues rather than being refused.
        QCOMPARE(ColumnChoice::kindOf(table, "missing"), ColumnChoice::NoValues);
    }

    // positions picks two distinct number columns for X and Y, fractions included, whether or not
    // anything is left for the colour.
    void positionsAreTwoDifferentNumberColumns_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("named stage columns")
            << QStringList{"value", "x_um", "y_um"} << QStringList{"", "", ""} << QStringList{"x_um", "y_um"};
        QTest::newRow("unnamed: the first two numbers")
            << QStringList{"label", "a", "b", "c"} << QStringList{"", "", ""} << QStringList{"a", "b"};
        // A preference naming the same column twice is not kept as it stands: a stays X and Y
        // moves on to b.
        QTest::newRow("the same column twice is never a pair")
            << QStringList{"a", "b"} << QStringList{"a", "a", ""} << QStringList{"a", "b"};
        QTest::newRow("one number column: none")
            << QStringList{"label", "a"} << QStringList{"", "", ""} << QStringList{"", ""};
    }

    void positionsAreTwoDifferentNumberColumns()
    {
        QFETCH(QStringList, header);
        QFETCH(QStringList, preferred);
        QFETCH(QStringList, expected);
        // Only label holds text; every other column holds the fractions 0.25 and 1.75, so the pair
        // cannot rest on whole numbers.
        QVector<QVariant> first, second;
        for (const QString& name : header) {
            first.append(name == "label" ? QVariant("p") : QVariant(0.25));
            second.append(name == "label" ? QVariant("q") : QVariant(1.75));
        }
        const Matrix dataset = TestDatasets::make(header.toVector(), {first, second});
        const ColumnChoice::Columns positions = ColumnChoice::positions(
            dataset.metadata(), {preferred.at(0), preferred.at(1), preferred.at(2)});
        QCOMPARE((QStringList{positions.x, positions.y}), expected);
    }

    // Equal scale unless the user says otherwise: a unit both names give, or whole numbers in
    // both columns.
    void sameScale_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<bool>("same");
        QTest::newRow("shared unit, fractional positions") << "x_um"
                                                           << "y_um" << true;
        QTest::newRow("shared unit, written differently") << "X (mm)"
                                                          << "y_mm" << true;
        QTest::newRow("whole-number positions") << "col"
                                                << "row" << true;
        QTest::newRow("fractions without a unit") << "a"
                                                  << "b" << false;
        QTest::newRow("different units") << "x_um"
                                         << "y_mm" << false;
        QTest::newRow("one whole, one fraction") << "col"
                                                 << "b" << false;
        QTest::newRow("whole numbers and text") << "col"
                                                << "label" << false;
    }

    // All names are looked up in one dataset: x_um, y_um, X (mm) and y_mm hold fractions with
    // units in their names, col and row whole numbers, a and b plain fractions, and label text.
    void sameScale()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        const Matrix dataset = TestDatasets::make(
            {"x_um", "y_um", "X (mm)", "y_mm", "col", "row", "a", "b", "label"},
            {{0.5, 1.5, 0.5, 1.5, 0, 0, 0.5, 1.5, "p"}, {2.5, 3.5, 2.5, 3.5, 1, 7, 2.5, 3.5, "q"}});
        // QTEST reads the expected value from the current row's "same" column.
        QTEST(ColumnChoice::sameScale(dataset.metadata(), x, y), "same");
    }
};

// The choice works on the dataset alone, so no GUI application is needed.
QTEST_GUILESS_MAIN(tst_ColumnChoice)
#include "tst_ColumnChoice.moc"
