// Picking a cell of a 25,000,001-row map and showing its spectrum: the cell-to-row index (built
// once per map, BM_BuildCellRowIndex), then per pick the look-up, the row's spectrum from the
// numbers file and the line plot's data update (BM_PickSpectrum), and the same followed by a
// repaint of a 600 x 300 spectrum chart (BM_PickSpectrumAndPaint). The target for a pick is one
// frame, 16 ms. The map is 5000 x 5001 cells with one row alone on the last line; the numbers
// file (200 spectral columns, 20 GB) is sparse except for the rows picked.

#include "bench/BenchmarkRun.h"
#include "charts/ChartXY.h"
#include "charts/PlotLine.h"
#include "data/MetadataTable.h"
#include "data/MetadataTableColumn.h"
#include "host/analysis/CellRowIndex.h"
#include "host/analysis/RowProfiles.h"

#include <QApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using Charts::Axis;

namespace {

constexpr qint64 Rows = 25000001;
constexpr qint64 Side = 5000;
constexpr quint64 Spectral = 200;
constexpr int Picks = 1024;

struct Fixture
{
    Fixture()
        : matrix(Matrix::create(Rows, Spectral))
    {
        MetadataTableColumn xs, ys;
        xs.reserve(Rows);
        ys.reserve(Rows);
        for (qint64 i = 0; i < Rows; ++i) {
            xs.appendInteger(i % Side);
            ys.appendInteger(i / Side);
        }
        matrix.metadata().setColumn(QStringLiteral("x"), std::move(xs));
        matrix.metadata().setColumn(QStringLiteral("y"), std::move(ys));
        std::vector<float> values(Spectral);
        for (quint64 k = 0; k < Spectral; ++k)
            values[k] = float(400 + k * 7.25);
        matrix.data()->writeValues(0, values.data(), Spectral);
        std::mt19937_64 random(7);
        for (int p = 0; p < Picks; ++p) {
            const qint64 row = qint64(random() % quint64(Rows));
            picks.push_back(QPoint(int(row % Side), int(row / Side)));
            for (quint64 k = 0; k < Spectral; ++k)
                values[k] = float(std::sin(double(k + quint64(row)) * 0.05) + 2);
            matrix.data()->writeValues((quint64(row) + 1) * Spectral, values.data(), Spectral);
        }
        index = CellRowIndex::build(matrix, QStringLiteral("x"), QStringLiteral("y"));
        spectra = std::make_unique<RowProfiles>(matrix);

        scene.setSceneRect(0, 0, 600, 300);
        chart = new Charts::ChartXY(&scene);
        line = chart->addPlotLine(Axis::LEFT, Axis::BOTTOM);
        chart->onResized();
        chart->layout()->activate();
        image = QImage(600, 300, QImage::Format_ARGB32_Premultiplied);
    }

    // One pick: the cell's row, its spectrum, the line's data. False when the row is not the
    // one placed there.
    bool pick(int p)
    {
        const QPoint cell = picks[size_t(p % Picks)];
        const qint64 row = index.rowAt(cell.x(), cell.y());
        if (row != qint64(cell.y()) * Side + cell.x())
            return false;
        line->setData(spectra->spectrum(row));
        return true;
    }

    void paint()
    {
        chart->autoscale();
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter);
    }

    Matrix matrix;
    std::vector<QPoint> picks;
    CellRowIndex index;
    std::unique_ptr<RowProfiles> spectra;
    QGraphicsScene scene;
    Charts::ChartXY* chart; // owned by the scene
    Charts::PlotLine* line;
    QImage image;
};

std::unique_ptr<Fixture> fixture;

Fixture& theFixture()
{
    if (!fixture)
        fixture = std::make_unique<Fixture>();
    return *fixture;
}

void BM_BuildCellRowIndex(benchmark::State& state)
{
    Fixture& f = theFixture();
    for (auto _ : state) {
        const CellRowIndex index = CellRowIndex::build(f.matrix, QStringLiteral("x"), QStringLiteral("y"));
        if (index.width() != Side || index.height() != Rows / Side + 1)
            state.SkipWithError("the index has the wrong shape");
        benchmark::DoNotOptimize(index.rowAt(0, 0));
    }
    state.counters["rows"] = double(Rows);
}
BENCHMARK(BM_BuildCellRowIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PickSpectrum(benchmark::State& state)
{
    Fixture& f = theFixture();
    int p = 0;
    for (auto _ : state) {
        if (!f.pick(p++)) {
            state.SkipWithError("the look-up found another row");
            break;
        }
    }
    if (f.line->maxX() < 1800)
        state.SkipWithError("the line holds no spectrum");
}
BENCHMARK(BM_PickSpectrum)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PickSpectrumAndPaint(benchmark::State& state)
{
    Fixture& f = theFixture();
    int p = 0;
    for (auto _ : state) {
        if (!f.pick(p++)) {
            state.SkipWithError("the look-up found another row");
            break;
        }
        f.paint();
    }
}
BENCHMARK(BM_PickSpectrumAndPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int result = runBenchmarks(argc, argv);
    fixture.reset();
    return result;
}
