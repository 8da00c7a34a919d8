#include "data/MetadataColorModel.h"

#include "charts/ColorPalette.h"
#include "charts/ColorScale.h"
#include "charts/ColorbarGraphicsWidget.h"
#include "charts/ColorbarTicks.h"
#include "charts/Legend.h"
#include "charts/QColorDoubleLinearInterpolator.h"
#include "charts/ScatterPoint.h"
#include "data/ColorMap.h"
#include "data/MetadataValues.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include <cmath>
#include <limits>

namespace {

// Rows are copied out of the shared table in slices, so the table's lock is never held long.
constexpr qint64 readSlice = 1 << 16;

// Modes Continuous and Categorical: the colour of a row that has none. Palette and gradient
// colours are opaque, so no colour of either is transparent black.
constexpr QRgb noColor = 0;

// Widens [minimum, maximum] to the finite values among values[0, count) and tells whether there
// was one. NaN and infinities are numbers without a place on the scale: they stay out of the
// bounds, and their rows get no colour.
//
// The result is that of qMin and qMax taken value by value in order, down to the sign of a zero
// bound (qMin keeps the last of equal values, qMax the first). Four consecutive blocks are
// scanned side by side, each its own chain of comparisons, and merged in block order, which
// gives the same result: a later block's bound replaces an earlier one exactly when the scan in
// order would have replaced it.
Q_NEVER_INLINE bool widenToFinite(const double* values, qint64 count, double& minimum, double& maximum)
{
    constexpr int blocks = 4;
    const qint64 length = count / blocks;
    double low[blocks];
    double high[blocks];
    bool finite[blocks] = {};
    std::fill(low, low + blocks, std::numeric_limits<double>::max());
    std::fill(high, high + blocks, std::numeric_limits<double>::lowest());
    auto take = [&](int block, double value) {
        if (std::isfinite(value)) {
            low[block] = qMin(low[block], value);
            high[block] = qMax(high[block], value);
            finite[block] = true;
        }
    };
    for (qint64 i = 0; i < length; ++i) {
        for (int block = 0; block < blocks; ++block)
            take(block, values[block * length + i]);
    }
    for (qint64 i = blocks * length; i < count; ++i) // the rest belongs to the last block
        take(blocks - 1, values[i]);

    bool any = false;
    for (int block = 0; block < blocks; ++block) {
        minimum = qMin(minimum, low[block]);
        maximum = qMax(maximum, high[block]);
        any = any || finite[block];
    }
    return any;
}

} // namespace

MetadataColorModel::MetadataColorModel()
    : m_maximum(std::numeric_limits<double>::lowest())
    , m_minimum(std::numeric_limits<double>::max())
    , m_interpolator(
          std::make_unique<QColorDoubleLinearInterpolator>(QColor(Qt::blue), QColor(Qt::green), QColor(Qt::red)))
{
}

MetadataColorModel::~MetadataColorModel() = default;

void MetadataColorModel::setMatrix(const Matrix& matrix, const QString& column)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replacedMatrix = std::move(m_matrix);
    m_matrix = matrix;
    m_column = column;
    update();
}

Matrix MetadataColorModel::takeReplacedMatrix()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_replacedMatrix);
}

