/*
 * Checks, stores and converts the map display options. check() is the one test of soundness:
 * setValues() refuses what it rejects, and parseRange() runs it on a parsed copy before
 * committing. The parsers and the text writers are inverse forms, and toVariantMap() and
 * fromVariantMap() reuse them, so settings read back through the same code as the command line.
 * reportAxes() and reportMap() store the node's latest report and pass it on as a signal.
 */
#include "data/ViewOptions.h"

#include "data/AxisUnit.h"
#include "data/ColorMap.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// parseColorMap() strips this suffix to set reversed, and colorMapText() appends it again.
const QString reversedSuffix = QStringLiteral("-reversed");

// Numbers on the command line and in settings are written the C way ("0.5"), never with a
// decimal comma; anything else is refused rather than guessed.
bool toNumber(const QString& text, double& value)
{
    // The C locale reads '.' as the decimal point whatever the system locale, and rejecting group
    // separators makes "1,000" fail instead of reading as 1000.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    value = c.toDouble(text.trimmed(), &ok);
    // A result that is not finite is refused as well.
    return ok && std::isfinite(value);
}

} // namespace

bool ViewOptions::Values::operator==(const Values& other) const
{
    // Compares every field, equalScaleChosen included, so setValues() emits on any change at all.
    return colorMap == other.colorMap && reversed == other.reversed && rangeMode == other.rangeMode
           && rangeLow == other.rangeLow && rangeHigh == other.rangeHigh && gridOver == other.gridOver
           && equalScale == other.equalScale && equalScaleChosen == other.equalScaleChosen && scaleBar == other.scaleBar
           && scaleBarUnit == other.scaleBarUnit;
}

bool ViewOptions::Values::sameColors(const Values& other) const
{
    // Only the fields that decide colours; the bounds are compared whatever the range mode.
    return colorMap == other.colorMap && reversed == other.reversed && rangeMode == other.rangeMode
           && rangeLow == other.rangeLow && rangeHigh == other.rangeHigh;
}

QString ViewOptions::Values::scaleBarUnitFor(const QString& xColumn, const QString& yColumn) const
{
    // An explicit unit wins; when its printed form is empty, the unit the two column names share
    // is used instead.
    const QString unit = AxisUnit::printed(scaleBarUnit);
    return unit.isEmpty() ? AxisUnit::shared(xColumn, yColumn) : unit;
}

ViewOptions::ViewOptions(QObject* parent)
    : QObject(parent)
{
}

ViewOptions::~ViewOptions() = default;

QString ViewOptions::defaultColorMap()
{
    return QStringLiteral("blue-green-red");
}

QString ViewOptions::check(const Values& values)
{
    // The colour map is checked first, then the unit, then the range, so only the first problem is
    // reported.
    if (!ColorMap::find(values.colorMap))
        return QStringLiteral("unknown colour map \"%1\" (choose one of %2)")
            .arg(values.colorMap, ColorMap::names().join(QStringLiteral(", ")));
    const QString unitProblem = AxisUnit::check(values.scaleBarUnit);
    if (!unitProblem.isEmpty())
        return QStringLiteral("bad scale bar unit: %1").arg(unitProblem);
    const double low = values.rangeLow;
    const double high = values.rangeHigh;
    switch (values.rangeMode) {
    case FullRange:
        return QString();
    case Percentiles:
        // Written negated so that NaN fails, as every comparison with NaN is false. For example,
        // p50,p50 fails because low is not below high.
        if (!(low >= 0.0 && high <= 100.0 && low < high))
            return QStringLiteral("percentiles must satisfy 0 <= low < high <= 100");
        return QString();
    case ManualRange:
        // 250:0 fails on order; the finite checks keep infinities out, which no bound would.
        if (!std::isfinite(low) || !std::isfinite(high) || !(low < high))
            return QStringLiteral("the range's minimum must be below its maximum, both finite");
        return QString();
    }
    // Reached only by a rangeMode outside the three enumerators.
    return QStringLiteral("unknown range kind");
}

bool ViewOptions::setValues(const Values& values)
{
    // Refusal comes before the equality test, and equal values return true without emitting
    // changed().
    if (!check(values).isEmpty())
        return false;
    if (values == m_values)
        return true;
    m_values = values;
    emit changed();
    return true;
}

void ViewOptions::reportAxes(const QString& xColumn, const QString& yColumn)
{
    // Stored before the signal, so a receiver can read reportedXColumn() during it; the signal is
    // emitted even when nothing changed.
    m_xColumn = xColumn;
    m_yColumn = yColumn;
    emit axesReported(xColumn, yColumn);
}

void ViewOptions::reportMap(qint64 rowsWithoutFiniteValue)
{
    m_rowsWithoutFiniteValue = rowsWithoutFiniteValue;
    emit mapReported(rowsWithoutFiniteValue);
}

QString ViewOptions::noFiniteValueText(qint64 rows)
{
    // Only exactly 1 takes the singular; 0 reads "0 rows have ...".
    return rows == 1 ? QStringLiteral("1 row has no finite value (NaN or infinite)")
                     : QStringLiteral("%1 rows have no finite value (NaN or infinite)").arg(rows);
}

QString ViewOptions::parseColorMap(const QString& text, Values& values)
{
    QString name = text.trimmed();
    bool reversed = false;
    // The suffix is matched after trimming and case-sensitively; the error message quotes the text
    // untrimmed.
    if (name.endsWith(reversedSuffix)) {
        reversed = true;
        name.chop(reversedSuffix.size());
    }
    if (!ColorMap::find(name))
        return QStringLiteral("unknown colour map \"%1\" (choose one of %2, each also as NAME-reversed)")
            .arg(text, ColorMap::names().join(QStringLiteral(", ")));
    // values is written only on success; an unknown name leaves both fields as they were.
    values.colorMap = name;
    values.reversed = reversed;
    return QString();
}

