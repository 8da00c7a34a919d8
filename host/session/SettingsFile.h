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
// Reading checks the document's shape only; SettingsValidator checks the values.
class SettingsFile
{
public:
    using Values = QVector<QPair<QString, QVariant>>;

    // A settings file is a few hundred bytes; anything past this is not one.
    static constexpr qint64 maximumSize = 1024 * 1024;

    static QByteArray toJson(const QString& nodeType, const QVector<QVariantMap>& records);
    // Throws CommonException saying what is wrong with the document. `nodeType`, when given,
    // receives the document's "node" (empty when it has none).
    static Values fromJson(const QByteArray& json, QString* nodeType = nullptr);

    // Throw CommonException naming the file and the reason. read() takes only a regular file
    // of at most maximumSize bytes, and never reads more than that.
    static void write(const QString& fileName, const QString& nodeType, const QVector<QVariantMap>& records);
    static Values read(const QString& fileName, QString* nodeType = nullptr);
};
