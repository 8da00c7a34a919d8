#include "data/Map2DInteger.h"

#include "charts/MapPoint.h"
#include "charts/PlotMap.h"
#include "data/MetadataValues.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Rows are read from the shared table and written to the plot in slices: one lock per slice.
// A slice is small enough to stay in cache between reading and writing it.
constexpr qint64 slice = 1 << 14;

// Runs produce(step, buffer) for steps 0 .. steps - 1 on a helper thread, at most one step ahead of
// consume(step, buffer) on the calling thread; step k uses buffers[k % 2]. An exception from either
// side stops both and leaves on the calling thread, after the helper has ended.
template <typename Buffer, typename Produce, typename Consume>
void pipeline(qint64 steps, Buffer (&buffers)[2], Produce produce, Consume consume)
{
    if (steps <= 1) {
        for (qint64 step = 0; step < steps; ++step) {
            produce(step, buffers[0]);
            consume(step, buffers[0]);
        }
        return;
    }
    std::mutex mutex; // guards the four below
    std::condition_variable changed;
    qint64 produced = 0; // buffers of steps below it are filled
    qint64 consumed = 0; // buffers of steps below it may be filled again
    bool cancelled = false;
    std::exception_ptr failure;

    std::thread helper([&] {
        try {
            for (qint64 step = 0; step < steps; ++step) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return cancelled || step - consumed < 2; });
                    if (cancelled)
                        return;
                }
                produce(step, buffers[step % 2]);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    produced = step + 1;
                }
                changed.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            failure = std::current_exception();
            changed.notify_all();
        }
    });
    // Ends the helper however the consumer leaves.
    struct Join
    {
        std::thread& thread;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& cancelled;
        ~Join()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                cancelled = true;
            }
            changed.notify_all();
            thread.join();
        }
    } join{helper, mutex, changed, cancelled};

    for (qint64 step = 0; step < steps; ++step) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return failure || produced > step; });
            if (produced <= step)
                std::rethrow_exception(failure);
        }
        consume(step, buffers[step % 2]);
        {
            std::lock_guard<std::mutex> lock(mutex);
            consumed = step + 1;
        }
        changed.notify_all();
    }
}

} // namespace

Map2DInteger::Map2DInteger(QObject* parent)
    : AlgorithmOperation(parent)
{
}

Map2DInteger::~Map2DInteger() = default;

void Map2DInteger::setMatrix(const Matrix& matrix)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings.matrix = matrix;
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

