#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

// The node's settings as a small JSON document: the node type and its property records' "name"
// and "value", in the node's order:
//   {"node": "MappingNode", "properties": [{"name": "title", "value": "Mapping"}, ...]}
class SettingsFile
{
public:
    using Values = QVector<QPair<QString, QVariant>>;

    static QByteArray toJson(const QString& nodeType, const QVector<QVariantMap>& records);
    // Throws CommonException saying what is wrong with the document.
    static Values fromJson(const QByteArray& json);

    // Throw CommonException naming the file and the reason.
    static void write(const QString& fileName, const QString& nodeType, const QVector<QVariantMap>& records);
    static Values read(const QString& fileName);
};
