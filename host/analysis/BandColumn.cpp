#include "host/analysis/BandColumn.h"

#include "data/CommonException.h"
#include "data/MetadataTable.h"
#include "data/MetadataTableColumn.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>

namespace {

// Rows are mapped from the numbers file and computed a chunk at a time: one mapping, and one
// checkpoint of the calling thread, per chunk.
constexpr qint64 chunkRows = 4096;

// A bound of the band in the numbers file's precision; beyond the float range it is infinite
// (the plain conversion would be undefined there).
float floatBound(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

QString rowsText(qint64 rows)
{
    return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}

} // namespace

// Hands out chunks of rows to the calling thread and to whichever pool threads are free, so the
// work spreads over the cores without ever waiting for a pool thread to come free.
class BandColumn::Rows
{
public:
    Rows(const Matrix& matrix, const Selection& selection, Band::Method method, Result& result)
        : m_matrix(matrix)
        , m_selection(selection)
        , m_method(method)
        , m_result(result)
        , m_rows(static_cast<qint64>(matrix.rows()))
        , m_chunks((m_rows + chunkRows - 1) / chunkRows)
    {
        m_result.values.assign(static_cast<size_t>(m_rows), std::numeric_limits<double>::quiet_NaN());
        prepareContiguous();
    }

    // Computes every row. `checkpoint(done)` runs on the calling thread after each of its chunks
    // and may throw to stop; the helpers then end after their current chunk, before the
    // exception leaves. An error on any thread stops the others and leaves here.
    void run(const std::function<void(double)>& checkpoint)
    {
        int helpers = 0;
        publish();
        const int wanted = static_cast<int>(std::min<qint64>(QThread::idealThreadCount() - 1, m_chunks - 1));
        for (int i = 0; i < wanted; ++i) {
            if (!QThreadPool::globalInstance()->tryStart([this] {
                    helperStarts();
                    try {
                        work(nullptr);
                    } catch (...) {
                        recordError();
                    }
                    helperDone();
                }))
                break;
            ++helpers;
        }
        try {
            work(&checkpoint);
        } catch (...) {
            m_abort = true;
            waitForHelpers(helpers);
            throw;
        }
        waitForHelpers(helpers);
        if (m_error)
            std::rethrow_exception(m_error);
        m_result.rowsWithGaps = m_gaps;
        m_result.rowsWithoutValue = m_empty;
    }

private:
    // A standard mutex and condition rather than Qt's: what the caller set up must be seen by the
    // helpers, and the rows they wrote by the caller, also by ThreadSanitizer, which cannot see
    // into Qt's locks (the pool's hand-over among them). So the set-up reaches the helpers
    // through this lock too, not through the pool alone.
    void publish() { std::lock_guard<std::mutex> lock(m_helpersMutex); }
    void helperStarts() { std::lock_guard<std::mutex> lock(m_helpersMutex); }
    void helperDone()
    {
        std::lock_guard<std::mutex> lock(m_helpersMutex);
        ++m_helpersDone;
        m_helpersDoneChanged.notify_all();
    }
    void waitForHelpers(int helpers)
    {
        std::unique_lock<std::mutex> lock(m_helpersMutex);
        m_helpersDoneChanged.wait(lock, [&] { return m_helpersDone == helpers; });
    }

    // The first error stops every thread; the caller rethrows it.
    void recordError()
    {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        if (!m_error)
            m_error = std::current_exception();
        m_abort = true;
    }

    void work(const std::function<void(double)>* checkpoint)
    {
        std::vector<double> y(m_selection.columns.size());
        while (!m_abort) {
            const qint64 chunk = m_next++;
            if (chunk >= m_chunks)
                return;
            const qint64 first = chunk * chunkRows;
            const qint64 count = std::min(chunkRows, m_rows - first);
            try {
                computeChunk(first, count, y.data());
            } catch (...) {
                recordError();
                return;
            }
            const qint64 done = m_done += count;
            if (checkpoint)
                (*checkpoint)(static_cast<double>(done) / static_cast<double>(m_rows));
        }
    }

