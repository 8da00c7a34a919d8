// Colouring by a band of the spectra: BandColumn over 1e6 rows x 200 spectral columns (the
// numbers file written once, 800 MB, and read from the page cache as after loading), to the
// metadata column the map is coloured by. BM_BandColumn/COLUMNS: a band holding that many of
// the 200 columns; the target is at most 0.3 s for the whole column on two cores.

#include "bench/BenchmarkRun.h"
#include "data/CommonException.h"
#include "data/MetadataTable.h"
#include "host/analysis/BandColumn.h"

#include <QCoreApplication>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr quint64 Rows = 1000000;
constexpr quint64 Spectral = 200;

// Wavenumbers 400 to 1843.25 in steps of 7.25; each spectrum a peak at 1000 whose height
// depends on the row, on a small background.
float wavenumber(quint64 k)
{
    return float(400 + double(k) * 7.25);
}

std::unique_ptr<Matrix> dataset;

const Matrix& spectra()
{
    if (!dataset) {
        dataset = std::make_unique<Matrix>(Matrix::create(Rows, Spectral));
        std::vector<float> header(Spectral);
        for (quint64 k = 0; k < Spectral; ++k)
            header[k] = wavenumber(k);
        std::vector<float> shape(Spectral);
        for (quint64 k = 0; k < Spectral; ++k) {
            const double d = (wavenumber(k) - 1000.0) / 30.0;
            shape[k] = float(std::exp(-0.5 * d * d));
        }
        bool written = dataset->data()->writeValues(0, header.data(), Spectral);
        const quint64 block = 4096;
        std::vector<float> values(block * Spectral);
        for (quint64 first = 0; first < Rows && written; first += block) {
            const quint64 count = std::min(block, Rows - first);
            for (quint64 r = 0; r < count; ++r) {
                const float height = float((first + r) % 1000) / 100.0f;
                for (quint64 k = 0; k < Spectral; ++k)
                    values[r * Spectral + k] = height * shape[k] + 0.01f * float(k % 7);
            }
            written = dataset->data()->writeValues((first + 1) * Spectral, values.data(), count * Spectral);
        }
        if (!written)
            qFatal("bench_BandColumn: the numbers file could not be written");
        // The 800 MB just written would otherwise go to disk during the first timings, whose
        // page faults then wait for the writeback.
        ::sync();
    }
    return *dataset;
}

void BM_BandColumn(benchmark::State& state)
{
    const Matrix& matrix = spectra();
    const int wanted = int(state.range(0));
    // The band's columns centred on the peak at 1000 (column 83).
    const quint64 low = quint64(std::max(0, 83 - wanted / 2));
    const Band band(wavenumber(low), wavenumber(std::min<quint64>(Spectral - 1, low + quint64(wanted) - 1)),
                    Band::Integral);
    // Checked once before timing: the right columns, and a peak of the row's height.
    const BandColumn::Selection selection = BandColumn::select(matrix, band);
    if (int(selection.columns.size()) != wanted) {
        state.SkipWithError("the band does not hold the columns wanted");
        return;
    }
    for (auto _ : state) {
        const BandColumn::Result result = BandColumn::compute(matrix, band);
        BandColumn::addColumn(matrix, result);
        benchmark::DoNotOptimize(result.values.data());
    }
    // Row 500's value straight from its mapped spectrum: the chunks read the right rows.
    const BandColumn::Result result = BandColumn::compute(matrix, band);
    float* row = matrix.mapRow(0, 500);
    std::vector<double> y;
    for (int column : selection.columns)
        y.push_back(row[column]);
    matrix.unmap(row);
    const double expected = BandColumn::evaluate(Band::Integral, selection.wavenumbers.data(), y.data(), int(y.size()));
    if (std::abs(result.values[500] - expected) > 1e-12 * std::abs(expected) || result.rowsWithGaps != 0)
        state.SkipWithError("the band's values are wrong");
    state.counters["rows"] = double(Rows);
    state.counters["rows/s"] = benchmark::Counter(double(Rows) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BandColumn)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int result = runBenchmarks(argc, argv);
    dataset.reset();
    return result;
}