quint64 Map2DInteger::rasterBytes(qint64 width, qint64 height)
{
    const quint64 perCell = sizeof(MapPoint) + 4 + 4;
    if (width <= 0 || height <= 0)
        return 0;
    const quint64 max = std::numeric_limits<quint64>::max();
    const quint64 w = static_cast<quint64>(width);
    const quint64 h = static_cast<quint64>(height);
    if (w > max / h || w * h > max / perCell)
        return max;
    return w * h * perCell;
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

void Map2DInteger::checkRasterFits(qint64 width, qint64 height) const
{
    const QString size = QStringLiteral("%1 x %2 cells").arg(width).arg(height);
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        throw std::length_error(QStringLiteral("a raster of %1 is too large").arg(size).toStdString());
    const quint64 needed = rasterBytes(width, height);
    const quint64 available = availableMemory();
    // Linux overcommits: a huge allocation succeeds and the process is killed later, so the
    // size is checked against what the system reports before anything is allocated.
    if (available > 0 && needed > available) {
        throw std::length_error(QStringLiteral("a raster of %1 needs %2 MiB, but only %3 MiB are available")
                                    .arg(size)
                                    .arg(needed / (1024 * 1024))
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
    const Settings s = settings();
    processEvents();
    setComputationProgress(0.01);
    m_lastReported = 0.01;

    const Matrix& matrix = s.matrix;
    Charts::PlotMap* plot = s.plot;
    const qint64 rows = matrix.isNull() ? 0 : static_cast<qint64>(matrix.rows());

    qint64 minX = std::numeric_limits<qint64>::max();
    qint64 minY = std::numeric_limits<qint64>::max();
    qint64 maxX = std::numeric_limits<qint64>::min();
    qint64 maxY = std::numeric_limits<qint64>::min();

    // The colour analysis reads only the colour column, so it runs on a second core beside the
    // extent pass below. It must see the table as it was before this run adds any column, so it
    // runs first, alone, when a column is missing. A stop or failure of the extent pass waits
    // for it (the future's destructor).
    std::future<void> analysis;
    auto analyse = [this, &matrix, &s] { m_colorModel.setMatrix(matrix, s.zColumn); };
    if (rows > 0 && MetadataValues::existingColumn(matrix.metadata(), s.xColumn) >= 0
        && MetadataValues::existingColumn(matrix.metadata(), s.yColumn) >= 0
        && MetadataValues::existingColumn(matrix.metadata(), s.zColumn) >= 0)
        analysis = std::async(std::launch::async, analyse);
    else
        analyse();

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
    qint64 skipped = 0;
    m_skippedRows = 0;

    // Both phases read the rows slice by slice into typed buffers.
    const size_t sliceSize = static_cast<size_t>(qBound<qint64>(1, rows, slice));
    std::vector<qint64> xs(sliceSize);
    std::vector<qint64> ys(sliceSize);
    std::unique_ptr<bool[]> xDefined(new bool[sliceSize]);
    std::unique_ptr<bool[]> yDefined(new bool[sliceSize]);
    const MetadataTable* table = rows > 0 ? &matrix.metadata() : nullptr; // only read when there are rows
    auto readCoordinates = [&](qint64 first, qint64 count) {
        table->readCoordinates(columns[0], first, count, xs.data(), xDefined.get());
        table->readCoordinates(columns[1], first, count, ys.data(), yDefined.get());
    };

    // Reading phase: the extent of the coordinates. The points are not staged: the writing phase
    // reads the rows again slice by slice, which costs less than a full-length list of points.
    const double readShare = 0.8 / static_cast<double>(qMax<qint64>(rows, 1));
    for (qint64 first = 0; first < rows; first += slice) {
        const qint64 count = qMin(slice, rows - first);
        readCoordinates(first, count);
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            if (!xDefined[i] || !yDefined[i]) {
                ++skipped;
                continue;
            }
            minX = qMin(minX, xs[i]);
            minY = qMin(minY, ys[i]);
            maxX = qMax(maxX, xs[i]);
            maxY = qMax(maxY, ys[i]);
        }
        // Row i reports i * 0.8 / n and checks for a stop. Reports closer than the step to the
        // last one are dropped anyway, so only the rows whose report goes out are visited.
        const qint64 end = first + count;
        for (qint64 i = first; i < end; i = nextReportedRow(i + 1, readShare)) {
            reportProgress(static_cast<double>(i) * readShare);
            processEvents();
        }
        processEvents();
    }

    m_skippedRows = skipped;
    if (analysis.valid())
        analysis.get(); // rethrows a failure of the analysis

    if (plot) {
        plot->clearData();
        plot->setScale(s.xScale, s.yScale);
        if (rows > skipped) {
            // Spans are computed in unsigned arithmetic: the difference of two 64-bit values
            // may not fit a signed one.
            const quint64 spanX = static_cast<quint64>(maxX) - static_cast<quint64>(minX);
            const quint64 spanY = static_cast<quint64>(maxY) - static_cast<quint64>(minY);
            const quint64 intMax = static_cast<quint64>(std::numeric_limits<int>::max());
            const qint64 width = spanX >= intMax ? std::numeric_limits<qint64>::max() : static_cast<qint64>(spanX + 1);
            const qint64 height = spanY >= intMax ? std::numeric_limits<qint64>::max() : static_cast<qint64>(spanY + 1);
            checkRasterFits(width, height);

            plot->setRange(static_cast<double>(minX), static_cast<double>(maxX), static_cast<double>(minY),
                           static_cast<double>(maxY));
            plot->setGridSize(static_cast<int>(width), static_cast<int>(height));

            // Within +-2^53 every coordinate is exact as a double, so each point lies at its
            // cell's own position (minimum plus index) and the plot needs only its value and
            // colour. Beyond, the doubles are rounded: the points go whole, with the cells still
            // taken from the integers, which would otherwise merge or drop neighbouring cells.
            constexpr qint64 exact = qint64(1) << 53;
            const bool atOwnPosition = minX >= -exact && maxX <= exact && minY >= -exact && maxY <= exact;

            // Writing phase, in dataset order so that the last row on a cell wins. A slice is read
            // into a batch on a second core while the batch before it is written to the plot.
            struct Batch
            {
                std::vector<qint64> xs, ys;
                std::unique_ptr<bool[]> xDefined, yDefined;
                std::vector<double> values;
                std::vector<QRgb> rgbas;
                std::vector<QColor> colors;
                std::vector<MapPoint> points;
                size_t placed = 0;
            };
            Batch batches[2];
            for (Batch& b : batches) {
                b.xs.resize(sliceSize);
                b.ys.resize(sliceSize);
                b.xDefined.reset(new bool[sliceSize]);
                b.yDefined.reset(new bool[sliceSize]);
                b.values.resize(sliceSize);
                if (atOwnPosition) {
                    b.rgbas.resize(sliceSize);
                } else {
                    b.colors.resize(sliceSize);
                    b.points.resize(sliceSize);
                }
            }
            auto read = [&](qint64 step, Batch& b) {
                const qint64 first = step * slice;
                const qint64 count = qMin(slice, rows - first);
                table->readCoordinates(columns[0], first, count, b.xs.data(), b.xDefined.get());
                table->readCoordinates(columns[1], first, count, b.ys.data(), b.yDefined.get());
                table->readReals(columns[2], first, count, b.values.data());
                if (atOwnPosition)
                    m_colorModel.rgbaColors(first, count, b.values.data(), b.rgbas.data());
                else
                    m_colorModel.colors(first, count, b.colors.data());
                const size_t n = static_cast<size_t>(count);
                const bool allDefined = std::find(b.xDefined.get(), b.xDefined.get() + n, false) == b.xDefined.get() + n
                                        && std::find(b.yDefined.get(), b.yDefined.get() + n, false)
                                               == b.yDefined.get() + n;
                // Rows without a cell are dropped from the batch; the others keep their order.
                size_t placed = 0;
                for (size_t i = 0; i < n; ++i) {
                    if (!allDefined && (!b.xDefined[i] || !b.yDefined[i]))
                        continue;
                    // No overflow: every coordinate lies within the extent, whose span fits an int.
                    // The coordinates become cell indices in place.
                    const qint64 x = b.xs[i];
                    const qint64 y = b.ys[i];
                    b.xs[placed] = x - minX;
                    b.ys[placed] = y - minY;
                    if (!atOwnPosition) {
                        MapPoint& point = b.points[placed];
                        point.x = static_cast<double>(x);
                        point.y = static_cast<double>(y);
                        point.z = b.values[i];
                        point.colour = b.colors[i];
                    } else if (!allDefined) {
                        b.values[placed] = b.values[i];
                        b.rgbas[placed] = b.rgbas[i];
                    }
                    ++placed;
                }
                b.placed = placed;
            };
            const double writeShare = 0.19999999999999996 / static_cast<double>(rows);
            auto write = [&](qint64 step, Batch& b) {
                if (atOwnPosition)
                    plot->setCellValues(b.xs.data(), b.ys.data(), b.values.data(), b.rgbas.data(), b.placed);
                else
                    plot->setCells(b.xs.data(), b.ys.data(), b.points.data(), b.placed);
                const qint64 end = qMin(rows, (step + 1) * slice);
                reportProgress(0.8 + static_cast<double>(end - 1) * writeShare);
                // A stop must not wait for the whole writing phase: whoever stops waits for the
                // next checkpoint, often the GUI thread.
                processEvents();
            };
            pipeline((rows + slice - 1) / slice, batches, read, write);
        }
    }

    processEvents();
    setComputationProgress(1.0);
}
