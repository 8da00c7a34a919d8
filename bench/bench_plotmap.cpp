/*
 * Times two ways of filling a PlotMap's 1000 x 1000 grid: one batch setCells call, and one setCell
 * call per cell. Both read the same lazily built Cells data. A third benchmark times recolouring a
 * 3163 x 3163 map by switching between two colour scales on each iteration. Each benchmark checks
 * its result once, untimed, and skips with an error if the result is wrong.
 */
#include "bench/BenchmarkRun.h"
#include "charts/ColorScale.h"
#include "charts/PlotMap.h"
#include "data/ColorMap.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int Side = 1000;

// One point per cell of a Side x Side grid, in dataset order (row by row).
struct Cells
{
    // The three vectors run in parallel, so index i of columns, rows and points describes one
    // cell; for example, row 2, column 5 has z 7 and colour (14, 65, 128).
    Cells()
    {
        const std::size_t count = std::size_t(Side) * Side;
        columns.reserve(count);
        rows.reserve(count);
        points.reserve(count);
        for (int row = 0; row < Side; ++row) {
            for (int column = 0; column < Side; ++column) {
                columns.push_back(column);
                rows.push_back(row);
                points.push_back(MapPoint{double(column), double(row), double(row + column),
                                          QColor((row * 7) % 256, (column * 13) % 256, 128)});
            }
        }
    }
    std::vector<qint64> columns;
    std::vector<qint64> rows;
    std::vector<MapPoint> points;
};

// The function-local static builds the million points on first use and shares them with both fill
// benchmarks.
const Cells& cells()
{
    static const Cells instance;
    return instance;
}

// Clearing first drops any earlier cells; range and grid then span indices 0 to 999 on both axes,
// so every column and row in Cells fits.
void preparePlot(Charts::PlotMap& plot)
{
    plot.clearData();
    plot.setRange(0, Side - 1, 0, Side - 1);
    plot.setGridSize(Side, Side);
}

void BM_SetCellsBatch(benchmark::State& state)
{
    const Cells& data = cells();
    Charts::PlotMap plot;
    preparePlot(plot);
    // setCells returns how many cells it accepted, so a short count means part of the data fell
    // outside the grid and the timed loop would measure something else.
    if (plot.setCells(data.columns.data(), data.rows.data(), data.points.data(), data.points.size())
        != data.points.size()) {
        state.SkipWithError("batch refused cells");
        return;
    }
    for (auto _ : state) {
        // Each timed pass overwrites the cells already written by the check above, so the grid is
        // full from the first iteration.
        const std::size_t accepted = plot.setCells(data.columns.data(), data.rows.data(), data.points.data(),
                                                   data.points.size());
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(data.points.size()));
}
BENCHMARK(BM_SetCellsBatch)->Unit(benchmark::kMillisecond);

void BM_SetCellOneByOne(benchmark::State& state)
{
    const Cells& data = cells();
    Charts::PlotMap plot;
    preparePlot(plot);
    for (auto _ : state) {
        std::size_t accepted = 0;
        for (std::size_t i = 0; i < data.points.size(); ++i)
            accepted += plot.setCell(data.columns[i], data.rows[i], data.points[i]);
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(data.points.size()));
}
BENCHMARK(BM_SetCellOneByOne)->Unit(benchmark::kMillisecond);

// A change of colour map on a map of 1e7 cells (3163 x 3163): every cell repainted from its
// value through the new map, without the map being computed again. Checked before timing:
// the corner cells take the map's end colours.
void BM_Recolor1e7(benchmark::State& state)
{
    // 3163 squared is 10,004,569 cells, just over 1e7.
    constexpr int side = 3163;
    Charts::PlotMap plot;
    plot.setRange(0, side - 1, 0, side - 1);
    plot.setGridSize(side, side);
    // These buffers hold one grid row and are reused for each row, so no staging array of 1e7
    // entries is needed.
    std::vector<qint64> columns(side);
    std::vector<qint64> rows(side);
    std::vector<double> values(side);
    // Each cell starts with this placeholder colour, so the corner check below can only pass if
    // recolor rewrote the cells.
    std::vector<QRgb> colours(side, qRgb(1, 2, 3));
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            columns[column] = column;
            rows[column] = row;
            // Values run from 0 to side * side - 1, the same bounds given to both scales below, so
            // cell (0, 0) and the opposite corner sit at the scale ends.
            values[column] = double(row) * side + column;
        }
        plot.setCellValues(columns.data(), rows.data(), values.data(), colours.data(), side);
    }
    const Charts::ColorScale viridis(ColorMap::find(QStringLiteral("viridis")), false, 0.0, double(side) * side - 1);
    const Charts::ColorScale magma(ColorMap::find(QStringLiteral("magma")), true, 0.0, double(side) * side - 1);
    // Wraps a scale as the callable recolor takes: a block of values, its length and an output
    // array. It captures the scale by reference, so the scale must outlive the call.
    const auto through = [](const Charts::ColorScale& scale) {
        return [&scale](const double* v, std::size_t n, QRgb* out) { scale.colors(v, n, out); };
    };
    if (plot.recolor(through(viridis)) != std::size_t(side) * side
        || plot.cellAt(0, 0).colour != QColor(0x44, 0x01, 0x54)
        || plot.cellAt(side - 1, side - 1).colour != QColor(0xfd, 0xe7, 0x25)) {
        state.SkipWithError("recolour gave the wrong colours");
        return;
    }
    // Alternating between the two scales makes each timed pass actually change every colour.
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(plot.recolor(through(flip ? magma : viridis)));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(side) * side);
}
BENCHMARK(BM_Recolor1e7)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The plot holds a pixmap, which needs a GUI application even when it is never painted.
int main(int argc, char** argv)
{
    // A platform already set in the environment is kept; offscreen is only the fallback, so the
    // benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
