// Small dataset files through the whole road of a map: read, mapped into a raster plot, the
// legend filled, autoscaled and painted. Every failure must be a clear error.

#include "charts/ChartXY.h"
#include "charts/Legend.h"
#include "charts/PlotMap.h"
#include "data/AlgorithmOperation.h"
#include "data/CommonException.h"
#include "data/Map2DInteger.h"
#include "data/MetadataTable.h"
#include "host/reading/DatasetReader.h"
#include "tests/fuzz/FuzzScratchFile.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <new>
#include <stdexcept>

namespace {

// Rasters beyond this are the node's confirmation and memory checks' business, which depend on
// the machine; the fuzzer keeps to maps that a small file can mean.
constexpr double maximumCells = 4.0 * 1024 * 1024;

// The cells the X and Y columns span, as the mapper counts them at most; infinite for values
// beyond any raster.
double spannedCells(const MetadataTable& table, const QString& xName, const QString& yName)
{
    double span[2] = {1.0, 1.0};
    const QString names[2] = {xName, yName};
    for (int axis = 0; axis < 2; ++axis) {
        double low = 0.0;
        double high = 0.0;
        for (qint64 row = 0; row < table.rows(); ++row) {
            bool ok = false;
            double v = table.value(row, names[axis]).toDouble(&ok);
            if (!ok)
                v = 0.0;
            if (std::isnan(v))
                continue;
            if (!std::isfinite(v) || std::abs(v) > 1e7)
                return INFINITY;
            low = std::min(low, std::floor(v));
            high = std::max(high, std::ceil(v));
        }
        span[axis] = high - low + 2.0;
    }
    return span[0] * span[1];
}

QApplication* application = nullptr;
QGraphicsScene* scene = nullptr; // owns the chart, which owns the plot
Charts::ChartXY* chart = nullptr;
Charts::PlotMap* plot = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives for the process, as the host's application does.
    application = new QApplication(*argc, *argv);
    scene = new QGraphicsScene(0, 0, 320, 240);
    chart = new Charts::ChartXY(scene);
    plot = chart->addPlotMap(Charts::Axis::LEFT, Charts::Axis::BOTTOM);
    return 0;
}

extern "C" void FuzzReplayFinish()
{
    delete scene;
    delete application;
    scene = nullptr;
    chart = nullptr;
    plot = nullptr;
    application = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Matrix dataset;
    try {
        dataset = DatasetReader::read(FuzzScratchFile::write(data, size));
    } catch (const CommonException&) {
        return 0;
    }
    const QVector<QString> names = dataset.metadata().columnNames();
    if (names.isEmpty())
        return 0;
    // The node's picks for a dataset without "x" and "y" are its first columns; X may equal Y.
    const QString x = names.at(0);
    const QString y = names.at(1 % names.size());
    const QString z = names.at(2 % names.size());
    if (!(spannedCells(dataset.metadata(), x, y) <= maximumCells))
        return 0;

    // The node's cycle on one chart, kept from input to input as the node keeps its chart.
    chart->clearLegends();
    chart->clearPlotsData();
    Map2DInteger mapper;
    mapper.setMatrix(dataset);
    mapper.setPlot(plot);
    mapper.setXColumn(x);
    mapper.setYColumn(y);
    mapper.setZColumn(z);
    mapper.setScale(1.0, 1.0);
    try {
        mapper.start();
    } catch (const CommonException&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    mapper.colorModel().fillLegend(chart->addLegend(Charts::Axis::RIGHT));
    chart->autoscale();
    chart->onResized();
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 2; ++pass) {
        image.fill(Qt::white);
        QPainter painter(&image);
        scene->render(&painter);
    }
    return 0;
}
