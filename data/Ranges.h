#pragma once

#include "data/Range.h"

#include <QMetaType>
#include <QVector>

// An implicitly shared list of named intervals.
class Ranges : public QVector<Range>
{
public:
    using QVector<Range>::QVector;
};

Q_DECLARE_METATYPE(Ranges)
