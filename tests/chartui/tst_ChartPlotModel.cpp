/*
 * Tests ChartPlotModel, a list model with one row per chart plot and the top layer first, and
 * AlignedButton, a push button that paints its icon at its left edge. For each test a fresh scene,
 * chart and raster plot are built, and the chart brings a grid plot along, so the model starts
 * with two rows. A QAbstractItemModelTester watches the model and reports any breach of Qt's model
 * rules as a QtTest failure. Decoration pixmaps are compared with glyphs drawn by the same
 * QtAwesome instance, taken from an icon font service loaded once for the whole run.
 */
#include "chartui/AlignedButton.h"
#include "chartui/ChartPlotModel.h"

#include "charts/ChartXY.h"
#include "charts/GraphicsViewport.h"
#include "charts/PlotGrid.h"
#include "charts/PlotLine.h"
#include "charts/PlotMap.h"
#include "host/icons/IconFontService.h"
#include "tests/support/TestPaths.h"
#include "widgets/QtAwesome.h"

#include <QAbstractItemModelTester>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QPalette>
#include <QtTest>

#include <memory>

using Charts::Axis;
using Charts::Plot;

namespace {

// Glyph codes for the model's visible and hidden icons, passed to QtAwesome::icon as they stand.
constexpr int Eye = 0xF06E;
constexpr int EyeSlash = 0xF070;

// Draws at 16 by 16 so the result can be compared pixel for pixel with the model's decoration
// pixmaps. The options carry the colours a colorable layer asks for.
QImage glyph(QtAwesome* awesome, int character, const QVariantMap& options = QVariantMap())
{
    return awesome->icon(character, options).pixmap(QSize(16, 16)).toImage();
}

} // namespace

// The layer model over the chart the mapping node builds: a raster plot on the left and bottom
// axes, which brings the chart's grid along; some cases add a line plot on top.
class tst_ChartPlotModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsShowTopLayerFirst();
    void rolesOfVisibleAndHiddenLayers();
    void colorableLayerDrawsItsEyeInItsColour();
    void invalidIndexesAndHeader();

    void move_data();
    void move();
    void toggleVisibleTwice();
    void setColorNotifiesEvenWithoutChange();

    void alignedButtonWithoutIconIsAPushButton();
    void alignedButtonPaintsIconAtLeftEdge();

private:
    QStringList rowTexts() const;
    void addLine();

    // Outlives every test: the model of each test draws its icons from this service's QtAwesome.
    std::unique_ptr<IconFontService> m_icons;
    std::unique_ptr<QGraphicsScene> m_scene;
    Charts::ChartXY* m_chart = nullptr; // the scene's
    Charts::PlotMap* m_map = nullptr;
    Charts::PlotLine* m_line = nullptr;
    ChartPlotModel* m_model = nullptr; // the chart's child
};

void tst_ChartPlotModel::initTestCase()
{
    // A failed check here stops the whole test case, since no icon comparison could be made
    // without the font.
    m_icons = std::make_unique<IconFontService>(TestPaths::pluginFontPath());
    QVERIFY2(m_icons->isLoaded(), qPrintable(m_icons->errorString()));
}

void tst_ChartPlotModel::init()
{
    // The scene owns the chart, and the chart is the model's parent, so resetting the scene frees
    // all three.
    m_scene = std::make_unique<QGraphicsScene>(0, 0, 400, 300);
    m_chart = new Charts::ChartXY(m_scene.get());
    m_map = m_chart->addPlotMap(Axis::LEFT, Axis::BOTTOM);
    m_line = nullptr;
    m_model = new ChartPlotModel(m_chart, m_icons->awesome(), m_chart);
    // Parented to the model, so it is freed with it. From here on every change the tests make is
    // checked against the model rules.
    new QAbstractItemModelTester(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest, m_model);
}

void tst_ChartPlotModel::cleanup()
{
    // Deleting the scene also deletes the chart and its model. The raw pointers are cleared so
    // that no test can reach freed objects. m_map and m_line are set afresh by init.
    m_scene.reset();
    m_chart = nullptr;
    m_model = nullptr;
}

QStringList tst_ChartPlotModel::rowTexts() const
{
    QStringList texts;
    // Reads the display text of column 0 of each row, from top to bottom.
    for (int row = 0; row < m_model->rowCount(); ++row)
        texts << m_model->index(row).data().toString();
    return texts;
}

