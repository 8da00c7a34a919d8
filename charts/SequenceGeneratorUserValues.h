#pragma once

#include "data/PlatformExport.h"

#include "charts/ISequenceGenerator.h"
#include "charts/SequenceRepeats.h"

#include <QStringList>

// A sequence typed by a user: the entries as text, repeated as SequenceRepeats says. An entry
// that is not a number (the empty entry included) gives NaN, so it never passes for 0.
class PLATFORM_EXPORT SequenceGeneratorUserValues : public ISequenceGenerator<double>
{
public:
    qint64 count() const override;
    double value(qint64 index) const override;
    // The entry behind value(index).
    QString entry(qint64 index) const;

    // The ends are the first and the last entry; setting one replaces that entry.
    double start() const override;
    void setStart(double start) override;
    double end() const override;
    void setEnd(double end) override;

    const QStringList& entries() const { return m_entries; }
    void setEntries(const QStringList& entries) { m_entries = entries; }
    const SequenceRepeats& repeats() const { return m_repeats; }
    void setRepeats(const SequenceRepeats& repeats) { m_repeats = repeats; }

    // The number an entry stands for, NaN when it is not one.
    static double number(const QString& entry);

private:
    QStringList m_entries;
    SequenceRepeats m_repeats;
};
