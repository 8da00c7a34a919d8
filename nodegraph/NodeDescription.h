#pragma once

#include <QString>
#include <QVariantMap>
#include <QVector>

// How a node presents itself to the host: its port signatures ("1"/"2" codes), display
// information per port method name, and its property records in display order.
struct NodeDescription
{
    QVector<QString> inputs;
    QVariantMap inputInfo;
    QVector<QString> outputs;
    QVariantMap outputInfo;
    QVector<QVariantMap> properties;
};
