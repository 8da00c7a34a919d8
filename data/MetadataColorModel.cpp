#include "data/MetadataColorModel.h"

#include "charts/ColorPalette.h"
#include "charts/ColorbarGraphicsWidget.h"
#include "charts/Legend.h"
#include "charts/QColorDoubleLinearInterpolator.h"
#include "charts/ScatterPoint.h"

#include <QHash>
#include <QSet>

#include <limits>

namespace {

// Rows are copied out of the shared table in slices, so the table's lock is never held long.
constexpr qint64 readSlice = 1 << 16;

// QVariant::toDouble(&ok) with the common numeric types read directly.
inline double toNumber(const QVariant& value, bool* ok)
{
    switch (value.userType()) {
    case QMetaType::Double:
        *ok = true;
        return *static_cast<const double*>(value.constData());
    case QMetaType::LongLong:
        *ok = true;
        return static_cast<double>(*static_cast<const qlonglong*>(value.constData()));
    case QMetaType::Int:
        *ok = true;
        return *static_cast<const int*>(value.constData());
    default:
        return value.toDouble(ok);
    }
}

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
    const bool hasColumn = table.hasColumn(m_column);
    if (hasColumn && rows > 0) {
        // The creating accessor would add the rows that the table lacks; do the same in one step.
        const int index = table.columnIndex(m_column);
        table.touchCells(index, rows);
        m_values.reserve(static_cast<int>(rows));
        for (qint64 first = 0; first < rows; first += readSlice) {
            table.readRows({index}, first, qMin(readSlice, rows - first),
                           [this](qint64, const QVariant* const* cells) { m_values.append(*cells[0]); });
        }
    } else {
        m_values.resize(static_cast<int>(rows));
    }

    if (colorNames().contains(m_column)) {
        m_fixedColor = colorByName(m_column);
        return;
    }
    if (!hasColumn)
        return;

    m_mode = Categorical;

    const QStringList names = colorNames();
    for (const QVariant& value : qAsConst(m_values)) {
        const QString text = value.toString();
        if (!names.contains(text))
            break;
        m_colors.append(colorByName(text));
    }
    if (m_colors.size() == m_values.size()) {
        m_mode = Named;
        return;
    }
    m_colors.clear();

    m_numbers.reserve(m_values.size());
    for (const QVariant& value : qAsConst(m_values)) {
        bool ok = false;
        const double number = toNumber(value, &ok);
        if (!ok)
            break;
        m_numbers.append(number);
        m_minimum = qMin(m_minimum, number);
        m_maximum = qMax(m_maximum, number);
    }
    // A NaN minimum or maximum compares unequal, so it counts as a spread.
    if (m_numbers.size() == m_values.size() && !(m_minimum == m_maximum)) {
        m_mode = Continuous;
        return;
    }

    // Categories only matter in this mode, so the texts are made only here: the n-th distinct
    // text in order of first appearance gets palette colour n (cyclic).
    QHash<QString, QRgb> colorOfText;
    m_categoryOfRow.resize(static_cast<size_t>(m_values.size()));
    for (int row = 0; row < m_values.size(); ++row) {
        const QString text = m_values.at(row).toString();
        auto it = colorOfText.constFind(text);
        if (it == colorOfText.constEnd()) {
            const QColor color = colorByIndex(colorOfText.size());
            it = colorOfText.insert(text, color.rgba());
            m_categories.insert(text, color);
        }
        m_categoryOfRow[static_cast<size_t>(row)] = it.value();
    }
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
        return m_interpolator->interpolate((m_numbers.at(static_cast<int>(row)) - m_minimum) / spread);
    }
    case Categorical:
        if (row < 0 || row >= static_cast<qint64>(m_categoryOfRow.size()))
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
