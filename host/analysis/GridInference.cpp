#include "host/analysis/GridInference.h"

#include "data/CommonException.h"
#include "data/MetadataTable.h"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// A value lying farther than this from its grid position (in steps) is not on the grid.
constexpr double snapTolerance = 1.0 / 3.0;
// Rows snapped with a larger error are counted for the report.
constexpr double roughError = 0.1;
// Sorted gaps that jump by this factor separate jitter inside a position from the step (a missing
// row doubles a gap, so the factor must stay above 2).
constexpr double jitterJump = 3.0;
constexpr int maxCandidates = 8;

struct Fit
{
    bool ok = false;
    bool fromJitter = false; // the guess came from the gaps above a jump
    double origin = 0.0;
    double step = 0.0;
    qint64 roughDistinct = 0;
};

double median(std::vector<double> v)
{
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    return v[mid];
}

// Places the sorted distinct values on a grid of roughly `guess` spacing (neighbours closer than
// half of it share a position), then fits origin and step by least squares over all of them.
Fit fitLattice(const std::vector<double>& distinct, double guess)
{
    Fit fit;
    if (!(guess > 0.0))
        return fit;
    const size_t n = distinct.size();
    std::vector<double> k(n);
    double index = 0.0;
    for (size_t i = 1; i < n; ++i) {
        index += std::round((distinct[i] - distinct[i - 1]) / guess);
        k[i] = index;
    }
    if (index == 0.0)
        return fit;
    double kMean = 0.0, vMean = 0.0;
    for (size_t i = 0; i < n; ++i) {
        kMean += k[i];
        vMean += distinct[i];
    }
    kMean /= double(n);
    vMean /= double(n);
    double sxy = 0.0, sxx = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sxy += (k[i] - kMean) * (distinct[i] - vMean);
        sxx += (k[i] - kMean) * (k[i] - kMean);
    }
    fit.step = sxy / sxx;
    if (!(fit.step > 0.0))
        return fit;
    fit.origin = vMean - fit.step * kMean;
    for (double v : distinct) {
        const double t = (v - fit.origin) / fit.step;
        const double error = std::abs(t - std::round(t));
        if (error > snapTolerance)
            return fit;
        if (error > roughError)
            ++fit.roughDistinct;
    }
    fit.ok = true;
    return fit;
}

// Step guesses: the median gap (positions without jitter, or one row per position), and for each
// large jump in the sorted gaps the median of the gaps above it, when there are at least as many
// below (jittered rows, several per position: the gaps inside a position outnumber the steps).
std::vector<std::pair<double, bool>> stepGuesses(const std::vector<double>& distinct)
{
    std::vector<double> gaps(distinct.size() - 1);
    for (size_t i = 1; i < distinct.size(); ++i)
        gaps[i - 1] = distinct[i] - distinct[i - 1];
    std::vector<std::pair<double, bool>> guesses{{median(gaps), false}};

    std::sort(gaps.begin(), gaps.end());
    std::vector<std::pair<double, size_t>> jumps; // ratio, first gap above
    for (size_t i = 0; i + 1 < gaps.size(); ++i) {
        const double ratio = gaps[i + 1] / gaps[i];
        if (ratio >= jitterJump && i + 1 >= gaps.size() - (i + 1))
            jumps.emplace_back(ratio, i + 1);
    }
    std::sort(jumps.begin(), jumps.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (jumps.size() > size_t(maxCandidates))
        jumps.resize(size_t(maxCandidates));
    for (const auto& jump : jumps)
        guesses.emplace_back(gaps[jump.second + (gaps.size() - jump.second) / 2], true);
    return guesses;
}

} // namespace

QString GridInference::indexColumnName(const QString& column)
{
    return column + QStringLiteral(" index");
}

