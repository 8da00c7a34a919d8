// Painting costs of the x-y chart: a repaint over a big raster whose pixmap is already made
// (against a bare drawPixmap of the same pixmap), and a long line at full view and while panning
// (against drawing every point).

#include "bench/BenchmarkRun.h"
#include "charts/Axis.h"
#include "charts/AxisGraphicsWidget.h"
#include "charts/AxisMapping.h"
#include "charts/ChartXY.h"
#include "charts/GraphicsViewport.h"
#include "charts/PlotLine.h"
#include "charts/PlotMap.h"

#include <QApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

using Charts::Axis;

namespace {

constexpr int ImageWidth = 1000;
constexpr int ImageHeight = 800;

// Grid sides of about `cells` cells, a little wider than high.
QSize gridFor(qint64 cells)
{
    const int height = int(std::sqrt(double(cells) * 0.8));
    return QSize(int(cells / height), height);
}

// Hue along x and brightness along y change slowly, so a pixel's colour tells its cell to
// within a few cells.
QColor cellColour(const QSize& grid, int column, int row)
{
    return QColor::fromHsv(column * 300 / grid.width(), 255, 55 + row * 200 / grid.height());
}

// A chart in a 1000 x 800 scene holding one computed raster, autoscaled and laid out.
struct RasterChart
{
    explicit RasterChart(qint64 cells)
        : grid(gridFor(cells))
    {
        scene.setSceneRect(0, 0, ImageWidth, ImageHeight);
        chart = new Charts::ChartXY(&scene);
        map = chart->addPlotMap(Axis::LEFT, Axis::BOTTOM);
        map->setRange(0, grid.width() - 1, 0, grid.height() - 1);
        map->setGridSize(grid.width(), grid.height());
        std::vector<qint64> columns(grid.width());
        std::vector<qint64> rows(grid.width());
        std::vector<MapPoint> points(grid.width());
        for (int row = 0; row < grid.height(); ++row) {
            for (int column = 0; column < grid.width(); ++column) {
                columns[column] = column;
                rows[column] = row;
                points[column] = MapPoint{double(column), double(row), double(column + row),
                                          cellColour(grid, column, row)};
            }
            map->setCells(columns.data(), rows.data(), points.data(), points.size());
        }
        chart->onResized();
        chart->layout()->activate();
        chart->autoscale();
        image = QImage(ImageWidth, ImageHeight, QImage::Format_ARGB32_Premultiplied);
    }

    void render()
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, ImageWidth, ImageHeight), QRectF(0, 0, ImageWidth, ImageHeight));
    }

    // Where the raster lands: the cells' extent mapped through the axes.
    QRect rasterTarget() const
    {
        const Charts::AxisMapping x(*map->xAxis());
        const Charts::AxisMapping y(*map->yAxis());
        const QPointF offset = chart->viewport()->pos();
        const QPointF a(x.toPixel(-0.5), y.toPixel(grid.height() - 0.5));
        const QPointF b(x.toPixel(grid.width() - 0.5), y.toPixel(-0.5));
        return QRectF(a + offset, b + offset).toRect();
    }

    QSize grid;
    QGraphicsScene scene;
    Charts::ChartXY* chart; // owned by the scene
    Charts::PlotMap* map;
    QImage image;
};

// Both raster benchmarks of a size share one chart: it takes seconds and half a gigabyte to fill.
// Emptied by main while the application still exists.
std::map<qint64, std::unique_ptr<RasterChart>> rasterCharts;

RasterChart& rasterChart(qint64 cells)
{
    std::unique_ptr<RasterChart>& chart = rasterCharts[cells];
    if (!chart) {
        chart = std::make_unique<RasterChart>(cells);
        chart->render(); // makes the pixmap
        chart->render(); // and the axes' ticks
    }
    return *chart;
}

void BM_ChartRepaint(benchmark::State& state)
{
    RasterChart& fixture = rasterChart(state.range(0));
    // The cell at the centre of the raster shows in the image.
    const QRect target = fixture.rasterTarget();
    const QColor expected = cellColour(fixture.grid, fixture.grid.width() / 2, fixture.grid.height() / 2);
    const QColor shown = fixture.image.pixelColor(target.center());
    if (std::abs(shown.hue() - expected.hue()) > 2 || std::abs(shown.value() - expected.value()) > 2) {
        state.SkipWithError("the raster is not where the axes put it");
        return;
    }
    for (auto _ : state) {
        fixture.render();
        benchmark::DoNotOptimize(fixture.image.bits());
    }
    state.counters["cells"] = double(fixture.grid.width()) * fixture.grid.height();
}

