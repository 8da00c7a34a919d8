// Reading delimited text files into datasets with DatasetReader.
//  - BM_ReadMetadata: rows of eight metadata columns (integers, doubles, categories, sample ids);
//  - BM_ReadSpectra: rows of three metadata columns and 200 spectral columns;
//  - BM_ReadTexts: rows of 20 text columns, mostly repeated values (categories, ids of samples
//    measured many times), one distinct id per row.
// The files are generated on first use into a temporary folder. BM_ReadFile reads the file named
// by the READER_FILE environment variable once (bench/reader_vs_pandas.sh times it against
// pandas). The generator is also a command:
//   bench_DatasetReader --generate metadata|spectra|texts <rows> <file>

#include "bench/BenchmarkRun.h"
#include "host/reading/DatasetReader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

// Writes `rows` rows of the given kind; the same rows for the same arguments.
bool generate(const std::string& kind, long rows, const char* fileName)
{
    FILE* out = std::fopen(fileName, "w");
    if (!out)
        return false;
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    static const char* const classes[] = {"matrix", "inclusion", "crack", "pore", "grain boundary"};
    if (kind == "metadata") {
        std::fputs("id,x,y,intensity,temperature,class,sample,flag\n", out);
        const long side = 1000;
        for (long i = 0; i < rows; ++i) {
            std::fprintf(out, "%ld,%ld,%ld,%.6f,%.2f,%s,S%07ld,%s\n", i, i % side, i / side, unit(random) * 1000,
                         20 + unit(random) * 5, classes[random() % 5], static_cast<long>(random() % 100000),
                         random() % 2 ? "true" : "false");
        }
    } else if (kind == "spectra") {
        std::fputs("x,y,class", out);
        for (int k = 0; k < 200; ++k)
            std::fprintf(out, ",%.2f", 400 + k * 7.25);
        std::fputc('\n', out);
        for (long i = 0; i < rows; ++i) {
            std::fprintf(out, "%ld,%ld,%s", i % 316, i / 316, classes[random() % 5]);
            for (int k = 0; k < 200; ++k)
                std::fprintf(out, ",%.5g", unit(random) * 1000);
            std::fputc('\n', out);
        }
    } else if (kind == "texts") {
        for (int c = 0; c < 20; ++c)
            std::fprintf(out, c ? ",t%02d" : "t%02d", c);
        std::fputc('\n', out);
        for (long i = 0; i < rows; ++i) {
            std::fprintf(out, "row-%08ld", i); // distinct on every row
            for (int c = 1; c < 20; ++c) {
                // Columns with 5 to about 20000 distinct values.
                const long distinct = 5L << (c % 13);
                std::fprintf(out, ",v%02d-%05ld", c, static_cast<long>(random() % distinct));
            }
            std::fputc('\n', out);
        }
    } else {
        std::fclose(out);
        return false;
    }
    return std::fclose(out) == 0;
}

QString generated(const std::string& kind, long rows)
{
    static QTemporaryDir dir;
    static std::map<std::string, QString> files;
    const std::string key = kind + std::to_string(rows);
    auto it = files.find(key);
    if (it != files.end())
        return it->second;
    const QString name = dir.filePath(QString::fromStdString(key) + QStringLiteral(".csv"));
    if (!generate(kind, rows, QFile::encodeName(name).constData()))
        return QString();
    files[key] = name;
    return name;
}

void readFile(benchmark::State& state, const QString& name, quint64 expectedRows)
{
    if (name.isEmpty()) {
        state.SkipWithError("no file");
        return;
    }
    // Check once, outside the timing, that the file reads as expected.
    const Matrix check = DatasetReader::read(name);
    if (expectedRows && check.rows() != expectedRows) {
        state.SkipWithError("unexpected row count");
        return;
    }
    for (auto _ : state) {
        const Matrix matrix = DatasetReader::read(name);
        benchmark::DoNotOptimize(matrix.rows());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(name).size());
    state.counters["rows"] = static_cast<double>(check.rows());
}

void BM_ReadMetadata(benchmark::State& state)
{
    readFile(state, generated("metadata", state.range(0)), static_cast<quint64>(state.range(0)));
}
BENCHMARK(BM_ReadMetadata)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadSpectra(benchmark::State& state)
{
    readFile(state, generated("spectra", state.range(0)), static_cast<quint64>(state.range(0)));
}
BENCHMARK(BM_ReadSpectra)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTexts(benchmark::State& state)
{
    readFile(state, generated("texts", state.range(0)), static_cast<quint64>(state.range(0)));
}
BENCHMARK(BM_ReadTexts)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFile(benchmark::State& state)
{
    const QString name = qEnvironmentVariable("READER_FILE");
    if (name.isEmpty()) {
        state.SkipWithError("READER_FILE is not set");
        return;
    }
    for (auto _ : state) {
        const Matrix matrix = DatasetReader::read(name);
        benchmark::DoNotOptimize(matrix.rows());
        state.counters["rows"] = static_cast<double>(matrix.rows());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(name).size());
}
BENCHMARK(BM_ReadFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--generate") == 0) {
        if (!generate(argv[2], std::atol(argv[3]), argv[4])) {
            std::fprintf(stderr, "cannot generate %s rows of kind %s into %s\n", argv[3], argv[2], argv[4]);
            return 1;
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