void MetadataColorModel::update()
{
    m_values.clear();
    m_colors.clear();
    m_categories.clear();
    m_rowColors.clear();
    m_rowColors.shrink_to_fit();
    m_maximum = std::numeric_limits<double>::lowest();
    m_minimum = std::numeric_limits<double>::max();
    m_fixedColor = QColor();
    m_mode = Fixed;
    m_analysedRows = 0;
    m_scale.reset();
    m_finite.clear();
    m_finite.shrink_to_fit();
    m_nanRows = 0;
    m_infiniteRows = 0;
    m_minusInfinity = false;
    m_plusInfinity = false;
    if (m_matrix.isNull())
        return;

    const qint64 rows = static_cast<qint64>(m_matrix.rows());
    MetadataTable& table = m_matrix.metadata();
    // Only a column of exactly this name is read; none is ever added here.
    const int index = MetadataValues::existingColumn(table, m_column);
    const bool hasColumn = index >= 0;
    if (hasColumn && rows > 0) {
        // The creating accessor would add the rows that the table lacks; do the same in one step.
        table.touchCells(index, rows);
    }
    // Calls f(row, value) for every row of the column, a slice of rows per lock of the table, and
    // stops after the slice in which f returned false.
    auto scan = [&](auto&& f) {
        bool going = true;
        for (qint64 first = 0; going && first < rows; first += readSlice) {
            table.readRows({index}, first, qMin(readSlice, rows - first),
                           [&](qint64 row, const QVariant* const* cells) {
                               if (going)
                                   going = f(row, *cells[0]);
                           });
        }
    };

    if (colorNames().contains(m_column)) {
        m_fixedColor = colorByName(m_column);
        return;
    }
    if (!hasColumn)
        return;

    m_mode = Categorical;
    if (rows == 0) {
        m_mode = Named; // no value that is not a colour name
        return;
    }

    // The colour-name pass: every value must be a palette name. It stops at the first that is not.
    const QStringList names = colorNames();
    bool named = true;
    scan([&](qint64, const QVariant& value) {
        const QString text = value.toString();
        if (names.contains(text))
            m_colors.append(colorByName(text));
        else
            named = false;
        return named;
    });
    if (named) {
        // The legend lists every row's text: the only mode that keeps the values.
        m_mode = Named;
        m_values.reserve(static_cast<int>(rows));
        scan([this](qint64, const QVariant& value) {
            m_values.append(value);
            return true;
        });
        return;
    }
    m_colors.clear();

    // The numeric pass, typed: a colour name is never a number, so it is not needed in mode
    // Named. It stops at the first value that does not convert.
    std::vector<double> numbers(static_cast<size_t>(qMin(readSlice, rows)));
    std::unique_ptr<bool[]> converted(new bool[numbers.size()]);
    bool numeric = true;
    bool finite = false;        // a finite number was seen
    double minimum = m_minimum; // locals: the compiler keeps them in registers
    double maximum = m_maximum;
    for (qint64 first = 0; numeric && first < rows; first += readSlice) {
        const qint64 count = qMin(readSlice, rows - first);
        table.readReals(index, first, count, numbers.data(), converted.get());
        const bool* end = converted.get() + count;
        const bool* miss = std::find(static_cast<const bool*>(converted.get()), end, false);
        numeric = miss == end;
        const qint64 numbersRead = miss - converted.get();
        finite |= widenToFinite(numbers.data(), numbersRead, minimum, maximum);
        for (qint64 i = 0; i < numbersRead; ++i) {
            const double value = numbers[static_cast<size_t>(i)];
            if (std::isfinite(value)) {
                if (m_view)
                    m_finite.push_back(value);
            } else if (std::isnan(value)) {
                ++m_nanRows;
            } else {
                ++m_infiniteRows;
                (value < 0 ? m_minusInfinity : m_plusInfinity) = true;
            }
        }
    }
    m_minimum = minimum;
    m_maximum = maximum;
    if (!numeric) {
        m_finite.clear();
        m_nanRows = m_infiniteRows = 0;
        m_minusInfinity = m_plusInfinity = false;
    }

    // With view options a column whose only spread is NaN or infinite cells stays continuous:
    // those rows then show as "no data" or at the ends instead of turning the column into
    // categories.
    const bool spread = m_minimum != m_maximum || (m_view && m_nanRows + m_infiniteRows > 0);
    if (numeric && finite && spread) {
        // The rows' colours are worked out when first asked for (resolveRowColors): the raster
        // mapping colours its rows from the values it reads anyway and never needs them.
        m_mode = Continuous;
        m_analysedRows = rows;
        rebuildScale();
        return;
    }
    m_finite.clear();
    m_finite.shrink_to_fit();

    m_rowColors.resize(static_cast<size_t>(rows));
    // Categories only matter in this mode, so the texts are made only here: the n-th distinct
    // text in order of first appearance gets palette colour n (cyclic).
    QHash<QString, QRgb> colorOfText;
    scan([&](qint64 row, const QVariant& value) {
        // Numbers without spread are categories too, but NaN and infinities are none of them.
        if (numeric && !std::isfinite(MetadataValues::toDouble(value))) {
            m_rowColors[static_cast<size_t>(row)] = noColor;
            return true;
        }
        const QString text = value.toString();
        auto it = colorOfText.constFind(text);
        if (it == colorOfText.constEnd()) {
            const QColor color = colorByIndex(colorOfText.size());
            it = colorOfText.insert(text, color.rgba());
            m_categories.insert(text, color);
        }
        m_rowColors[static_cast<size_t>(row)] = it.value();
        return true;
    });
}

