// The colour model's four modes, per-row colours and what it writes into a legend.

#include "charts/ColorScale.h"
#include "charts/ColorbarGraphicsWidget.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/Legend.h"
#include "charts/QColorDoubleLinearInterpolator.h"
#include "charts/ScatterPointGraphicsWidget.h"
#include "data/ColorMap.h"
#include "data/MetadataColorModel.h"
#include "tests/support/TestDatasets.h"

#include <QGraphicsScene>
#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

QColor gradient(double t)
{
    // This is the expected colour in continuous mode when no view options are set: t = 0 gives
    // blue, 0.5 green and 1 red, where t = (v - min) / (max - min).
    return QColorDoubleLinearInterpolator(Qt::blue, Qt::green, Qt::red).interpolate(t);
}

} // namespace

using Colors = QVector<QColor>;

class tst_MetadataColorModel : public QObject
{
    Q_OBJECT
private slots:
    void modes_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariantList>("values"); // empty: the dataset has no such column
        QTest::addColumn<int>("mode");
        QTest::addColumn<Colors>("colors");

        // The categorical palette begins with black, red and then this green; the colour name
        // "green" maps to the same (5, 217, 5).
        const QColor black(0, 0, 0), red(255, 0, 0), green(5, 217, 5), blue(0, 0, 255);
        // A column named after a colour gives that colour to every row, whether or not the dataset
        // has such a column.
        QTest::newRow("column named after a colour, no such column")
            << "red" << QVariantList{} << int(MetadataColorModel::Fixed) << Colors{red, red};
        QTest::newRow("column named after a colour, present")
            << "red" << QVariantList{1, 2} << int(MetadataColorModel::Fixed) << Colors{red, red};
        // An empty column name also selects Fixed, but with an invalid colour, so no row is
        // coloured.
        QTest::newRow("no colour column")
            << "" << QVariantList{} << int(MetadataColorModel::Fixed) << Colors{QColor(), QColor()};
        QTest::newRow("colour names") << "c" << QVariantList{"red", "blue", "green"} << int(MetadataColorModel::Named)
                                      << Colors{red, blue, green};
        // "Red" does not count as a colour name, so the column is categorical, and its categories
        // take black and then red in the order they first appear.
        QTest::newRow("capitalised name is a category")
            << "c" << QVariantList{"Red", "blue"} << int(MetadataColorModel::Categorical) << Colors{black, red};
        // The minimum is 1 and the maximum 3: 3 gives (3-1)/2 = 1, 1 gives 0 and 2 gives 0.5.
        QTest::newRow("numbers") << "c" << QVariantList{3, 1, 2} << int(MetadataColorModel::Continuous)
                                 << Colors{gradient(1.0), gradient(0.0), gradient(0.5)};
        // -5 is the minimum and maps to 0, and -2 is the maximum and maps to 1.
        QTest::newRow("all negative numbers") << "c" << QVariantList{-5.0, -2.0} << int(MetadataColorModel::Continuous)
                                              << Colors{gradient(0.0), gradient(1.0)};
        // Equal values leave a zero spread, so the column becomes one category, coloured with the
        // palette's first colour, black.
        QTest::newRow("equal numbers are one category")
            << "c" << QVariantList{4, 4, 4} << int(MetadataColorModel::Categorical) << Colors{black, black, black};
        // One text makes the whole column categorical, and the colours follow first appearance: 1
        // black, "x" red, 2 green.
        QTest::newRow("a text stops the numeric pass")
            << "c" << QVariantList{1, "x", 2} << int(MetadataColorModel::Categorical) << Colors{black, red, green};
        // "10" and "20" are parsed as numbers, so the bounds are 10 and 20.
        QTest::newRow("numeric text is a number")
            << "c" << QVariantList{"10", "20"} << int(MetadataColorModel::Continuous)
            << Colors{gradient(0.0), gradient(1.0)};
        // NaN and infinities are numbers without a place on the scale: no colour.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The bounds come from the finite values 0 and 2 only; NaN and both infinities get an
        // invalid colour.
        QTest::newRow("NaN and infinities stay off the scale")
            << "c" << QVariantList{0.0, nan, 2.0, -inf, inf} << int(MetadataColorModel::Continuous)
            << Colors{gradient(0.0), QColor(), gradient(1.0), QColor(), QColor()};
        // The text "nan" reads as a NaN number, so the column stays continuous and that row is
        // left uncoloured.
        QTest::newRow("NaN as text in numbers")
            << "c" << QVariantList{"10", "nan", "20"} << int(MetadataColorModel::Continuous)
            << Colors{gradient(0.0), QColor(), gradient(1.0)};
        // NaN does not count as a distinct value, so the two 4s form one category and the NaN row
        // is uncoloured.
        QTest::newRow("one number beside NaN is one category")
            << "c" << QVariantList{4, nan, 4} << int(MetadataColorModel::Categorical) << Colors{black, QColor(), black};
        QTest::newRow("only NaN: no colours")
            << "c" << QVariantList{nan, nan} << int(MetadataColorModel::Categorical) << Colors{QColor(), QColor()};
        // Among texts, "nan" is just another category, coloured red as the second one seen.
        QTest::newRow("the text nan among texts is a category")
            << "c" << QVariantList{"a", "nan"} << int(MetadataColorModel::Categorical) << Colors{black, red};
        // The name is used exactly as given; the colon in it is not parsed.
        QTest::newRow("column name with a colon")
            << "c:1" << QVariantList{3, 1, 2} << int(MetadataColorModel::Continuous)
            << Colors{gradient(1.0), gradient(0.0), gradient(0.5)};
        QTest::newRow("column name with a semicolon")
            << "c;1" << QVariantList{"blue", "red"} << int(MetadataColorModel::Named) << Colors{blue, red};
        // The spread of these bounds is beyond the largest double.
        const double big = std::numeric_limits<double>::max();
        // max - min is 2e308, which overflows a double, yet 0 must still land at 0.5.
        QTest::newRow("bounds near the largest double")
            << "c" << QVariantList{-1e308, 0.0, 1e308} << int(MetadataColorModel::Continuous)
            << Colors{gradient(0.0), gradient(0.5), gradient(1.0)};
        // The order of rows does not affect the bounds: the maximum comes first and its negative
        // second, and 0 is still the midpoint.
        QTest::newRow("the largest doubles themselves")
            << "c" << QVariantList{big, -big, 0.0} << int(MetadataColorModel::Continuous)
            << Colors{gradient(1.0), gradient(0.0), gradient(0.5)};
    }

    void modes()
    {
        QFETCH(QString, column);
        QFETCH(QVariantList, values);
        QFETCH(int, mode);
        QFETCH(Colors, colors);

        QVector<QVector<QVariant>> rows;
        for (int i = 0; i < colors.size(); ++i)
            rows.append({i < values.size() ? values.at(i) : QVariant(), i});
        // With no values the dataset's column is named "other", so the requested colour column is
        // absent.
        const Matrix matrix = values.isEmpty() ? TestDatasets::make({"other", "i"}, rows)
                                               : TestDatasets::make({column, "i"}, rows);
        const QVector<QString> columns = matrix.metadata().columnNames();
        MetadataColorModel model;
        model.setMatrix(matrix, column);
        QCOMPARE(model.mode(), mode);
        // The column is read by its exact name, and none is added.
        QCOMPARE(matrix.metadata().columnNames(), columns);
        for (int row = 0; row < colors.size(); ++row)
            QCOMPARE(model.color(row), colors.at(row));
        QVector<QColor> batch(colors.size());
        // The batch call and the per-row calls must agree over the same range of rows.
        model.colors(0, colors.size(), batch.data());
        QCOMPARE(batch, colors);
        // The same colours as QRgb values, 0 standing for none.
        std::vector<QRgb> rgba(static_cast<size_t>(colors.size()));
        model.rgbaColors(0, colors.size(), rgba.data());
        for (int row = 0; row < colors.size(); ++row)
            QCOMPARE(rgba[static_cast<size_t>(row)], colors.at(row).isValid() ? colors.at(row).rgba() : QRgb(0));
        // Rows beyond the analysed ones have no colour (a fixed colour is the same for all rows).
        if (mode != MetadataColorModel::Fixed)
            QVERIFY(!model.color(colors.size()).isValid());
    }

    // The bounds are those of qMin and qMax taken value by value, in row order: of equal values
    // the minimum keeps the last and the maximum the first, which shows in the sign of a zero.
    void boundsFollowRowOrder_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("negativeMinimum");
        QTest::addColumn<bool>("negativeMaximum");

        // The running minimum starts at 0.0 and meets -0.0 in the sixth row; they compare equal,
        // the later one is kept, and signbit is true. The 3.0 values keep the spread non-zero, so
        // the mode is continuous.
        QTest::newRow("minimum: the later zero, negative")
            << QVariantList{0.0, 3.0, 3.0, 3.0, 3.0, -0.0, 3.0, 3.0, 3.0} << true << false;
        QTest::newRow("minimum: the later zero, positive")
            << QVariantList{-0.0, 3.0, 3.0, 3.0, 3.0, 0.0, 3.0, 3.0, 3.0} << false << false;
        // The running maximum meets -0.0 in the second row and 0.0 in the seventh; they compare
        // equal, the earlier -0.0 stays, and signbit is true.
        QTest::newRow("maximum: the earlier zero, negative")
            << QVariantList{-1.0, -0.0, -1.0, -1.0, -1.0, -1.0, 0.0, -1.0, -1.0} << true << true;
        QTest::newRow("maximum: the earlier zero, positive")
            << QVariantList{-1.0, 0.0, -1.0, -1.0, -1.0, -1.0, -1.0, -0.0, -1.0} << true << false;
    }

    void boundsFollowRowOrder()
    {
        QFETCH(QVariantList, values);
        QFETCH(bool, negativeMinimum);
        QFETCH(bool, negativeMaximum);
        QVector<QVector<QVariant>> rows;
        for (const QVariant& value : values)
            rows.append({value});
        MetadataColorModel model;
        model.setMatrix(TestDatasets::make({"c"}, rows), QStringLiteral("c"));
        QCOMPARE(model.mode(), int(MetadataColorModel::Continuous));
        // signbit is the only way to tell 0.0 from -0.0, because the two compare equal.
        QCOMPARE(std::signbit(model.minimum()), negativeMinimum);
        QCOMPARE(std::signbit(model.maximum()), negativeMaximum);
    }

    void paletteWrapsAfterFifteenCategories()
    {
        // There are 3 + 17 = 20 rows with 19 distinct texts, and row 3 holds t0.
        QVector<QVector<QVariant>> rows{{"a"}, {"b"}, {"a"}};
        for (int i = 0; i < 17; ++i)
            rows.append({QStringLiteral("t%1").arg(i)});
        MetadataColorModel model;
        model.setMatrix(TestDatasets::make({"c"}, rows), "c");
        QCOMPARE(model.mode(), int(MetadataColorModel::Categorical));
        // Distinct texts: a, b, t0 ... t12 take the 15 colours; t13 is the 16th: black again.
        QCOMPARE(model.color(0), QColor(0, 0, 0));
        QCOMPARE(model.color(2), QColor(0, 0, 0));
        // Row 16 holds t13, the 16th distinct text, so it wraps to black; row 17 holds t14 and
        // takes red, the palette's second colour.
        QCOMPARE(model.color(3 + 13), QColor(0, 0, 0));
        QCOMPARE(model.color(3 + 14), QColor(255, 0, 0));
    }

    // Where two categories share a colour, the legend says so; with fifteen or fewer it is quiet.
    void legendSaysWhenColoursRepeat_data()
    {
        QTest::addColumn<int>("categories");
        QTest::addColumn<QString>("note");
        // The note appears from the 16th category on, while the legend still lists one entry per
        // category.
        QTest::newRow("fifteen") << 15 << QString();
        QTest::newRow("sixteen") << 16 << QStringLiteral("colours repeat after 15");
        QTest::newRow("four hundred") << 400 << QStringLiteral("colours repeat after 15");
    }

    void legendSaysWhenColoursRepeat()
    {
        QFETCH(int, categories);
        QFETCH(QString, note);
        QVector<QVector<QVariant>> rows;
        for (int i = 0; i < categories; ++i)
            rows.append({QStringLiteral("t%1").arg(i)});
        MetadataColorModel model;
        model.setMatrix(TestDatasets::make({"c"}, rows), "c");
        QGraphicsScene scene;
        // addItem hands the legend to the scene, which deletes its items when it is destroyed.
        auto* legend = new Charts::Legend();
        scene.addItem(legend);
        model.fillLegend(legend);
        QCOMPARE(legend->entries().size(), categories);
        QCOMPARE(legend->note(), note);
        QCOMPARE(legend->noteWidget()->isVisible(), !note.isEmpty());
    }

    void legend_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("colorbars");
        // A fixed colour gives an empty title, no entries and no bar.
        QTest::newRow("fixed") << "red" << QVariantList{1, 2} << "" << QStringList{} << 0;
        // In named mode every row is listed, duplicates included; in categorical mode duplicates
        // collapse and keys are sorted, unlike the palette, which follows first appearance.
        QTest::newRow("named: one entry per row")
            << "c" << QVariantList{"red", "red", "blue"} << "c" << QStringList{"red", "red", "blue"} << 0;
        QTest::newRow("categorical: keys in ascending order")
            << "c" << QVariantList{"b", "a", "b", "c"} << "c" << QStringList{"a", "b", "c"} << 0;
        QTest::newRow("continuous: a colour bar") << "c" << QVariantList{0.0, 1.0} << "c" << QStringList{} << 1;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // NaN and the infinities are left out, so the bar runs from 0 to 1, as legend() checks.
        QTest::newRow("continuous: the bar spans the finite values")
            << "c" << QVariantList{nan, 0.0, inf, 1.0, -inf} << "c" << QStringList{} << 1;
        // The NaN row adds no entry, so the single category "4" is listed once.
        QTest::newRow("categorical: NaN is no entry") << "c" << QVariantList{4, nan, 4} << "c" << QStringList{"4"} << 0;
        QTest::newRow("only NaN: no entries") << "c" << QVariantList{nan} << "c" << QStringList{} << 0;
        QTest::newRow("column name with a colon") << "c:1" << QVariantList{0.0, 1.0} << "c:1" << QStringList{} << 1;
    }

    void legend()
    {
        QFETCH(QString, column);
        QFETCH(QVariantList, values);
        QFETCH(QString, title);
        QFETCH(QStringList, labels);
        QFETCH(int, colorbars);
        QVector<QVector<QVariant>> rows;
        for (const QVariant& v : values)
            rows.append({v});
        MetadataColorModel model;
        model.setMatrix(TestDatasets::make({column}, rows), column);

        QGraphicsScene scene;
        auto* legend = new Charts::Legend();
        scene.addItem(legend);
        model.fillLegend(legend);
        QCOMPARE(legend->title(), title);
        QStringList shown;
        for (const auto* entry : legend->entries()) {
            shown << entry->point().label;
            // Every entry must carry shape 3 and size 5, whatever the mode.
            QCOMPARE(entry->point().shape, 3);
            QCOMPARE(entry->point().size, 5);
        }
        QCOMPARE(shown, labels);
        QCOMPARE(legend->colorbars().size(), colorbars);
        if (colorbars) {
            const Charts::ColorbarGraphicsWidget* bar = legend->colorbars().first();
            // The finite values of every continuous row here are 0 and 1, so these are the bar's
            // bounds.
            QCOMPARE(bar->minimum(), 0.0);
            QCOMPARE(bar->maximum(), 1.0);
            QCOMPARE(bar->labels().size(), 3);
            // The three labels run from the maximum, "1", down to the minimum, "0".
            QCOMPARE(bar->labels().first()->text(), QStringLiteral("1"));
            QCOMPARE(bar->labels().last()->text(), QStringLiteral("0"));
            QCOMPARE(bar->barHeight(), quint64(150));
            QVERIFY(bar->interpolator());
        }
    }

    // With the host's view options: the colour map over the chosen range, NaN as "no data",
    // the infinities at the ends.
    void viewOptions_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("colorMap");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QStringList>("colors"); // of the first rows, as #rrggbb ("" for none)
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<qint64>("withoutValue");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The single finite value 1.0 has no spread, so the bar widens it to 0.5..1.5, and 1.0
        // sits at the middle (green). +inf takes the top (red), -inf the bottom (blue) and NaN the
        // no-data grey; all three non-finite rows count as without a value.
        QTest::newRow("NaN and infinities keep one number continuous")
            << QVariantList{nan, inf, -inf, 1.0} << "blue-green-red"
            << "full" << int(MetadataColorModel::Continuous) << 0.5 << 1.5
            << QStringList{"#d3d3d3", "#ff0000", "#0000ff", "#00ff00"} << QStringList{"no data"} << qint64(3);
        // The infinity counts as without a value and takes the top colour, but with no NaN the
        // legend gets no "no data" entry.
        QTest::newRow("infinities alone need no no-data entry")
            << QVariantList{0.0, inf, 1.0} << "viridis"
            << "full" << int(MetadataColorModel::Continuous) << 0.0 << 1.0
            << QStringList{"#440154", "#fde725", "#fde725"} << QStringList{} << qint64(1);
        // Even with view options set, equal values stay categorical: black from the palette,
        // listed as "4", and no bar.
        QTest::newRow("equal finite numbers are still one category")
            << QVariantList{4, 4, 4} << "viridis"
            << "full" << int(MetadataColorModel::Categorical) << 0.0 << 0.0 << QStringList{"#000000"}
            << QStringList{"4"} << qint64(0);
        // 0..99 plus one value of 1e8: p1 and p99 give the bounds 1 and 99, so the outlier does
        // not stretch the scale, and rows 0 and 1 both sit at the low end.
        QVariantList outlier;
        for (int i = 0; i < 100; ++i)
            outlier << double(i);
        outlier << 1e8;
        QTest::newRow("percentiles leave an outlier out")
            << outlier << "viridis"
            << "p1,p99" << int(MetadataColorModel::Continuous) << 1.0 << 99.0 << QStringList{"#440154", "#440154"}
            << QStringList{} << qint64(0);
        // -10 is clipped to the lower bound 0; the reversed map puts white at 0, mid grey at 5 and
        // black at 10.
        QTest::newRow("manual range clips both ends")
            << QVariantList{-10.0, 5.0, 10.0} << "grey-reversed"
            << "0:10" << int(MetadataColorModel::Continuous) << 0.0 << 10.0
            << QStringList{"#ffffff", "#7f7f7f", "#000000"} << QStringList{} << qint64(0);
        // The larger magnitude, 5, sets a symmetric range of -5..5; this row checks no cell
        // colours.
        QTest::newRow("a diverging map centres at zero") << QVariantList{-2.0, 5.0} << "coolwarm"
                                                         << "full" << int(MetadataColorModel::Continuous) << -5.0 << 5.0
                                                         << QStringList{} << QStringList{} << qint64(0);
    }

    void viewOptions()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, colorMap);
        QFETCH(QString, range);
        QFETCH(int, mode);
        QFETCH(QStringList, colors);
        QFETCH(QStringList, entries);
        QVector<QVector<QVariant>> rows;
        for (const QVariant& v : values)
            rows.append({v});
        ViewOptions::Values options;
        // Both parsers return an empty string on success. The options are set before the matrix,
        // so the first colouring already uses them.
        QCOMPARE(ViewOptions::parseColorMap(colorMap, options), QString());
        QCOMPARE(ViewOptions::parseRange(range, options), QString());
        MetadataColorModel model;
        model.setViewOptions(options);
        model.setMatrix(TestDatasets::make({"c"}, rows), QStringLiteral("c"));
        QCOMPARE(model.mode(), mode);
        // QTEST compares against the "withoutValue" column: the rows holding NaN or an infinity.
        QTEST(model.rowsWithoutFiniteValue(), "withoutValue");
        for (int row = 0; row < colors.size(); ++row) {
            const QColor color = model.color(row);
            QCOMPARE(color.isValid() ? color.name() : QString(), colors.at(row));
        }

        QGraphicsScene scene;
        auto* legend = new Charts::Legend();
        scene.addItem(legend);
        model.fillLegend(legend);
        QStringList shown;
        for (const auto* entry : legend->entries())
            shown << entry->point().label;
        QCOMPARE(shown, entries);
        // Only continuous mode has a scale, and the other modes return before the bar is checked.
        QCOMPARE(model.hasScale(), mode == MetadataColorModel::Continuous);
        if (mode != MetadataColorModel::Continuous)
            return;
        QCOMPARE(legend->colorbars().size(), 1);
        const Charts::ColorbarGraphicsWidget* bar = legend->colorbars().first();
        QTEST(bar->minimum(), "low");
        QTEST(bar->maximum(), "high");
        // The bar paints the scale the cells are coloured with.
        const ColorMap* map = ColorMap::find(options.colorMap);
        // When reversed is set, the bar's top is the map's 0 end, so its ends match the map the
        // cells are coloured with.
        QCOMPARE(bar->interpolator()->interpolate(1.0).rgb(), map->at(options.reversed ? 0.0 : 1.0));
        QCOMPARE(bar->interpolator()->interpolate(0.0).rgb(), map->at(options.reversed ? 1.0 : 0.0));
    }

    // A change of options recolours from the values: the cells' colours follow at once.
    void changedOptionsRecolor()
    {
        MetadataColorModel model;
        // The model starts with default options; switching to viridis recolours row 0 without a
        // new setMatrix.
        model.setViewOptions(ViewOptions::Values());
        model.setMatrix(TestDatasets::make({"c"}, {{0.0}, {10.0}}), QStringLiteral("c"));
        ViewOptions::Values viridis;
        viridis.colorMap = QStringLiteral("viridis");
        model.setViewOptions(viridis);
        QCOMPARE(model.color(0).name(), QStringLiteral("#440154"));
        const double values[] = {0.0, 10.0, std::numeric_limits<double>::quiet_NaN()};
        QRgb out[3] = {};
        // scaleColors maps raw values through the current scale and returns true; NaN takes the
        // no-data colour.
        QVERIFY(model.scaleColors(values, 3, out));
        QCOMPARE(QColor(out[1]).name(), QStringLiteral("#fde725"));
        QCOMPARE(out[2], Charts::ColorScale::NoDataColor);
        // Without options the plain gradient comes back, and nothing recolours.
        model.setViewOptions(std::nullopt);
        QVERIFY(!model.scaleColors(values, 3, out));
        // Row 1 holds the maximum, 10, so it takes the top of the gradient.
        QCOMPARE(model.color(1), gradient(1.0));
    }
};

QTEST_MAIN(tst_MetadataColorModel)
#include "tst_MetadataColorModel.moc"
