// The raster mapping against two floors timed in the same process on the same data:
//  - BM_RawFloor: plain int64 X, Y and double Z arrays to a uint32 image with min/max, the
//    physical limit of the task;
//  - BM_DesignFloor: the same into a grid of 40-byte cells plus an RGBA8888 QImage, what a
//    raster that keeps every cell's point must at least do.
// BM_MapRows runs Map2DInteger on a MetadataTable built as the host builds it (integer X and Y,
// a numeric colour column), rows in raster order; the *Shuffled variants use a random row order.
// Counters: progress emissions per run, and for 1e7 rows the peak resident memory added during
// the run next to what the design inherently holds.

#include "bench/BenchmarkRun.h"
#include "charts/MapPoint.h"
#include "charts/PlotMap.h"
#include "data/Map2DInteger.h"
#include "data/Matrix.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct Columns
{
    std::vector<qint64> x;
    std::vector<qint64> y;
    std::vector<double> z;
};

struct Dataset
{
    Columns plain;
    Matrix matrix;
};

// Rows on a square grid of side ceil(sqrt(n)) (317, 1000 and 3163 for 1e5, 1e6 and 1e7).
Dataset& dataset(qint64 n, bool shuffled, bool categorical)
{
    static std::map<std::tuple<qint64, bool, bool>, std::unique_ptr<Dataset>> cache;
    auto& slot = cache[{n, shuffled, categorical}];
    if (slot)
        return *slot;
    // One dataset at a time: the 1e7 ones are large.
    cache.clear();
    auto& fresh = cache[{n, shuffled, categorical}];
    fresh = std::make_unique<Dataset>();
    const qint64 side = static_cast<qint64>(std::ceil(std::sqrt(static_cast<double>(n))));
    std::vector<qint64> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937_64(42));
    Columns& c = fresh->plain;
    c.x.resize(order.size());
    c.y.resize(order.size());
    c.z.resize(order.size());
    std::vector<QVariant> vx(order.size()), vy(order.size()), vz(order.size());
    static const QString kinds[] = {"quartz", "feldspar", "mica", "calcite", "pyrite", "garnet", "olivine"};
    for (size_t i = 0; i < order.size(); ++i) {
        const qint64 cell = order[i];
        c.x[i] = cell % side;
        c.y[i] = cell / side;
        c.z[i] = std::sin(0.001 * static_cast<double>(cell)) * 100.0;
        vx[i] = QVariant(c.x[i]);
        vy[i] = QVariant(c.y[i]);
        vz[i] = categorical ? QVariant(kinds[cell % 7]) : QVariant(c.z[i]);
    }
    fresh->matrix = Matrix::create(static_cast<quint64>(n), 0);
    fresh->matrix.metadata().setColumn("X", std::move(vx));
    fresh->matrix.metadata().setColumn("Y", std::move(vy));
    fresh->matrix.metadata().setColumn("Z", std::move(vz));
    return *fresh;
}

inline quint32 shade(double z, double lo, double hi)
{
    const auto v = static_cast<quint32>((z - lo) / (hi - lo) * 255.0);
    return 0xff000000u | (v << 16) | (v << 8) | v;
}

struct Extent
{
    qint64 minX, minY, width, height;
    double lo, hi;
};

// The pass over the coordinates both floors need before they can size the raster.
Extent extentOf(const Columns& c)
{
    qint64 minX = c.x[0], maxX = c.x[0], minY = c.y[0], maxY = c.y[0];
    double lo = c.z[0], hi = c.z[0];
    for (size_t i = 0; i < c.x.size(); ++i) {
        minX = std::min(minX, c.x[i]);
        maxX = std::max(maxX, c.x[i]);
        minY = std::min(minY, c.y[i]);
        maxY = std::max(maxY, c.y[i]);
        lo = std::min(lo, c.z[i]);
        hi = std::max(hi, c.z[i]);
    }
    return Extent{minX, minY, maxX - minX + 1, maxY - minY + 1, lo, hi};
}

