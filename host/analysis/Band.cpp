/*
 * Turns a wavenumber range and a method into a band, names the metadata column it produces, and
 * parses bands from "LO:HI" or "LO:HI:METHOD" text; parse() builds its result through the
 * constructor, so parsed bounds end up ordered too.
 */
#include "host/analysis/Band.h"

#include <QStringList>

#include <cmath>
#include <utility>

namespace {

// Enough digits that two bands a user tells apart get two names, few enough to read.
QString numberText(double value)
{
    // Twelve significant digits with trailing zeros dropped, so 1001.5 prints as "1001.5" and 1000
    // as "1000".
    return QString::number(value, 'g', 12);
}

} // namespace

Band::Band(double low, double high, Method method)
    : m_low(low)
    , m_high(high)
    , m_method(method)
{
    // Band(1100, 1000) is stored as low 1000, high 1100.
    if (m_high < m_low)
        std::swap(m_low, m_high);
}

QString Band::columnName() const
{
    return QStringLiteral("%1-%2 %3").arg(numberText(m_low), numberText(m_high), methodName(m_method));
}

QString Band::methodName(Method method)
{
    switch (method) {
    case Peak:
        return QStringLiteral("peak");
    case MaxPosition:
        return QStringLiteral("max-position");
    case Integral:
        break;
    }
    // Integral and any value outside the enum both get this name.
    return QStringLiteral("integral");
}

std::optional<Band> Band::parse(const QString& text, QString* error)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // Writes through `error` unconditionally, so callers must pass a valid pointer.
    const auto refuse = [&](const QString& reason) {
        *error = QStringLiteral("a band is LO:HI or LO:HI:METHOD with METHOD integral, peak or max-position; "
                                "'%1' %2")
                     .arg(text, reason);
        return std::nullopt;
    };
    if (parts.size() < 2 || parts.size() > 3)
        return refuse(QStringLiteral("is not of that form"));
    double bounds[2];
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        bounds[i] = parts.at(i).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(bounds[i]))
            return refuse(QStringLiteral("has '%1', which is not a finite number").arg(parts.at(i)));
    }
    Method method = Integral;
    if (parts.size() == 3) {
        const QString name = parts.at(2).trimmed();
        // Names are compared after trimming but case-sensitively, so "Peak" is refused.
        if (name == methodName(Peak))
            method = Peak;
        else if (name == methodName(MaxPosition))
            method = MaxPosition;
        else if (name != methodName(Integral))
            return refuse(QStringLiteral("names the method '%1'").arg(parts.at(2)));
    }
    return Band(bounds[0], bounds[1], method);
}