    // When the band's columns lie side by side in the file (ascending or descending), a row is
    // read straight from the file's order: the trapezoids become one weighted sum, and the
    // heights above the baseline one maximum of value - slope * wavenumber.
    void prepareContiguous()
    {
        const std::vector<int>& columns = m_selection.columns;
        const int n = static_cast<int>(columns.size());
        m_contiguous = m_selection.lastColumn - m_selection.firstColumn + 1 == n;
        if (!m_contiguous)
            return;
        const double* x = m_selection.wavenumbers.data();
        m_fileWeights.assign(static_cast<size_t>(n), 0.0);
        m_fileWavenumbers.assign(static_cast<size_t>(n), 0.0);
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<size_t>(columns[static_cast<size_t>(i)] - m_selection.firstColumn);
            m_fileWavenumbers[c] = x[i];
            m_fileWeights[c] = ((i + 1 < n ? x[i + 1] : x[i]) - (i > 0 ? x[i - 1] : x[i])) * 0.5;
        }
        m_lowOffset = columns.front() - m_selection.firstColumn;
        m_highOffset = columns.back() - m_selection.firstColumn;
    }

    // The row's value from the band's values in file order, or false when one of them is not
    // finite (then evaluate() leaves it out). Four partial sums and maxima, so that the adds do
    // not wait for each other.
    bool evaluateContiguous(const float* v, double* out) const
    {
        const int n = static_cast<int>(m_fileWeights.size());
        const double* x = m_selection.wavenumbers.data();
        const double x0 = x[0];
        const double width = x[n - 1] - x0;
        const double y0 = v[m_lowOffset];
        const double yl = v[m_highOffset];
        const double slope = width > 0.0 ? (yl - y0) / width : 0.0;
        const double* w = m_fileWeights.data();
        const double* fx = m_fileWavenumbers.data();
        int c = 0;
        if (m_method == Band::Integral) {
            double sum[4] = {0.0, 0.0, 0.0, 0.0};
            for (; c + 4 <= n; c += 4) {
                for (int k = 0; k < 4; ++k)
                    sum[k] += w[c + k] * double(v[c + k]);
            }
            for (; c < n; ++c)
                sum[0] += w[c] * double(v[c]);
            const double weighted = (sum[0] + sum[1]) + (sum[2] + sum[3]);
            if (!std::isfinite(weighted)) // NaN times any weight is NaN, infinity times 0 too
                return false;
            *out = weighted - width * (y0 + yl) * 0.5;
            return true;
        }
        const double lowest = -std::numeric_limits<double>::infinity();
        double top[4] = {lowest, lowest, lowest, lowest};
        double check[4] = {0.0, 0.0, 0.0, 0.0};
        for (; c + 4 <= n; c += 4) {
            for (int k = 0; k < 4; ++k) {
                const double y = v[c + k];
                top[k] = std::max(top[k], y - slope * fx[c + k]);
                check[k] += y * 0.0; // stays 0 unless a value is NaN or infinite
            }
        }
        for (; c < n; ++c) {
            const double y = v[c];
            top[0] = std::max(top[0], y - slope * fx[c]);
            check[0] += y * 0.0;
        }
        if ((check[0] + check[1]) + (check[2] + check[3]) != 0.0)
            return false;
        const double best = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
        const double base = y0 - slope * x0; // the baseline is base + slope * x
        if (m_method == Band::Peak) {
            *out = best - base;
            return true;
        }
        // The first wavenumber at which the height is largest; the lowest one when no value
        // rises above the baseline.
        *out = x0;
        if (best > base) {
            for (size_t i = 0; i < m_selection.columns.size(); ++i) {
                const int k = m_selection.columns[i] - m_selection.firstColumn;
                if (double(v[k]) - slope * fx[k] == best) {
                    *out = x[i];
                    break;
                }
            }
        }
        return true;
    }