void BM_DrawImageFloor(benchmark::State& state)
{
    const RasterChart& chart = rasterChart(state.range(0));
    const QSize grid = chart.grid;
    QImage cells(grid, QImage::Format_RGBA8888);
    for (int row = 0; row < grid.height(); ++row) {
        for (int column = 0; column < grid.width(); ++column)
            cells.setPixelColor(column, row, cellColour(grid, column, row));
    }
    const QPixmap pixmap = QPixmap::fromImage(cells);
    // The same pixels into the same rectangle as the chart's raster.
    const QRect target = chart.rasterTarget();
    QImage image(ImageWidth, ImageHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        benchmark::DoNotOptimize(image.bits());
    }
}

// A bottom and a left axis around a 1000 x 800 viewport.
struct LineView
{
    explicit LineView(int count)
    {
        x.setGeometry(QRectF(0, ImageHeight, ImageWidth, 30));
        y.setGeometry(QRectF(-60, 0, 60, ImageHeight));
        QRandomGenerator random(11);
        QVector<QPointF> points;
        points.reserve(count);
        double level = 0.0;
        for (int i = 0; i < count; ++i) {
            level += random.generateDouble() - 0.5;
            points.append(QPointF(i, level));
        }
        line.setData(points);
        line.setXAxis(&x);
        line.setYAxis(&y);
        x.setRange(0, count - 1);
        y.setRange(line.minY(), line.maxY());
        image = QImage(ImageWidth, ImageHeight, QImage::Format_ARGB32_Premultiplied);
    }

    void paint()
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        // As the painting surface draws.
        painter.setRenderHint(QPainter::Antialiasing);
        line.paint(&painter, nullptr, nullptr);
    }

    Axis x{Axis::BOTTOM};
    Axis y{Axis::LEFT};
    Charts::PlotLine line;
    QImage image;
};

void BM_LineFullView(benchmark::State& state)
{
    const int count = int(state.range(0));
    LineView view(count);
    // Alternating between two full views of slightly different scale rebuilds at every paint.
    bool wide = false;
    for (auto _ : state) {
        const double margin = wide ? count * 0.005 : 0.0;
        view.x.setRange(-margin, count - 1 + margin);
        view.paint();
        wide = !wide;
        benchmark::DoNotOptimize(view.image.bits());
    }
    if (view.line.segments().size() > 4 * 3 * ImageWidth)
        state.SkipWithError("the reduction is larger than three view widths of columns");
}

void BM_LinePan(benchmark::State& state)
{
    const int count = int(state.range(0));
    LineView view(count);
    // A tenth of the series in view, panned back and forth by a tenth of the view.
    const double width = count / 10.0;
    const double start = count / 2.0;
    view.x.setRange(start, start + width);
    view.paint();
    const double prepared = view.line.preparedLow();
    bool right = false;
    for (auto _ : state) {
        const double shift = right ? width / 10 : 0.0;
        view.x.setRange(start + shift, start + shift + width);
        view.paint();
        right = !right;
        benchmark::DoNotOptimize(view.image.bits());
    }
    if (view.line.preparedLow() != prepared)
        state.SkipWithError("panning inside the prepared stretch rebuilt the reduction");
}

void BM_PolylineAll(benchmark::State& state)
{
    const int count = int(state.range(0));
    LineView view(count);
    const Charts::AxisMapping x(view.x);
    const Charts::AxisMapping y(view.y);
    std::vector<QPointF> pixels;
    pixels.reserve(view.line.points().size());
    for (const QPointF& p : view.line.points())
        pixels.emplace_back(x.toPixel(p.x()), y.toPixel(p.y()));
    for (auto _ : state) {
        view.image.fill(Qt::white);
        QPainter painter(&view.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(view.line.pen());
        painter.drawPolyline(pixels.data(), int(pixels.size()));
        benchmark::DoNotOptimize(view.image.bits());
    }
}

} // namespace

BENCHMARK(BM_ChartRepaint)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawImageFloor)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineFullView)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinePan)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylineAll)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int result = runBenchmarks(argc, argv);
    rasterCharts.clear();
    return result;
}
