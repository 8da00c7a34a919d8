/*
 * Serves typed entries as a repeated numeric sequence: the count and the mapping of an index to an
 * entry come from SequenceRepeats over the entry list, and every number goes through number().
 */
#include "charts/SequenceGeneratorUserValues.h"

#include <limits>

qint64 SequenceGeneratorUserValues::count() const
{
    return m_repeats.total(m_entries.size());
}

QString SequenceGeneratorUserValues::entry(qint64 index) const
{
    if (m_entries.isEmpty() || index < 0)
        return QString();
    // With entries 1 and 2 and a member count of 2, index 3 gives (3 / 2) % 2 = 1, the entry 2.
    return m_entries.at(static_cast<int>(m_repeats.baseIndex(index, m_entries.size())));
}

double SequenceGeneratorUserValues::value(qint64 index) const
{
    return number(entry(index));
}

double SequenceGeneratorUserValues::start() const
{
    return m_entries.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : number(m_entries.first());
}

void SequenceGeneratorUserValues::setStart(double start)
{
    // An empty list gets one entry first, which then serves as both the start and the end.
    if (m_entries.isEmpty())
        m_entries.append(QString());
    // Seventeen significant digits make the text read back as the same double.
    m_entries.first() = QString::number(start, 'g', 17);
}

double SequenceGeneratorUserValues::end() const
{
    return m_entries.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : number(m_entries.last());
}

void SequenceGeneratorUserValues::setEnd(double end)
{
    if (m_entries.isEmpty())
        m_entries.append(QString());
    m_entries.last() = QString::number(end, 'g', 17);
}

double SequenceGeneratorUserValues::number(const QString& entry)
{
    bool ok = false;
    const double value = entry.toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}