GridInference::Axis GridInference::fit(const std::vector<double>& values)
{
    if (values.empty())
        throw CommonException(QStringLiteral("the column has no rows"));
    for (double v : values) {
        if (!std::isfinite(v))
            throw CommonException(QStringLiteral("the column holds a value that is not a finite number"));
    }
    std::vector<double> distinct(values);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    Axis axis;
    axis.rows = qint64(values.size());
    if (distinct.size() == 1) {
        axis.origin = distinct.front();
        axis.positions = 1;
        axis.indices.assign(values.size(), 0);
        return axis;
    }

    // A grid read through the jitter wins when it snaps at least half of the positions closely:
    // jitter that comes in fixed increments also fits a fine grid perfectly, but that grid has
    // most of its positions empty. Otherwise the grid that snaps most values closely wins; a
    // finer grid that fits as well is a subdivision of the true one, so ties go to the coarser.
    Fit best;
    Fit bestJitter;
    for (const auto& guess : stepGuesses(distinct)) {
        Fit fit = fitLattice(distinct, guess.first);
        if (!fit.ok)
            continue;
        fit.fromJitter = guess.second;
        if (fit.fromJitter && 2 * fit.roughDistinct <= qint64(distinct.size())
            && (!bestJitter.ok || fit.step > bestJitter.step))
            bestJitter = fit;
        if (!best.ok || fit.roughDistinct < best.roughDistinct
            || (fit.roughDistinct == best.roughDistinct && fit.step > best.step))
            best = fit;
    }
    if (bestJitter.ok)
        best = bestJitter;
    if (!best.ok) {
        throw CommonException(
            QStringLiteral("the positions do not lie on a regular grid (no step puts every value within "
                           "a third of it from a grid position)"));
    }

    axis.step = best.step;
    axis.indices.resize(values.size());
    qint64 lowest = std::numeric_limits<qint64>::max();
    qint64 highest = std::numeric_limits<qint64>::min();
    for (size_t i = 0; i < values.size(); ++i) {
        const double t = (values[i] - best.origin) / best.step;
        const qint64 index = qint64(std::llround(t));
        if (std::abs(t - double(index)) > roughError)
            ++axis.roughRows;
        axis.indices[i] = index;
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    for (qint64& index : axis.indices)
        index -= lowest;
    axis.origin = best.origin + double(lowest) * best.step;
    axis.positions = highest - lowest + 1;
    return axis;
}

std::vector<double> GridInference::readColumn(const Matrix& matrix, const QString& column)
{
    MetadataTable& table = matrix.metadata();
    const int index = table.columnNames().indexOf(column);
    if (index < 0)
        throw CommonException(QStringLiteral("there is no column '%1'").arg(column));
    const qint64 rows = qint64(matrix.rows());
    std::vector<double> values(size_t(std::max<qint64>(rows, 0)));
    std::unique_ptr<bool[]> ok(new bool[values.size()]);
    table.readReals(index, 0, rows, values.data(), ok.get());
    qint64 badRow = -1;
    for (qint64 row = 0; row < rows && badRow < 0; ++row) {
        if (!ok[size_t(row)])
            badRow = row;
    }
    if (badRow >= 0) {
        const QString text = table.value(badRow, column).toString();
        throw CommonException(
            text.isEmpty()
                ? QStringLiteral("column '%1', row %2 is empty").arg(column).arg(badRow + 1)
                : QStringLiteral("column '%1', row %2: '%3' is not a number").arg(column).arg(badRow + 1).arg(text));
    }
    return values;
}

QVector<GridInference::Axis> GridInference::apply(const Matrix& matrix, const QString& xColumn, const QString& yColumn)
{
    const QVector<Axis> axes = fitColumns(matrix, xColumn, yColumn);
    addIndexColumns(matrix, axes);
    return axes;
}

QVector<GridInference::Axis> GridInference::fitColumns(const Matrix& matrix, const QString& xColumn,
                                                       const QString& yColumn)
{
    QVector<Axis> axes;
    for (const QString& column : {xColumn, yColumn}) {
        const std::vector<double> values = readColumn(matrix, column);
        Axis axis;
        try {
            axis = fit(values);
        } catch (const CommonException& e) {
            throw CommonException(QStringLiteral("column '%1': %2").arg(column, e.message()));
        }
        axis.column = column;
        axis.indexColumn = indexColumnName(column);
        axes.append(std::move(axis));
    }
    return axes;
}

void GridInference::addIndexColumns(const Matrix& matrix, const QVector<Axis>& axes)
{
    for (const Axis& axis : axes) {
        MetadataTableColumn cells;
        cells.reserve(qint64(axis.indices.size()));
        for (qint64 index : axis.indices)
            cells.appendInteger(index);
        matrix.metadata().setColumn(axis.indexColumn, std::move(cells));
    }
}

QString GridInference::summary(const Axis& axis)
{
    if (axis.step == 0.0) {
        return QStringLiteral("%1: a single position (%2) in %3 rows")
            .arg(axis.column)
            .arg(axis.origin, 0, 'g', 6)
            .arg(axis.rows);
    }
    return QStringLiteral(
               "%1: step %2 from %3, %4 positions; %5 of %6 rows snapped with an error above 10 % of the step")
        .arg(axis.column)
        .arg(axis.step, 0, 'g', 6)
        .arg(axis.origin, 0, 'g', 6)
        .arg(axis.positions)
        .arg(axis.roughRows)
        .arg(axis.rows);
}