QString ViewOptions::parseRange(const QString& text, Values& values)
{
    const QString t = text.trimmed();
    // Works on a copy, so a parse that fails, or one that check() rejects, leaves values
    // unchanged.
    Values parsed = values;
    if (t == QLatin1String("full")) {
        parsed.rangeMode = FullRange;
    } else if (t.startsWith(QLatin1Char('p')) && t.count(QLatin1Char(',')) == 1) {
        const QStringList parts = t.mid(1).split(QLatin1Char(','));
        QString upper = parts.at(1).trimmed();
        if (upper.startsWith(QLatin1Char('p')))
            upper.remove(0, 1);
        if (!toNumber(parts.at(0), parsed.rangeLow) || !toNumber(upper, parsed.rangeHigh))
            return QStringLiteral("bad range \"%1\": percentiles are written pLO,pHI, e.g. p1,p99").arg(text);
        parsed.rangeMode = Percentiles;
    } else if (t.count(QLatin1Char(':')) == 1) {
        const QStringList parts = t.split(QLatin1Char(':'));
        if (!toNumber(parts.at(0), parsed.rangeLow) || !toNumber(parts.at(1), parsed.rangeHigh))
            return QStringLiteral("bad range \"%1\": a manual range is written MIN:MAX, e.g. 0:250").arg(text);
        parsed.rangeMode = ManualRange;
    } else {
        return QStringLiteral("bad range \"%1\": use full, pLO,pHI or MIN:MAX").arg(text);
    }
    // check() judges the whole copy, so an unknown colour map or unit already in values also fails
    // the range.
    const QString problem = check(parsed);
    if (!problem.isEmpty())
        return QStringLiteral("bad range \"%1\": %2").arg(text, problem);
    values = parsed;
    return QString();
}

QString ViewOptions::rangeText(const Values& values)
{
    switch (values.rangeMode) {
    case Percentiles:
        // Seventeen significant digits bring a double back unchanged through parseRange(); 0.1
        // prints as 0.10000000000000001.
        return QStringLiteral("p%1,p%2").arg(values.rangeLow, 0, 'g', 17).arg(values.rangeHigh, 0, 'g', 17);
    case ManualRange:
        return QStringLiteral("%1:%2").arg(values.rangeLow, 0, 'g', 17).arg(values.rangeHigh, 0, 'g', 17);
    default:
        return QStringLiteral("full");
    }
}

QString ViewOptions::colorMapText(const Values& values)
{
    return values.reversed ? values.colorMap + reversedSuffix : values.colorMap;
}

QVariantMap ViewOptions::toVariantMap(const Values& values)
{
    // The colour map and the range are stored as text, so reading them back goes through the
    // command-line parsers.
    return {{QStringLiteral("colorMap"), colorMapText(values)},
            {QStringLiteral("range"), rangeText(values)},
            {QStringLiteral("gridOver"), values.gridOver},
            {QStringLiteral("equalScale"), values.equalScale},
            {QStringLiteral("equalScaleChosen"), values.equalScaleChosen},
            {QStringLiteral("scaleBar"), values.scaleBar},
            {QStringLiteral("scaleBarUnit"), values.scaleBarUnit}};
}

ViewOptions::Values ViewOptions::fromVariantMap(const QVariantMap& map)
{
    Values values;
    // Each key on its own: a bad one falls back to its default and leaves the others.
    const QVariant colorMap = map.value(QStringLiteral("colorMap"));
    // The type is checked exactly: a number under colorMap, or a string under gridOver, is skipped
    // rather than converted. A failed parse leaves the default, and its message is dropped.
    if (colorMap.type() == QVariant::String)
        parseColorMap(colorMap.toString(), values);
    const QVariant range = map.value(QStringLiteral("range"));
    if (range.type() == QVariant::String)
        parseRange(range.toString(), values);
    const QVariant gridOver = map.value(QStringLiteral("gridOver"));
    if (gridOver.type() == QVariant::Bool)
        values.gridOver = gridOver.toBool();
    const QVariant equalScale = map.value(QStringLiteral("equalScale"));
    if (equalScale.type() == QVariant::Bool)
        values.equalScale = equalScale.toBool();
    const QVariant equalScaleChosen = map.value(QStringLiteral("equalScaleChosen"));
    // A stored equalScaleChosen is taken as it is, and only its absence falls back to equalScale.
    if (equalScaleChosen.type() == QVariant::Bool)
        values.equalScaleChosen = equalScaleChosen.toBool();
    else
        // Kept before the host chose equal scale by the columns: it was off unless someone
        // switched it on, so only "on" was a choice.
        values.equalScaleChosen = values.equalScale;
    const QVariant scaleBar = map.value(QStringLiteral("scaleBar"));
    if (scaleBar.type() == QVariant::Bool)
        values.scaleBar = scaleBar.toBool();
    const QVariant scaleBarUnit = map.value(QStringLiteral("scaleBarUnit"));
    // The unit is checked on its own, since no other step here judges it; an unsound one leaves
    // the empty default.
    if (scaleBarUnit.type() == QVariant::String && AxisUnit::check(scaleBarUnit.toString()).isEmpty())
        values.scaleBarUnit = scaleBarUnit.toString();
    return values;
}
