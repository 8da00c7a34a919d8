#include "data/MetadataColorModel.h"

#include "charts/ColorPalette.h"
#include "charts/ColorbarGraphicsWidget.h"
#include "charts/Legend.h"
#include "charts/QColorDoubleLinearInterpolator.h"
#include "charts/ScatterPoint.h"
#include "data/MetadataValues.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

// Rows are copied out of the shared table in slices, so the table's lock is never held long.
constexpr qint64 readSlice = 1 << 16;

// Categorical mode: the colour of a row that has none. Palette colours are opaque.
constexpr QRgb noColor = 0;

} // namespace

MetadataColorModel::MetadataColorModel()
    : m_maximum(std::numeric_limits<double>::lowest()),
      m_minimum(std::numeric_limits<double>::max()),
      m_interpolator(std::make_unique<QColorDoubleLinearInterpolator>(QColor(Qt::blue), QColor(Qt::green),
                                                                      QColor(Qt::red)))
{
}

MetadataColorModel::~MetadataColorModel() = default;

void MetadataColorModel::setMatrix(const Matrix& matrix, const QString& column)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_matrix = matrix;
    m_column = column;
    update();
}

void MetadataColorModel::update()
{
    m_values.clear();
    m_numbers.clear();
    m_colors.clear();
    m_categories.clear();
    m_categoryOfRow.clear();
    m_categoryOfRow.shrink_to_fit();
    m_maximum = std::numeric_limits<double>::lowest();
    m_minimum = std::numeric_limits<double>::max();
    m_fixedColor = QColor();
    m_mode = Fixed;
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

    // The colour-name pass and the numeric pass in one read; each stops at its first miss.
    const QStringList names = colorNames();
    bool named = true;
    bool numeric = true;
    bool finite = false; // a finite number was seen
    m_numbers.reserve(static_cast<int>(rows));
    scan([&](qint64, const QVariant& value) {
        if (named) {
            const QString text = value.toString();
            if (names.contains(text))
                m_colors.append(colorByName(text));
            else
                named = false;
        }
        if (numeric) {
            bool ok = false;
            const double number = MetadataValues::toDouble(value, &ok);
            if (ok) {
                m_numbers.append(number);
                // NaN and infinities are numbers without a place on the scale: they stay out
                // of the bounds, and their rows get no colour.
                if (std::isfinite(number)) {
                    m_minimum = qMin(m_minimum, number);
                    m_maximum = qMax(m_maximum, number);
                    finite = true;
                }
            } else {
                numeric = false;
            }
        }
        return named || numeric;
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
    if (numeric && finite && m_minimum != m_maximum) {
        m_mode = Continuous;
        return;
    }
    m_numbers.clear();
    m_numbers.squeeze();

    // Categories only matter in this mode, so the texts are made only here: the n-th distinct
    // text in order of first appearance gets palette colour n (cyclic).
    QHash<QString, QRgb> colorOfText;
    m_categoryOfRow.resize(static_cast<size_t>(rows));
    scan([&](qint64 row, const QVariant& value) {
        // Numbers without spread are categories too, but NaN and infinities are none of them.
        if (numeric && !std::isfinite(MetadataValues::toDouble(value))) {
            m_categoryOfRow[static_cast<size_t>(row)] = noColor;
            return true;
        }
        const QString text = value.toString();
        auto it = colorOfText.constFind(text);
        if (it == colorOfText.constEnd()) {
            const QColor color = colorByIndex(colorOfText.size());
            it = colorOfText.insert(text, color.rgba());
            m_categories.insert(text, color);
        }
        m_categoryOfRow[static_cast<size_t>(row)] = it.value();
        return true;
    });
}

QColor MetadataColorModel::colorOf(qint64 row) const
{
    switch (m_mode) {
    case Fixed:
        return m_fixedColor;
    case Named:
        return row >= 0 && row < m_colors.size() ? m_colors.at(static_cast<int>(row)) : QColor();
    case Continuous: {
        const double spread = m_maximum - m_minimum;
        if (spread == 0 || m_numbers.isEmpty() || row < 0 || row >= m_numbers.size())
            return QColor();
        const double number = m_numbers.at(static_cast<int>(row));
        if (!std::isfinite(number))
            return QColor();
        return m_interpolator->interpolate((number - m_minimum) / spread);
    }
    case Categorical:
        if (row < 0 || row >= static_cast<qint64>(m_categoryOfRow.size())
            || m_categoryOfRow[static_cast<size_t>(row)] == noColor)
            return QColor();
        return QColor::fromRgba(m_categoryOfRow[static_cast<size_t>(row)]);
    }
    return QColor();
}

QColor MetadataColorModel::color(qint64 row)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return colorOf(row);
}

void MetadataColorModel::colors(qint64 first, qint64 count, QColor* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (qint64 i = 0; i < count; ++i)
        out[i] = colorOf(first + i);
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
        break;
    case Continuous: {
        legend->setTitle(m_column);
        Charts::ColorbarGraphicsWidget* bar = legend->addColorbar();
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
