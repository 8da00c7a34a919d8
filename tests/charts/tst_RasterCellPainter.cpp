/*
 * Checks two static helpers of RasterCellPainter against tables of cases: runs, which splits an
 * image area into horizontal runs of equal, defined colours, and svgUpscaleFactor, which picks a
 * whole number of pixels per cell. The cells helper builds the images, leaving any 0 entry
 * transparent so that it counts as undefined.
 */
#include "charts/RasterCellPainter.h"

#include <QImage>
#include <QtTest>

#include <cmath>

using Charts::RasterCellPainter;
using Run = RasterCellPainter::Run;

// QFETCH on a std::vector<Run> column needs the type registered with Qt's meta-type system.
Q_DECLARE_METATYPE(std::vector<Run>)

namespace {

const QRgb Red = qRgba(255, 0, 0, 255);
const QRgb Blue = qRgba(0, 0, 255, 255);
// Half alpha survives unchanged because RGBA8888 stores colours unpremultiplied, so runs can be
// compared against it exactly.
const QRgb HalfGreen = qRgba(0, 255, 0, 128);

// An RGBA8888 image from rows of colours, as the raster plot keeps its cells.
QImage cells(const QVector<QVector<QRgb>>& rows)
{
    QImage image(rows.first().size(), rows.size(), QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows[row].size(); ++column)
            if (rows[row][column] != 0)
                image.setPixelColor(column, row, QColor::fromRgba(rows[row][column]));
    return image;
}

// The four-iterator std::equal also fails when the lengths differ, so extra or missing runs are
// caught.
bool sameRuns(const std::vector<Run>& a, const std::vector<Run>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Run& x, const Run& y) {
        return x.row == y.row && x.column == y.column && x.length == y.length && x.colour == y.colour;
    });
}

} // namespace

class tst_RasterCellPainter : public QObject
{
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
    void svgUpscaleFactor_data();
    void svgUpscaleFactor();
};

void tst_RasterCellPainter::runs_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<std::vector<Run>>("expected");
    const QImage mixed = cells({{Red, Red, 0, Red, Blue}, {HalfGreen, HalfGreen, HalfGreen, 0, 0}});
    // Run fields are row, column, length and colour: row 0 gives red over columns 0..1, a gap at
    // 2, then red at 3 and blue at 4 as separate runs because their colours differ.
    QTest::newRow("equal neighbours merge, undefined cells are gaps")
        << mixed << mixed.rect()
        << std::vector<Run>{{0, 0, 2, Red}, {0, 3, 1, Red}, {0, 4, 1, Blue}, {1, 0, 3, HalfGreen}};
    // Columns stay image columns, not offsets into the area: the area starts at column 1, so the
    // red pair is cut to a run of 1 there.
    QTest::newRow("a run stops at the area's edge")
        << mixed << QRect(1, 0, 3, 2) << std::vector<Run>{{0, 1, 1, Red}, {0, 3, 1, Red}, {1, 1, 2, HalfGreen}};
    QTest::newRow("nothing defined") << cells({{0, 0}, {0, 0}}) << QRect(0, 0, 2, 2) << std::vector<Run>{};
}

void tst_RasterCellPainter::runs()
{
    QFETCH(QImage, image);
    QFETCH(QRect, area);
    QFETCH(std::vector<Run>, expected);
    const std::vector<Run> found = RasterCellPainter::runs(image, area);
    QVERIFY(sameRuns(found, expected));
}

void tst_RasterCellPainter::svgUpscaleFactor_data()
{
    QTest::addColumn<QSize>("cells");
    QTest::addColumn<double>("cellPixels");
    QTest::addColumn<int>("factor");
    QTest::newRow("cells below a pixel: one pixel each") << QSize(1000, 1000) << 0.45 << 1;
    QTest::newRow("cells of exactly a pixel") << QSize(500, 500) << 1.0 << 1;
    // Cell pixels are rounded up, so 1.2 gives 2 and 12.3 gives 13.
    QTest::newRow("a little over a pixel rounds up") << QSize(300, 300) << 1.2 << 2;
    QTest::newRow("large cells") << QSize(40, 30) << 12.3 << 13;
    // A 1000 by 1000 grid allows factor 2, four million pixels, but not the rounded-up 3, nine
    // million.
    QTest::newRow("the pixel budget wins") << QSize(1000, 1000) << 3.0 << 2;
    // Even when one pixel per cell exceeds the budget, the factor stays 1.
    QTest::newRow("beyond the budget, never below 1") << QSize(3000, 3000) << 1.5 << 1;
    QTest::newRow("no finite size") << QSize(10, 10) << std::nan("") << 1;
}

void tst_RasterCellPainter::svgUpscaleFactor()
{
    QFETCH(QSize, cells);
    QFETCH(double, cellPixels);
    QFETCH(int, factor);
    QCOMPARE(RasterCellPainter::svgUpscaleFactor(cells, cellPixels), factor);
}

QTEST_MAIN(tst_RasterCellPainter)
#include "tst_RasterCellPainter.moc"
