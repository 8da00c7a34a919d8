#include "data/Map2DInteger.h"

#include "charts/MapPoint.h"
#include "charts/PlotMap.h"
#include "data/CoordinateExtent.h"
#include "data/MetadataValues.h"
#include "data/ScopeDestroyTrigger.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Rows are read from the shared table and written to the plot in slices: one lock per slice.
// A slice is small enough to stay in cache between reading and writing it.
constexpr qint64 slice = 1 << 14;

} // namespace

Map2DInteger::Map2DInteger(QObject* parent)
    : AlgorithmOperation(parent)
{
}

Map2DInteger::~Map2DInteger() = default;

void Map2DInteger::setMatrix(const Matrix& matrix)
{
    std::vector<Matrix> finished;
    Matrix previous;
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        finished.swap(m_finishedMatrices);
        previous = std::move(m_settings.matrix);
        m_settings.matrix = matrix;
    }
    // Released here, outside the lock: a dataset's destruction may take a while.
}

void Map2DInteger::setPlot(Charts::PlotMap* plot)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings.plot = plot;
}

void Map2DInteger::setXColumn(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings.xColumn = name;
}

void Map2DInteger::setYColumn(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings.yColumn = name;
}

void Map2DInteger::setZColumn(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings.zColumn = name;
}

void Map2DInteger::setScale(double xScale, double yScale)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings.xScale = xScale;
    m_settings.yScale = yScale;
}

Map2DInteger::Settings Map2DInteger::settings() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings;
}

void Map2DInteger::setLeaveOutUnreadable(bool leaveOut)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings.leaveOutUnreadable = leaveOut;
}

quint64 Map2DInteger::availableMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:")) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2)
                return parts.at(1).toULongLong() * 1024;
        }
    }
    return 0;
}

void Map2DInteger::checkRasterFits(const RasterSize& size)
{
    if (!size.fitsInt())
        throw std::length_error(QStringLiteral("a raster of %1 is too large").arg(size.cellsText()).toStdString());
    const quint64 available = availableMemory();
    // Linux overcommits: a huge allocation succeeds and the process is killed later, so the
    // size is checked against what the system reports before anything is allocated.
    if (available > 0 && size.bytes() > available) {
        throw std::length_error(QStringLiteral("a raster of %1 needs %2 MiB, but only %3 MiB are available")
                                    .arg(size.cellsText())
                                    .arg(size.bytes() / (1024 * 1024))
                                    .arg(available / (1024 * 1024))
                                    .toStdString());
    }
}

qint64 Map2DInteger::nextReportedRow(qint64 from, double share) const
{
    // The first row whose report i * share moves at least one step beyond the last report.
    const double target = m_lastReported + progressStep;
    const qint64 row = static_cast<qint64>(std::ceil(target / share));
    return qMax(from, row);
}

void Map2DInteger::reportProgress(double p)
{
    if (std::abs(p - m_lastReported) < progressStep)
        return;
    m_lastReported = p;
    setComputationProgress(p);
}