// Rows: "Line 3", "Grid ", "Map 1".
void tst_ChartPlotModel::addLine()
{
    // Added after the raster, the line sits on top and so becomes row 0.
    m_line = m_chart->addPlotLine(Axis::LEFT, Axis::BOTTOM);
    m_line->setColor(QColor(0, 160, 0));
}

void tst_ChartPlotModel::rowsShowTopLayerFirst()
{
    QCOMPARE(m_chart->plots().size(), 2);
    // Two plots make two rows: the grid added with the raster sits above it.
    QCOMPARE(m_model->rowCount(), 2);
    // The grid's text ends in a space: each row shows the kind text, a space, and the plot's name,
    // and the grid's name is empty.
    QCOMPARE(rowTexts(), (QStringList{"Grid ", "Map 1"}));
    QCOMPARE(m_model->plotAt(m_model->index(0))->plotType(), int(Plot::GRID));
    QCOMPARE(m_model->plotAt(m_model->index(1)), m_map);
    // A flat list: no row has children.
    QCOMPARE(m_model->rowCount(m_model->index(0)), 0);

    addLine();
    QCOMPARE(rowTexts(), (QStringList{"Line 3", "Grid ", "Map 1"}));
    QCOMPARE(m_model->plotAt(m_model->index(0)), m_line);
}

void tst_ChartPlotModel::rolesOfVisibleAndHiddenLayers()
{
    const QModelIndex raster = m_model->index(1);
    QCOMPARE(raster.data(ChartPlotModel::VisibleRole), QVariant(true));
    QCOMPARE(raster.data(ChartPlotModel::ColorableRole), QVariant(false));
    // A layer that cannot be coloured reports an invalid QColor.
    QCOMPARE(raster.data(ChartPlotModel::LayerColorRole).value<QColor>(), QColor());
    QVERIFY(!raster.data(Qt::BackgroundRole).isValid());
    QVERIFY(!raster.data(Qt::EditRole).isValid());
    QVERIFY(!raster.data(Qt::ToolTipRole).isValid());
    QCOMPARE(raster.data(Qt::DecorationRole).value<QPixmap>().toImage(), glyph(m_icons->awesome(), Eye));
    // No ItemIsEditable flag, in line with the invalid EditRole above.
    QCOMPARE(m_model->flags(raster), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);

    // The plot is hidden directly rather than through the model, and the same index then reads the
    // new state.
    m_map->setVisible(false);
    QCOMPARE(raster.data(ChartPlotModel::VisibleRole), QVariant(false));
    // A hidden row is shaded with the palette's disabled Base colour.
    QCOMPARE(raster.data(Qt::BackgroundRole).value<QColor>(),
             QGuiApplication::palette().color(QPalette::Disabled, QPalette::Base));
    QCOMPARE(raster.data(Qt::DecorationRole).value<QPixmap>().toImage(), glyph(m_icons->awesome(), EyeSlash));
}

void tst_ChartPlotModel::colorableLayerDrawsItsEyeInItsColour()
{
    addLine();
    const QModelIndex line = m_model->index(0);
    QCOMPARE(line.data(ChartPlotModel::ColorableRole), QVariant(true));
    QCOMPARE(line.data(ChartPlotModel::LayerColorRole).value<QColor>(), QColor(0, 160, 0));

    // Both the shown and the off colour of the glyph are the layer's own colour.
    const QVariantMap green{{"color", QColor(0, 160, 0)}, {"color-off", QColor(0, 160, 0)}};
    const QImage shown = line.data(Qt::DecorationRole).value<QPixmap>().toImage();
    QCOMPARE(shown, glyph(m_icons->awesome(), Eye, green));
    // Rules out a green that matches the default glyph, so the comparison above proves colouring
    // took place.
    QVERIFY(shown != glyph(m_icons->awesome(), Eye));
    m_line->setVisible(false);
    QCOMPARE(line.data(Qt::DecorationRole).value<QPixmap>().toImage(), glyph(m_icons->awesome(), EyeSlash, green));
}