    void computeChunk(qint64 first, qint64 count, double* y)
    {
        const auto columns = static_cast<qint64>(m_matrix.columns());
        const int firstColumn = m_selection.firstColumn;
        const qint64 span = m_selection.lastColumn - firstColumn + 1;
        // One mapping from the band's first column of the chunk's first row to its last column
        // of the chunk's last row.
        float* values = m_matrix.mapRow(static_cast<quint64>(firstColumn), static_cast<quint64>(first),
                                        (count - 1) * columns + span);
        if (!values) {
            throw CommonException(QStringLiteral("the spectral values of rows %1 to %2 could not be read")
                                      .arg(first + 1)
                                      .arg(first + count));
        }
        const int n = static_cast<int>(m_selection.columns.size());
        const int* offsets = m_selection.columns.data();
        const double* x = m_selection.wavenumbers.data();
        double* out = m_result.values.data() + first;
        qint64 gaps = 0, empty = 0;
        // Rows lie `columns` values apart and the band may be a small part of each: the
        // processor's prefetcher does not guess such strides, so the band of a row a few rows
        // ahead is asked for explicitly.
        constexpr qint64 ahead = 4;
        const qint64 bandBytes = span * qint64(sizeof(float));
        for (qint64 r = 0; r < count; ++r) {
            const float* band = values + r * columns; // the band's first column of the row
            if (r + ahead < count) {
                const char* next = reinterpret_cast<const char*>(band + ahead * columns);
                for (qint64 b = 0; b < bandBytes; b += 64)
                    __builtin_prefetch(next + b);
            }
            if (m_contiguous && evaluateContiguous(band, &out[r]))
                continue;
            const float* row = band - firstColumn;
            for (int j = 0; j < n; ++j)
                y[j] = row[offsets[j]];
            bool gap = false;
            out[r] = evaluate(m_method, x, y, n, &gap);
            gaps += gap;
            empty += std::isnan(out[r]);
        }
        m_matrix.unmap(values);
        m_gaps += gaps;
        m_empty += empty;
    }

    const Matrix& m_matrix;
    const Selection& m_selection;
    const Band::Method m_method;
    Result& m_result; // each chunk writes its own rows of the values
    const qint64 m_rows;
    const qint64 m_chunks;
    bool m_contiguous = false;
    std::vector<double> m_fileWeights;     // trapezoid weights of the band's columns, in file order
    std::vector<double> m_fileWavenumbers; // their wavenumbers, in file order
    int m_lowOffset = 0;                   // the lowest wavenumber's column, from the first in the file
    int m_highOffset = 0;                  // the highest one's
    std::atomic<qint64> m_next{0};
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_gaps{0};
    std::atomic<qint64> m_empty{0};
    std::atomic<bool> m_abort{false};
    std::mutex m_helpersMutex; // guards m_helpersDone
    std::condition_variable m_helpersDoneChanged;
    int m_helpersDone = 0;
    std::mutex m_errorMutex; // guards m_error
    std::exception_ptr m_error;
};

BandColumn::BandColumn(QObject* parent)
    : AlgorithmOperation(parent)
{
}

BandColumn::~BandColumn() = default;

void BandColumn::setMatrix(const Matrix& matrix)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_matrix = matrix;
}

void BandColumn::setBand(const Band& band)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_band = band;
}

BandColumn::Result BandColumn::result() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_result;
}

BandColumn::Selection BandColumn::select(const Matrix& matrix, const Band& band)
{
    const quint64 columns = matrix.isNull() ? 0 : matrix.columns();
    if (columns == 0)
        throw CommonException(QStringLiteral("the dataset has no spectral columns"));
    if (columns > static_cast<quint64>(std::numeric_limits<int>::max()))
        throw CommonException(QStringLiteral("the dataset has too many spectral columns (%1)").arg(columns));
    const float* wavenumbers = matrix.mapLeadingRow();
    if (!wavenumbers)
        throw CommonException(QStringLiteral("the wavenumbers of the spectral columns could not be read"));

    const float low = floatBound(band.low());
    const float high = floatBound(band.high());
    std::vector<std::pair<float, int>> inside;
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    for (int k = 0; k < static_cast<int>(columns); ++k) {
        const float w = wavenumbers[k];
        if (!std::isfinite(w))
            continue;
        lowest = std::min(lowest, w);
        highest = std::max(highest, w);
        if (w >= low && w <= high)
            inside.emplace_back(w, k);
    }
    if (inside.empty()) {
        const QString span = lowest <= highest ? QStringLiteral(" (the spectral columns span %1 to %2)")
                                                     .arg(double(lowest), 0, 'g', 8)
                                                     .arg(double(highest), 0, 'g', 8)
                                               : QString();
        throw CommonException(
            QStringLiteral("no spectral column lies in the band %1 to %2%3")
                .arg(QString::number(band.low(), 'g', 12), QString::number(band.high(), 'g', 12), span));
    }
    // Spectra are often stored from the highest wavenumber down: the trapezoids want them in order.
    std::sort(inside.begin(), inside.end());
    Selection selection;
    selection.firstColumn = std::numeric_limits<int>::max();
    for (const auto& column : inside) {
        selection.columns.push_back(column.second);
        selection.wavenumbers.push_back(double(column.first));
        selection.firstColumn = std::min(selection.firstColumn, column.second);
        selection.lastColumn = std::max(selection.lastColumn, column.second);
    }
    return selection;
}