void MetadataColorModel::resolveRowColors()
{
    if (m_mode != Continuous || !m_rowColors.empty() || m_analysedRows == 0)
        return;
    MetadataTable& table = m_matrix.metadata();
    const int index = MetadataValues::existingColumn(table, m_column);
    m_rowColors.resize(static_cast<size_t>(m_analysedRows));
    std::vector<double> numbers(static_cast<size_t>(qMin(readSlice, m_analysedRows)));
    for (qint64 first = 0; first < m_analysedRows; first += readSlice) {
        const qint64 count = qMin(readSlice, m_analysedRows - first);
        table.readReals(index, first, count, numbers.data());
        gradientColors(numbers.data(), count, m_rowColors.data() + first);
    }
}

void MetadataColorModel::gradientColors(const double* values, qint64 count, QRgb* out) const
{
    if (m_scale) {
        m_scale->colors(values, static_cast<std::size_t>(count), out);
        return;
    }
    // Non-finite values get 0, which is noColor.
    const double spread = m_maximum - m_minimum;
    if (std::isfinite(spread)) {
        m_interpolator->interpolateRgb(values, count, m_minimum, spread, out);
        return;
    }
    // Bounds near the largest double lie further apart than it: halve the values and the
    // bounds before subtracting (halving is exact at this magnitude), a slice at a time.
    constexpr qint64 slice = 4096;
    double halved[slice];
    for (qint64 first = 0; first < count; first += slice) {
        const qint64 n = qMin(slice, count - first);
        for (qint64 i = 0; i < n; ++i)
            halved[i] = values[first + i] / 2;
        m_interpolator->interpolateRgb(halved, n, m_minimum / 2, m_maximum / 2 - m_minimum / 2, out + first);
    }
}

QColor MetadataColorModel::colorOf(qint64 row) const
{
    switch (m_mode) {
    case Fixed:
        return m_fixedColor;
    case Named:
        return row >= 0 && row < m_colors.size() ? m_colors.at(static_cast<int>(row)) : QColor();
    case Continuous:
    case Categorical:
        if (row < 0 || row >= static_cast<qint64>(m_rowColors.size())
            || m_rowColors[static_cast<size_t>(row)] == noColor)
            return QColor();
        return QColor::fromRgba(m_rowColors[static_cast<size_t>(row)]);
    }
    return QColor();
}

QColor MetadataColorModel::color(qint64 row)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    resolveRowColors();
    return colorOf(row);
}

void MetadataColorModel::colors(qint64 first, qint64 count, QColor* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    resolveRowColors();
    for (qint64 i = 0; i < count; ++i)
        out[i] = colorOf(first + i);
}

void MetadataColorModel::rgbaColors(qint64 first, qint64 count, QRgb* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    resolveRowColors();
    rgbaColorsLocked(first, count, out);
}

void MetadataColorModel::rgbaColors(qint64 first, qint64 count, const double* values, QRgb* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_mode != Continuous || !m_rowColors.empty()) {
        rgbaColorsLocked(first, count, out);
        return;
    }
    // Rows beyond the analysed ones have no colour.
    const qint64 analysed = qBound<qint64>(0, m_analysedRows - first, count);
    gradientColors(values, analysed, out);
    std::fill(out + analysed, out + count, noColor);
}

void MetadataColorModel::rgbaColorsLocked(qint64 first, qint64 count, QRgb* out) const
{
    switch (m_mode) {
    case Fixed:
        std::fill(out, out + count, m_fixedColor.isValid() ? m_fixedColor.rgba() : noColor);
        return;
    case Continuous:
    case Categorical: {
        const qint64 stored = qBound<qint64>(0, static_cast<qint64>(m_rowColors.size()) - first, count);
        if (stored > 0)
            std::copy(m_rowColors.begin() + first, m_rowColors.begin() + first + stored, out);
        std::fill(out + qMax<qint64>(stored, 0), out + count, noColor);
        return;
    }
    default:
        for (qint64 i = 0; i < count; ++i) {
            const QColor color = colorOf(first + i);
            out[i] = color.isValid() ? color.rgba() : noColor;
        }
        return;
    }
}