void tst_ChartPlotModel::invalidIndexesAndHeader()
{
    QVERIFY(!m_model->data(QModelIndex(), Qt::DisplayRole).isValid());
    QVERIFY(!m_model->data(QModelIndex(), ChartPlotModel::VisibleRole).isValid());
    // An index of another model with a row this one does not have.
    QStringListModel other({"a", "b", "c", "d"});
    QVERIFY(!m_model->data(other.index(3), Qt::DisplayRole).isValid());

    for (const int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::UserRole)})
        QCOMPARE(m_model->headerData(0, Qt::Horizontal, role), QVariant(QStringLiteral("Layer name")));
    QVERIFY(!m_model->headerData(1, Qt::Horizontal).isValid());
    QVERIFY(!m_model->headerData(0, Qt::Vertical).isValid());
}

void tst_ChartPlotModel::move_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("returnedRow"); // -1: an invalid index
    QTest::addColumn<QPoint>("notice");   // first and last row; (-1, -1): no notice

    // The order after addLine, expected whenever a move does nothing.
    const QStringList unchanged{"Line 3", "Grid ", "Map 1"};
    const QPoint none(-1, -1);
    QTest::newRow("up swaps with the row above")
        << 1 << int(ChartPlotModel::Up) << QStringList{"Grid ", "Line 3", "Map 1"} << 0 << QPoint(0, 1);
    QTest::newRow("up on the first row does nothing") << 0 << int(ChartPlotModel::Up) << unchanged << 0 << none;
    QTest::newRow("top from the last row")
        << 2 << int(ChartPlotModel::Top) << QStringList{"Map 1", "Line 3", "Grid "} << 0 << QPoint(0, 2);
    QTest::newRow("top on the first row does nothing") << 0 << int(ChartPlotModel::Top) << unchanged << 0 << none;
    QTest::newRow("down swaps with the row below")
        << 0 << int(ChartPlotModel::Down) << QStringList{"Grid ", "Line 3", "Map 1"} << 1 << QPoint(0, 1);
    QTest::newRow("down on the last row does nothing") << 2 << int(ChartPlotModel::Down) << unchanged << 2 << none;
    QTest::newRow("bottom from the first row")
        << 0 << int(ChartPlotModel::Bottom) << QStringList{"Grid ", "Map 1", "Line 3"} << 2 << QPoint(0, 2);
    // Bottom from the middle moves one row down past the raster, so the notice covers only rows 1
    // to 2.
    QTest::newRow("bottom from the middle")
        << 1 << int(ChartPlotModel::Bottom) << QStringList{"Line 3", "Map 1", "Grid "} << 2 << QPoint(1, 2);
    QTest::newRow("bottom on the last row does nothing") << 2 << int(ChartPlotModel::Bottom) << unchanged << 2 << none;
    // An invalid index changes nothing and gives back an invalid index.
    QTest::newRow("invalid index") << -1 << int(ChartPlotModel::Top) << unchanged << -1 << none;
}

void tst_ChartPlotModel::move()
{
    QFETCH(int, row);
    QFETCH(int, mode);
    QFETCH(QStringList, rows);
    QFETCH(int, returnedRow);
    QFETCH(QPoint, notice);

    addLine();
    // The spy starts after addLine, so it sees only the notices of the move.
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    const QModelIndex index = row < 0 ? QModelIndex() : m_model->index(row);
    const QModelIndex moved = m_model->move(index, ChartPlotModel::MoveMode(mode));

    QCOMPARE(moved.isValid(), returnedRow >= 0);
    if (returnedRow >= 0) {
        QCOMPARE(moved.row(), returnedRow);
        QCOMPARE(moved.column(), 0);
        QCOMPARE(moved.model(), m_model);
    }
    QCOMPARE(rowTexts(), rows);
    // The chart's own paint order changed: the last row is painted first.
    QStringList painted;
    for (Plot* plot : m_chart->viewport()->plots())
        painted.prepend(ChartPlotModel::kindText(plot->plotType()) + ' ' + plot->name());
    QCOMPARE(painted, rows);

    if (notice.x() < 0) {
        QCOMPARE(changed.count(), 0);
    } else {
        QCOMPARE(changed.count(), 1);
        // A single notice spans from the first to the last row whose plot changed, e.g. rows 0 to
        // 2 when the last row goes to the top.
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), notice.x());
        QCOMPARE(changed.first().at(1).value<QModelIndex>().row(), notice.y());
        // An empty role list tells views that every role of those rows may have changed.
        QVERIFY(changed.first().at(2).value<QVector<int>>().isEmpty());
    }
}

