// The mapping node as a user meets it, against the mapper alone in the same run:
//  - BM_MapRows: Map2DInteger on the dataset, started on the calling thread (the floor);
//  - BM_NodeEndToEnd: from input(Matrix) to the window painted once after fillingCompleted():
//    the check, the task on the pool, the legend, the autoscale and the first paint;
//  - BM_GuiLongestGap: the longest gap between two turns of the GUI event loop (a 1 ms timer)
//    while a node computes, with one column change in the middle that stops and restarts it,
//    until the restarted map is painted.
// Rows lie on a square grid of side ceil(sqrt(n)) with integer X and Y and a numeric colour.

#include "bench/BenchmarkRun.h"
#include "charts/PlotMap.h"
#include "data/Map2DInteger.h"
#include "data/Matrix.h"
#include "mapping/MappingNode.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// One dataset at a time: the 1e7 one is large. Columns x, y, z and z2 = -z.
const Matrix& dataset(qint64 n)
{
    static std::map<qint64, Matrix> cache;
    auto found = cache.find(n);
    if (found != cache.end())
        return found->second;
    cache.clear();
    const qint64 side = static_cast<qint64>(std::ceil(std::sqrt(static_cast<double>(n))));
    const auto rows = static_cast<size_t>(n);
    std::vector<QVariant> x(rows), y(rows), z(rows), z2(rows);
    for (size_t i = 0; i < rows; ++i) {
        const qint64 cell = static_cast<qint64>(i);
        x[i] = QVariant(cell % side);
        y[i] = QVariant(cell / side);
        const double value = std::sin(0.001 * static_cast<double>(cell)) * 100.0;
        z[i] = QVariant(value);
        z2[i] = QVariant(-value);
    }
    Matrix matrix = Matrix::create(static_cast<quint64>(n), 0);
    matrix.metadata().setColumn("x", std::move(x));
    matrix.metadata().setColumn("y", std::move(y));
    matrix.metadata().setColumn("z", std::move(z));
    matrix.metadata().setColumn("z2", std::move(z2));
    return cache.emplace(n, matrix).first->second;
}

// A node with its window shown at the form's size and colouring by z.
std::unique_ptr<MappingNode> makeNode()
{
    auto node = std::make_unique<MappingNode>();
    node->valueChanged(QStringLiteral("zAxis"), QStringLiteral("z"));
    node->widget()->resize(903, 658);
    node->widget()->show();
    QCoreApplication::processEvents();
    return node;
}

// Runs the event loop until the node's completion has been handled on this thread.
void waitForCompletion(MappingNode& node)
{
    QEventLoop loop;
    // Queued after the node's own handler, so the legend and autoscale are done when it runs.
    QObject::connect(&node, &MappingNode::fillingCompleted, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
}

bool mapIsComplete(const MappingNode& node, qint64 n)
{
    const qint64 side = static_cast<qint64>(std::ceil(std::sqrt(static_cast<double>(n))));
    return node.plot()->gridWidth() == side && node.plot()->gridHeight() == (n + side - 1) / side;
}

void BM_MapRows(benchmark::State& state)
{
    const qint64 n = state.range(0);
    const Matrix& matrix = dataset(n);
    Charts::PlotMap plot(QStringLiteral("map"));
    Map2DInteger map;
    map.setPlot(&plot);
    map.setMatrix(matrix);
    map.setXColumn("x");
    map.setYColumn("y");
    map.setZColumn("z");
    for (auto _ : state) {
        state.PauseTiming();
        plot.clearData();
        state.ResumeTiming();
        map.start();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_NodeEndToEnd(benchmark::State& state)
{
    const qint64 n = state.range(0);
    const Matrix& matrix = dataset(n);
    std::unique_ptr<MappingNode> node = makeNode();
    QImage window(node->widget()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        node->plot()->clearData();
        node->computationStarted();
        state.ResumeTiming();
        node->input(matrix);
        waitForCompletion(*node);
        node->widget()->render(&window);
    }
    if (!mapIsComplete(*node, n))
        state.SkipWithError("the map is incomplete");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_GuiLongestGap(benchmark::State& state)
{
    const qint64 n = state.range(0);
    const Matrix& matrix = dataset(n);
    double longestMs = 0;
    double restartMs = 0;
    double longestAt = 0;
    for (auto _ : state) {
        std::unique_ptr<MappingNode> node = makeNode();
        auto* colour = node->widget()->findChild<QComboBox*>(QStringLiteral("comboBox_zValues"));
        node->computationStarted();
        node->input(matrix);

        using Clock = std::chrono::steady_clock;
        Clock::time_point last = Clock::now();
        double longest = 0;
        double gapAt = 0;
        bool restarted = false;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - last).count();
            if (gap > longest) {
                longest = gap;
                // Where the computation stood when the loop got its turn back: 0 to 1 for the
                // first run, 1 to 2 for the restarted one (its completion counts as 2).
                gapAt = (restarted ? 1.0 : 0.0) + node->progress();
            }
            last = now;
        });
        // Halfway through the first computation the colour column changes.
        QObject::connect(node.get(), &nodeweft::Node::progressChanged, [&](double p) {
            if (restarted || p < 0.5)
                return;
            restarted = true;
            const Clock::time_point before = Clock::now();
            colour->setCurrentText(QStringLiteral("z2"));
            restartMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        });
        ticker.start();
        waitForCompletion(*node);
        // The restarted map painted once, as the window's next repaint would.
        node->widget()->repaint();
        if (longest > longestMs) {
            longestMs = longest;
            longestAt = gapAt;
        }
        if (!restarted || !mapIsComplete(*node, n) || node->plot()->cellAt(1, 0).z >= 0)
            state.SkipWithError("the restart did not happen or the map is incomplete");
    }
    state.counters["longest_gap_ms"] = longestMs;
    state.counters["longest_gap_at"] = longestAt;
    state.counters["restart_ms"] = restartMs;
}

} // namespace

BENCHMARK(BM_MapRows)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeEndToEnd)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRows)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NodeEndToEnd)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GuiLongestGap)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns on every layout change of a shown window; keep the table readable.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.contains(QLatin1String("propagateSizeHints")))
                previous(type, context, message);
        });
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
