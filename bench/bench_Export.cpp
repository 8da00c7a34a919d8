/*
 * Times exporting a chart of a 1000 x 1000 raster to PNG, SVG and PDF, each with continuous and
 * banded colours, plus a 300 dpi PNG and the writing of a map's cells as CSV. Each export
 * benchmark builds a fresh ExportFixture and exports once outside the timing, skipping on failure
 * and, for PNG, when a sample cell is not where the axes put it. It then times repeated exports
 * over the same file in the fixture's temporary folder. The CSV benchmark writes a dataset, reads
 * it with DatasetReader, checks one write into a memory buffer, then times writes into that
 * buffer.
 */
#include "chartui/PaintingSurface.h"
#include "chartui/PaintingSurfaceContainer.h"

#include "bench/BenchmarkRun.h"
#include "charts/AxisGraphicsWidget.h"
#include "charts/AxisMapping.h"
#include "charts/ChartXY.h"
#include "charts/GraphicsViewport.h"
#include "charts/PlotMap.h"
#include "charts/QColorDoubleLinearInterpolator.h"
#include "host/analysis/MapDataExport.h"
#include "host/reading/DatasetReader.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// Cells per raster side, so every map here holds 1,000,000 cells.
constexpr int Side = 1000;

// Passed as the benchmark argument; runExport turns state.range(0) back into a Colouring.
enum Colouring { CONTINUOUS = 0, CATEGORIES = 1 };

// A chart of a Side x Side raster in a container of a common window size. Continuous colours
// (a blue-green-red scale over a smooth value) change from every cell to the next; categories
// (eight colours in bands) make long runs of one colour.
struct ExportFixture
{
    explicit ExportFixture(Colouring colouring)
    {
        container.resize(1200, 800);
        Charts::ChartXY* chart = container.chart();
        map = chart->addPlotMap(Charts::Axis::LEFT, Charts::Axis::BOTTOM);
        map->setRange(0, Side - 1, 0, Side - 1);
        map->setGridSize(Side, Side);
        const QColorDoubleLinearInterpolator scale(Qt::blue, Qt::green, Qt::red);
        std::vector<qint64> columns;
        std::vector<qint64> rows;
        std::vector<MapPoint> points;
        // The whole raster goes to the map in one setCells call, so every cell is gathered first.
        columns.reserve(std::size_t(Side) * Side);
        rows.reserve(columns.capacity());
        points.reserve(columns.capacity());
        for (int row = 0; row < Side; ++row) {
            for (int column = 0; column < Side; ++column) {
                // Runs from 0 at cell (0,0) to 1 at (999,999); cell (500,499) gives 999/1998 =
                // 0.5.
                const double z = double(row + column) / (2 * (Side - 1));
                // Banded colours take whole eighths of z, so z = 0.3 gives int(2.4) = 2 and the
                // scale is read at 2/7.
                const QColor colour = colouring == CONTINUOUS ? scale.interpolate(z)
                                                              : scale.interpolate(int(z * 8) / 7.0);
                columns.push_back(column);
                rows.push_back(row);
                points.push_back(MapPoint{double(column), double(row), z, colour});
            }
        }
        map->setCells(columns.data(), rows.data(), points.data(), points.size());
        chart->autoscale();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Whether a cell near the raster's centre (off the grid's lines) shows at its place in a
    // PNG export, within the colour difference of its neighbours.
    bool cellShown(const QString& png) const
    {
        const int cell = Side / 2 + 20;
        Charts::ChartXY* chart = container.chart();
        const Charts::AxisMapping x(*chart->existingAxis(Charts::Axis::BOTTOM)->axis());
        const Charts::AxisMapping y(*chart->existingAxis(Charts::Axis::LEFT)->axis());
        // The cell's centre goes through the axes into viewport pixels, then into scene
        // coordinates, and the PNG is read at that point.
        const QPoint at = chart->viewport()->mapToScene(QPointF(x.toPixel(cell), y.toPixel(cell))).toPoint();
        const QColor shown = QImage(png).pixelColor(at);
        const QColor expected = map->cellAt(cell, cell).colour;
        // Three steps per channel allow for the small colour change between neighbouring cells.
        return std::abs(shown.red() - expected.red()) <= 3 && std::abs(shown.green() - expected.green()) <= 3
               && std::abs(shown.blue() - expected.blue()) <= 3;
    }