void MetadataColorModel::fillLegend(Charts::Legend* legend)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto entry = [legend](const QString& label, const QColor& color) {
        ScatterPoint point;
        point.x = 0;
        point.y = 0;
        point.shape = 3;
        point.size = 5;
        point.colour = color;
        point.label = label;
        legend->addEntry(point);
    };
    switch (m_mode) {
    case Named:
        legend->setTitle(m_column);
        for (int row = 0; row < m_colors.size() && row < m_values.size(); ++row)
            entry(m_values.at(row).toString(), m_colors.at(row));
        break;
    case Categorical:
        legend->setTitle(m_column);
        for (auto it = m_categories.constBegin(); it != m_categories.constEnd(); ++it)
            entry(it.key(), it.value());
        // The palette is cyclic: say so where two categories share a colour.
        if (m_categories.size() > colorNames().size())
            legend->setNote(QStringLiteral("colours repeat after %1").arg(colorNames().size()));
        break;
    case Continuous: {
        legend->setTitle(m_column);
        Charts::ColorbarGraphicsWidget* bar = legend->addColorbar();
        if (m_scale) {
            const double low = m_scale->low();
            const double high = m_scale->high();
            legend->setTitle(m_column
                             + Charts::ColorbarTicks::factorText(Charts::ColorbarTicks::factorExponent(low, high)));
            bar->setMinimum(low);
            bar->setMaximum(high);
            bar->setNiceTicks(true);
            bar->setLabelCount(3);
            bar->setBarHeight(150);
            bar->setFollowsHeight(true);
            bar->setSharedInterpolator(m_scale);
            // Values beyond either end take its colour: the bar says so with an arrow there.
            bar->setClipped(m_minusInfinity || m_minimum < low, m_plusInfinity || m_maximum > high);
            if (m_nanRows > 0)
                entry(QStringLiteral("no data"), QColor::fromRgba(Charts::ColorScale::NoDataColor));
            break;
        }
        bar->setMinimum(m_minimum);
        bar->setMaximum(m_maximum);
        bar->setLabelCount(3);
        bar->setBarHeight(150);
        bar->setInterpolator(m_interpolator.get());
        break;
    }
    default:
        legend->setTitle(QString());
        break;
    }
}

int MetadataColorModel::mode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode;
}

double MetadataColorModel::minimum() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_minimum;
}

double MetadataColorModel::maximum() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maximum;
}

QString MetadataColorModel::column() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_column;
}

namespace {

// The p-th percentile (0..100) of values by nearest rank: the smallest value with at least p %
// of the values at or below it. Always one of the values, so an outlier beyond the percentile
// never drags the end towards itself. Reorders values.
double percentile(std::vector<double>& values, double p)
{
    const std::size_t n = values.size();
    const double rank = std::ceil(p * static_cast<double>(n) / 100.0);
    const std::size_t index = rank < 1.0 ? 0 : std::min(n - 1, static_cast<std::size_t>(rank) - 1);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

} // namespace

void MetadataColorModel::rebuildScale()
{
    m_scale.reset();
    if (m_mode != Continuous)
        return;
    // Resolved row colours came from the scale being replaced.
    m_rowColors.clear();
    if (!m_view)
        return;
    const ColorMap* map = ColorMap::find(m_view->colorMap);
    if (!map)
        map = ColorMap::find(ViewOptions::defaultColorMap());
    double low = m_minimum;
    double high = m_maximum;
    if (m_view->rangeMode == ViewOptions::Percentiles && !m_finite.empty()) {
        std::vector<double> work = m_finite;
        low = percentile(work, m_view->rangeLow);
        high = percentile(work, m_view->rangeHigh);
    } else if (m_view->rangeMode == ViewOptions::ManualRange) {
        low = m_view->rangeLow;
        high = m_view->rangeHigh;
    }
    if (map->centredAtZero()) {
        const double reach = std::max(std::abs(low), std::abs(high));
        low = -reach;
        high = reach;
    }
    m_scale = std::make_shared<Charts::ColorScale>(map, m_view->reversed, low, high);
}

void MetadataColorModel::setViewOptions(const std::optional<ViewOptions::Values>& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_view = values;
    rebuildScale();
}

bool MetadataColorModel::hasViewOptions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_view.has_value();
}

bool MetadataColorModel::scaleColors(const double* values, std::size_t count, QRgb* out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_scale)
        return false;
    m_scale->colors(values, count, out);
    return true;
}

bool MetadataColorModel::hasScale() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scale != nullptr;
}

double MetadataColorModel::scaleLow() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scale ? m_scale->low() : m_minimum;
}

double MetadataColorModel::scaleHigh() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scale ? m_scale->high() : m_maximum;
}

qint64 MetadataColorModel::rowsWithoutFiniteValue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nanRows + m_infiniteRows;
}

std::vector<double> MetadataColorModel::finiteValues() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finite;
}