void Map2DInteger::run()
{
    // One consistent set of settings for the whole run, whatever the setters do meanwhile.
    Settings s = settings();
    // However the run ends, the datasets it holds go back to the thread that set them.
    const ScopeDestroyTrigger handBack([this, &s] {
        Matrix replaced = m_colorModel.takeReplacedMatrix();
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        for (Matrix* matrix : {&s.matrix, &replaced}) {
            // A copy of the current dataset, or of one already handed back, is not the last one
            // and may go here, under the lock that keeps the others alive.
            const bool kept = matrix->isNull() || *matrix == m_settings.matrix
                              || std::find(m_finishedMatrices.begin(), m_finishedMatrices.end(), *matrix)
                                     != m_finishedMatrices.end();
            if (kept)
                *matrix = Matrix();
            else
                m_finishedMatrices.push_back(std::move(*matrix));
        }
    });
    processEvents();
    setComputationProgress(0.01);
    m_lastReported = 0.01;

    const Matrix& matrix = s.matrix;
    Charts::PlotMap* plot = s.plot;
    const qint64 rows = matrix.isNull() ? 0 : static_cast<qint64>(matrix.rows());

    // The colour model analyses its column before this run adds any missing column to the table.
    m_colorModel.setMatrix(matrix, s.zColumn);

    // Columns are read by their exact names. Missing ones are added to the shared table and
    // read as invalid cells (0), as the creating accessor does it row by row.
    QVector<int> columns;
    if (rows > 0) {
        MetadataTable& table = matrix.metadata();
        columns = {MetadataValues::columnForReading(table, s.xColumn),
                   MetadataValues::columnForReading(table, s.yColumn),
                   MetadataValues::columnForReading(table, s.zColumn)};
        for (int column : columns)
            table.touchCells(column, rows);
    }

    // Rows whose X or Y is NaN have no place on the raster: they are left out and counted.
    m_skippedRows = 0;

    // Both phases read the rows slice by slice into typed buffers.
    const size_t sliceSize = static_cast<size_t>(qBound<qint64>(1, rows, slice));
    std::vector<qint64> xs(sliceSize);
    std::vector<qint64> ys(sliceSize);
    std::unique_ptr<bool[]> xDefined(new bool[sliceSize]);
    std::unique_ptr<bool[]> yDefined(new bool[sliceSize]);
    const MetadataTable* table = rows > 0 ? &matrix.metadata() : nullptr; // only read when there are rows
    auto readCoordinates = [&](qint64 first, qint64 count) {
        table->readCoordinates(columns[0], first, count, xs.data(), xDefined.get(), s.leaveOutUnreadable);
        table->readCoordinates(columns[1], first, count, ys.data(), yDefined.get(), s.leaveOutUnreadable);
    };

    // Reading phase: the extent of the coordinates. The points are not staged: the writing phase
    // reads the rows again slice by slice, which costs less than a full-length list of points.
    CoordinateExtent extent(s.leaveOutUnreadable);
    const double readShare = 0.8 / static_cast<double>(qMax<qint64>(rows, 1));
    for (qint64 first = 0; first < rows; first += slice) {
        const qint64 count = qMin(slice, rows - first);
        extent.add(*table, columns[0], columns[1], first, count);
        // Row i reports i * 0.8 / n and checks for a stop. Reports closer than the step to the
        // last one are dropped anyway, so only the rows whose report goes out are visited.
        const qint64 end = first + count;
        for (qint64 i = first; i < end; i = nextReportedRow(i + 1, readShare)) {
            reportProgress(static_cast<double>(i) * readShare);
            processEvents();
        }
        processEvents();
    }

    const qint64 skipped = extent.skippedRows();
    const qint64 minX = extent.minX;
    const qint64 maxX = extent.maxX;
    const qint64 minY = extent.minY;
    const qint64 maxY = extent.maxY;
    m_skippedRows = skipped;

    if (plot) {
        plot->clearData();
        plot->setScale(s.xScale, s.yScale);
        if (rows > skipped) {
            const RasterSize size = RasterSize::of(minX, maxX, minY, maxY);
            checkRasterFits(size);

            plot->setRange(static_cast<double>(minX), static_cast<double>(maxX), static_cast<double>(minY),
                           static_cast<double>(maxY));
            plot->setGridSize(static_cast<int>(size.width()), static_cast<int>(size.height()));

            // Within +-2^53 every coordinate is exact as a double, so each point lies at its
            // cell's own position (minimum plus index) and the plot needs only its value and
            // colour. Beyond, the doubles are rounded: the points go whole, with the cells still
            // taken from the integers, which would otherwise merge or drop neighbouring cells.
            constexpr qint64 exact = qint64(1) << 53;
            const bool atOwnPosition = minX >= -exact && maxX <= exact && minY >= -exact && maxY <= exact;

            // Writing phase, in dataset order so that the last row on a cell wins: a slice at a time,
            // read into typed buffers and written to the plot under one lock.
            std::vector<double> values(sliceSize);
            std::vector<QRgb> rgbas(atOwnPosition ? sliceSize : 0);
            std::vector<QColor> colors(atOwnPosition ? 0 : sliceSize);
            std::vector<MapPoint> points(atOwnPosition ? 0 : sliceSize);
            const double writeShare = 0.19999999999999996 / static_cast<double>(rows);
            for (qint64 first = 0; first < rows; first += slice) {
                const qint64 count = qMin(slice, rows - first);
                table->readReals(columns[2], first, count, values.data());
                if (atOwnPosition)
                    m_colorModel.rgbaColors(first, count, values.data(), rgbas.data());
                else
                    m_colorModel.colors(first, count, colors.data());
                const size_t n = static_cast<size_t>(count);
                // Columns of 64-bit integers give their cell indices straight from where they lie.
                const bool inPlace = atOwnPosition
                                     && table->readIntegerPairsInPlace(columns[0], columns[1], first, count,
                                                                       [&](const qint64* x, const qint64* y) {
                                                                           for (size_t i = 0; i < n; ++i) {
                                                                               xs[i] = x[i] - minX;
                                                                               ys[i] = y[i] - minY;
                                                                           }
                                                                       });
                if (inPlace) {
                    plot->setCellValues(xs.data(), ys.data(), values.data(), rgbas.data(), n);
                    reportProgress(0.8 + static_cast<double>(first + count - 1) * writeShare);
                    processEvents();
                    continue;
                }
                readCoordinates(first, count);
                const bool allDefined = std::find(xDefined.get(), xDefined.get() + n, false) == xDefined.get() + n
                                        && std::find(yDefined.get(), yDefined.get() + n, false) == yDefined.get() + n;
                // Rows without a cell are dropped from the slice; the others keep their order.
                size_t placed = 0;
                for (size_t i = 0; i < n; ++i) {
                    if (!allDefined && (!xDefined[i] || !yDefined[i]))
                        continue;
                    // The coordinates become cell indices in place. No overflow: every coordinate
                    // lies within the extent, whose span fits an int.
                    const qint64 x = xs[i];
                    const qint64 y = ys[i];
                    xs[placed] = x - minX;
                    ys[placed] = y - minY;
                    if (!atOwnPosition) {
                        MapPoint& point = points[placed];
                        point.x = static_cast<double>(x);
                        point.y = static_cast<double>(y);
                        point.z = values[i];
                        point.colour = colors[i];
                    } else if (!allDefined) {
                        values[placed] = values[i];
                        rgbas[placed] = rgbas[i];
                    }
                    ++placed;
                }
                if (atOwnPosition)
                    plot->setCellValues(xs.data(), ys.data(), values.data(), rgbas.data(), placed);
                else
                    plot->setCells(xs.data(), ys.data(), points.data(), placed);
                reportProgress(0.8 + static_cast<double>(first + count - 1) * writeShare);
                // A stop must not wait for the whole writing phase: whoever stops waits for the
                // next checkpoint, often the GUI thread.
                processEvents();
            }
        }
    }

    processEvents();
    setComputationProgress(1.0);
}