double BandColumn::evaluate(Band::Method method, const double* x, const double* y, int count, bool* hadGap)
{
    int first = 0;
    while (first < count && !std::isfinite(y[first]))
        ++first;
    if (first == count) {
        if (hadGap)
            *hadGap = count > 0;
        return std::numeric_limits<double>::quiet_NaN();
    }
    int last = count - 1;
    while (!std::isfinite(y[last]))
        --last;
    bool gap = first > 0 || last < count - 1;

    // The baseline runs through the first and the last finite value; heights are taken above it
    // point by point, which keeps their precision when the baseline is large beside the peak.
    const double x0 = x[first];
    const double y0 = y[first];
    const double width = x[last] - x0;
    const double slope = width > 0.0 ? (y[last] - y0) / width : 0.0;
    const auto height = [&](int i) { return y[i] - (y0 + slope * (x[i] - x0)); };

    double area = 0.0;
    double top = 0.0; // the end points lie on the baseline
    double topPosition = x0;
    int previous = first;
    double previousHeight = 0.0;
    for (int i = first + 1; i <= last; ++i) {
        if (!std::isfinite(y[i])) {
            gap = true;
            continue;
        }
        const double h = height(i);
        area += (x[i] - x[previous]) * (h + previousHeight) * 0.5;
        if (h > top) {
            top = h;
            topPosition = x[i];
        }
        previous = i;
        previousHeight = h;
    }
    if (hadGap)
        *hadGap = gap;
    switch (method) {
    case Band::Peak:
        return top;
    case Band::MaxPosition:
        return topPosition;
    case Band::Integral:
        break;
    }
    return area;
}

BandColumn::Result BandColumn::compute(const Matrix& matrix, const Band& band)
{
    const Selection selection = select(matrix, band);
    Result result;
    result.band = band;
    Rows(matrix, selection, band.method(), result).run([](double) {});
    return result;
}

void BandColumn::addColumn(const Matrix& matrix, const Result& result)
{
    MetadataTableColumn cells;
    cells.reserve(static_cast<qint64>(result.values.size()));
    for (double value : result.values)
        cells.appendDouble(value);
    matrix.metadata().setColumn(result.band.columnName(), std::move(cells));
}

QString BandColumn::report(const Result& result)
{
    if (result.rowsWithGaps == 0)
        return QString();
    QString text = QStringLiteral("values inside the band that are not finite numbers were left out in %1")
                       .arg(rowsText(result.rowsWithGaps));
    if (result.rowsWithoutValue > 0) {
        text += QStringLiteral("; %1 without any finite value in the band %2 no colour")
                    .arg(rowsText(result.rowsWithoutValue),
                         result.rowsWithoutValue == 1 ? QStringLiteral("has") : QStringLiteral("have"));
    }
    return text;
}

void BandColumn::run()
{
    Matrix matrix;
    Band band;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        matrix = m_matrix;
        band = m_band;
        m_result = Result();
    }
    processEvents();
    setComputationProgress(0.01);
    const Selection selection = select(matrix, band);
    Result result;
    result.band = band;
    Rows(matrix, selection, band.method(), result).run([this](double done) {
        setComputationProgress(0.01 + 0.98 * done);
        processEvents();
    });
    // A stop that came while the helpers did the last chunks still ends the run without a result.
    processEvents();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = std::move(result);
    }
    setComputationProgress(1.0);
}