void tst_ChartPlotModel::toggleVisibleTwice()
{
    const QModelIndex raster = m_model->index(1);
    QSignalSpy visible(m_map, &Plot::visibleChanged);
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);

    m_model->toggleVisible(raster);
    QCOMPARE(m_map->isVisible(), false);
    m_model->toggleVisible(raster);
    QCOMPARE(m_map->isVisible(), true);
    // An invalid index must neither toggle any plot nor send a notice, so the counts below stay at
    // 2.
    m_model->toggleVisible(QModelIndex());

    QCOMPARE(visible.count(), 2);
    QCOMPARE(visible.at(0).at(0), QVariant(false));
    QCOMPARE(visible.at(1).at(0), QVariant(true));
    QCOMPARE(changed.count(), 2);
    for (const QList<QVariant>& notice : changed) {
        QCOMPARE(notice.at(0).value<QModelIndex>(), raster);
        QCOMPARE(notice.at(1).value<QModelIndex>(), raster);
        // Each toggle sends one notice for the raster's own row, listing only BackgroundRole.
        QCOMPARE(notice.at(2).value<QVector<int>>(), QVector<int>{Qt::BackgroundRole});
    }
}

void tst_ChartPlotModel::setColorNotifiesEvenWithoutChange()
{
    addLine();
    const QModelIndex line = m_model->index(0);
    QSignalSpy colour(m_line, &Plot::colorChanged);
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);

    // The plot sends no colorChanged for a colour it already has, yet the model still sends a
    // LayerColorRole notice.
    m_model->setColor(line, QColor(0, 160, 0)); // its current colour
    QCOMPARE(colour.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>{ChartPlotModel::LayerColorRole});

    m_model->setColor(line, Qt::magenta);
    QCOMPARE(colour.count(), 1);
    QCOMPARE(colour.first().at(0).value<QColor>(), QColor(Qt::magenta));
    QCOMPARE(m_line->color(), QColor(Qt::magenta));
    QCOMPARE(changed.count(), 2);

    // An invalid index sends no notice: the count stays at 2.
    m_model->setColor(QModelIndex(), Qt::red);
    QCOMPARE(changed.count(), 2);
}

void tst_ChartPlotModel::alignedButtonWithoutIconIsAPushButton()
{
    QPushButton plain("Bottom");
    AlignedButton aligned;
    aligned.setText("Bottom");
    // Without an icon, AlignedButton must size and paint exactly like a QPushButton with the same
    // text.
    QCOMPARE(aligned.sizeHint(), plain.sizeHint());
    plain.resize(120, 30);
    aligned.resize(120, 30);
    QCOMPARE(aligned.grab().toImage(), plain.grab().toImage());
}

void tst_ChartPlotModel::alignedButtonPaintsIconAtLeftEdge()
{
    QPushButton plain("Top");
    AlignedButton aligned;
    aligned.setText("Top");
    const QColor red(255, 0, 0);
    aligned.setIcon(m_icons->awesome()->icon(0xF102, {{"color", red}, {"color-off", red}}));
    QVERIFY(aligned.icon().isNull()); // the base paints only the text
    QVERIFY(!aligned.alignedIcon().isNull());

    const QSize icon = aligned.iconSize();
    // The icon adds its width to the plain button's width, and the height is the larger of the
    // two.
    QCOMPARE(aligned.sizeHint(),
             QSize(plain.sizeHint().width() + icon.width(), qMax(plain.sizeHint().height(), icon.height())));

    plain.resize(120, 31);
    aligned.resize(120, 31);
    const QImage expected = plain.grab().toImage();
    const QImage shown = aligned.grab().toImage();
    // Only the glyph's square at (5, (31 - 16) / 2 = 7) differs, and it shows red there (a thin
    // glyph blends with the button's face at its edges).
    const QRect square(QPoint(5, (31 - icon.height()) / 2), icon);
    int redPixels = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // Outside the glyph's square every pixel must match the plain button. Inside, a pixel
            // counts as red where its red channel exceeds both other channels by more than 100.
            if (!square.contains(x, y))
                QCOMPARE(shown.pixel(x, y), expected.pixel(x, y));
            else if (qRed(shown.pixel(x, y)) - qMax(qGreen(shown.pixel(x, y)), qBlue(shown.pixel(x, y))) > 100)
                ++redPixels;
        }
    }
    // More than 5 such pixels show the glyph is drawn in its red and not only blended into the
    // face.
    QVERIFY(redPixels > 5);
}

QTEST_MAIN(tst_ChartPlotModel)
#include "tst_ChartPlotModel.moc"
