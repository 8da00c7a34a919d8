// The mapping node's decision before it computes (MappingCheck::of), at the row limit: 25,000,000
// rows computed at once and 25,000,001 rows asked about, plus a raster far larger than its rows.
// The decision reads the first 1000 rows and the columns' statistics, so its time does not grow
// with the rows; the target is at most 1 ms at 25M rows. Columns are built as the host's reader
// builds them (compact 64-bit integers).

#include "bench/BenchmarkRun.h"
#include "data/MappingCheck.h"
#include "data/Matrix.h"
#include "data/MetadataTable.h"
#include "data/MetadataTableColumn.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>
#include <memory>

namespace {

// n rows on a grid 5000 cells wide, or (far) the same rows with one row 10^6 cells away.
const Matrix& dataset(qint64 n, bool far)
{
    static std::map<std::pair<qint64, bool>, Matrix> cache;
    auto it = cache.find({n, far});
    if (it != cache.end())
        return it->second;
    cache.clear(); // one large dataset at a time
    Matrix matrix = Matrix::create(static_cast<quint64>(n), 0);
    MetadataTableColumn x;
    MetadataTableColumn y;
    x.reserve(n);
    y.reserve(n);
    for (qint64 i = 0; i < n; ++i) {
        x.appendInteger(far && i == n - 1 ? 1000000 : i % 5000);
        y.appendInteger(far && i == n - 1 ? 1000000 : i / 5000);
    }
    matrix.metadata().setColumn(QStringLiteral("x"), std::move(x));
    matrix.metadata().setColumn(QStringLiteral("y"), std::move(y));
    return cache.emplace(std::make_pair(n, far), matrix).first->second;
}

void BM_Decision(benchmark::State& state)
{
    const qint64 rows = state.range(0);
    const bool far = state.range(1) != 0;
    const Matrix& matrix = dataset(rows, far);
    const MappingCheck::Rule expected = far ? MappingCheck::RasterTooLarge
                                            : (rows > 25000000 ? MappingCheck::TooManyRows : MappingCheck::Accepted);
    // Checked before timing: a fast wrong answer is no result.
    if (MappingCheck::of(matrix, QStringLiteral("x"), QStringLiteral("y")).rule() != expected) {
        state.SkipWithError("wrong decision");
        return;
    }
    for (auto _ : state) {
        const MappingCheck check = MappingCheck::of(matrix, QStringLiteral("x"), QStringLiteral("y"));
        benchmark::DoNotOptimize(check.rule());
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Decision)
    ->ArgNames({"rows", "far"})
    ->Args({1000000, 0})
    ->Args({25000000, 0})
    ->Args({25000001, 0})
    ->Args({1000000, 1})
    ->Args({25000000, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
