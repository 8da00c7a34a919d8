#pragma once

#include <QString>

// An interval with a name: one entry of Ranges, also the y extent a plot reports.
struct Range
{
    double minimum = 0.0;
    double maximum = 0.0;
    QString name;
};