void rawFloor(benchmark::State& state, bool shuffled)
{
    const Columns& c = dataset(state.range(0), shuffled, false).plain;
    for (auto _ : state) {
        const Extent e = extentOf(c);
        const qint64 minX = e.minX, minY = e.minY, w = e.width, h = e.height;
        const double lo = e.lo, hi = e.hi;
        std::vector<quint32> image(static_cast<size_t>(w * h), 0u);
        for (size_t i = 0; i < c.x.size(); ++i)
            image[static_cast<size_t>((c.y[i] - minY) * w + (c.x[i] - minX))] = shade(c.z[i], lo, hi);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void designFloor(benchmark::State& state, bool shuffled)
{
    const Columns& c = dataset(state.range(0), shuffled, false).plain;
    for (auto _ : state) {
        const Extent e = extentOf(c);
        const qint64 minX = e.minX, minY = e.minY, w = e.width, h = e.height;
        const double lo = e.lo, hi = e.hi;
        std::vector<MapPoint> cells(static_cast<size_t>(w * h));
        QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGBA8888);
        image.fill(Qt::transparent);
        uchar* bits = image.bits();
        const qint64 stride = image.bytesPerLine();
        for (size_t i = 0; i < c.x.size(); ++i) {
            const qint64 col = c.x[i] - minX;
            const qint64 row = c.y[i] - minY;
            const quint32 rgb = shade(c.z[i], lo, hi);
            MapPoint& cell = cells[static_cast<size_t>(row * w + col)]; // row-major, like the image
            cell.x = static_cast<double>(c.x[i]);
            cell.y = static_cast<double>(c.y[i]);
            cell.z = c.z[i];
            cell.colour = QColor::fromRgba(rgb);
            uchar* p = bits + row * stride + col * 4;
            p[0] = static_cast<uchar>(rgb >> 16);
            p[1] = static_cast<uchar>(rgb >> 8);
            p[2] = static_cast<uchar>(rgb);
            p[3] = 0xff;
        }
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

qint64 statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void mapRows(benchmark::State& state, bool shuffled, bool categorical)
{
    const qint64 n = state.range(0);
    Dataset& data = dataset(n, shuffled, categorical);
    Charts::PlotMap plot(QStringLiteral("map"));
    Map2DInteger map;
    map.setPlot(&plot);
    map.setMatrix(data.matrix);
    map.setXColumn("X");
    map.setYColumn("Y");
    map.setZColumn("Z");
    int emissions = 0;
    QObject::connect(&map, &AlgorithmOperation::progressChanged, [&emissions](double) { ++emissions; });

    double peakExtraMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plot.clearData(); // the previous result is not part of this run's memory
        emissions = 0;
        const bool measured = resetPeak();
        const qint64 before = statusKiB("VmRSS:");
        state.ResumeTiming();
        map.start();
        state.PauseTiming();
        if (measured)
            peakExtraMiB = std::max(peakExtraMiB, (statusKiB("VmHWM:") - before) / 1024.0);
        state.ResumeTiming();
    }
    const qint64 side = static_cast<qint64>(std::ceil(std::sqrt(static_cast<double>(n))));
    const double cells = static_cast<double>(side) * static_cast<double>((n + side - 1) / side);
    // What the raster inherently holds: each cell's value, state byte and RGBA pixel; with
    // categories, the colour model's per-row category index as well.
    const double inherentMiB = (cells * (sizeof(double) + 1 + 4) + (categorical ? static_cast<double>(n) * 4 : 0.0))
                               / (1024.0 * 1024.0);
    state.counters["progress_emissions"] = emissions;
    state.counters["peak_extra_MiB"] = peakExtraMiB;
    state.counters["inherent_MiB"] = inherentMiB;
    state.counters["memory_ratio"] = peakExtraMiB / inherentMiB;
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RawFloor(benchmark::State& s)
{
    rawFloor(s, false);
}
void BM_DesignFloor(benchmark::State& s)
{
    designFloor(s, false);
}
void BM_MapRows(benchmark::State& s)
{
    mapRows(s, false, false);
}
void BM_RawFloorShuffled(benchmark::State& s)
{
    rawFloor(s, true);
}
void BM_DesignFloorShuffled(benchmark::State& s)
{
    designFloor(s, true);
}
void BM_MapRowsShuffled(benchmark::State& s)
{
    mapRows(s, true, false);
}
void BM_MapRowsCategorical(benchmark::State& s)
{
    mapRows(s, false, true);
}

} // namespace

// Grouped by data set so each is built once.
BENCHMARK(BM_RawFloor)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesignFloor)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRows)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFloor)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesignFloor)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRows)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFloorShuffled)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesignFloorShuffled)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRowsShuffled)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRowsCategorical)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFloor)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DesignFloor)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapRows)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawFloorShuffled)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DesignFloorShuffled)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapRowsShuffled)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
