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

// Relocatable by memcpy, as the QVector it is.
Q_DECLARE_TYPEINFO(Ranges, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Ranges)