    QTemporaryDir dir;
    PaintingSurfaceContainer container;
    Charts::PlotMap* map;
};

void runExport(benchmark::State& state, const char* name)
{
    ExportFixture fixture(Colouring(state.range(0)));
    const QString fileName = fixture.path(name);
    QString message;
    // The first export reports its message on failure; the timed exports ignore the result beyond
    // keeping it.
    if (!fixture.container.exportTo(fileName, &message)) {
        state.SkipWithError(qPrintable(message));
        return;
    }
    // Only PNG files are read back; SVG and PDF exports are checked only for being written.
    if (fileName.endsWith(".png") && !fixture.cellShown(fileName)) {
        state.SkipWithError("the raster is not where the axes put it");
        return;
    }
    for (auto _ : state) {
        const bool written = fixture.container.exportTo(fileName);
        benchmark::DoNotOptimize(written);
    }
    // The size of the file the last timed export left behind.
    state.counters["MB"] = double(QFileInfo(fileName).size()) / (1 << 20);
}

void BM_ExportPng(benchmark::State& state)
{
    runExport(state, "chart.png");
}
BENCHMARK(BM_ExportPng)->Arg(CONTINUOUS)->Arg(CATEGORIES)->Unit(benchmark::kMillisecond);

void BM_ExportSvg(benchmark::State& state)
{
    runExport(state, "chart.svg");
}
BENCHMARK(BM_ExportSvg)->Arg(CONTINUOUS)->Arg(CATEGORIES)->Unit(benchmark::kMillisecond);

void BM_ExportPdf(benchmark::State& state)
{
    runExport(state, "chart.pdf");
}
BENCHMARK(BM_ExportPdf)->Arg(CONTINUOUS)->Arg(CATEGORIES)->Unit(benchmark::kMillisecond);

void BM_ExportPng300Dpi(benchmark::State& state)
{
    ExportFixture fixture(CONTINUOUS);
    // Continuous colours only, and no read-back before timing.
    fixture.container.setExportDotsPerInch(300);
    const QString fileName = fixture.path("chart.png");
    for (auto _ : state) {
        const bool written = fixture.container.exportTo(fileName);
        benchmark::DoNotOptimize(written);
    }
    state.counters["MB"] = double(QFileInfo(fileName).size()) / (1 << 20);
}
BENCHMARK(BM_ExportPng300Dpi)->Unit(benchmark::kMillisecond);

// The cells of a Side x Side map as CSV (x, y, value), from a dataset read as a user's file is.
// Checked before timing: one line per cell under the header, the last cell's value last.
void BM_MapDataCsv(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("cells.csv"));
    {
        QFile file(data);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the dataset");
            return;
        }
        // Rows are written y by y, so the last line is cell x = 999, y = 999 with z = 1998 / 7,
        // 285.4286 to four places.
        QByteArray csv("x,y,z\n");
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                csv += QByteArray::number(x) + ',' + QByteArray::number(y) + ','
                       + QByteArray::number(double(x + y) / 7.0, 'f', 4) + '\n';
        file.write(csv);
    }
    const Matrix dataset = DatasetReader::read(data);
    const MapDataExport::Columns columns{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), 0.5, 0.5};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // One line per cell makes a count of 1,000,000; the last line should end with x and y of 999
    // written as 499.5 and the z above.
    if (MapDataExport::write(dataset, columns, &buffer) != qint64(Side) * Side
        || !buffer.data().endsWith("499.5,499.5,285.4286\n")) {
        state.SkipWithError("the cells were not written as expected");
        return;
    }
    for (auto _ : state) {
        // Emptied and rewound so each iteration writes from the start, and the MB counter then
        // measures a single write.
        buffer.buffer().clear();
        buffer.seek(0);
        benchmark::DoNotOptimize(MapDataExport::write(dataset, columns, &buffer));
    }
    state.counters["MB"] = double(buffer.size()) / (1 << 20);
    state.SetItemsProcessed(state.iterations() * std::int64_t(Side) * Side);
}
BENCHMARK(BM_MapDataCsv)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the widgets paint without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
