#include "host/session/SettingsFile.h"

#include "data/CommonException.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

QByteArray SettingsFile::toJson(const QString& nodeType, const QVector<QVariantMap>& records)
{
    QJsonArray properties;
    for (const QVariantMap& record : records) {
        QJsonObject entry;
        entry.insert(QStringLiteral("name"), record.value(QStringLiteral("name")).toString());
        entry.insert(QStringLiteral("value"), QJsonValue::fromVariant(record.value(QStringLiteral("value"))));
        properties.append(entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("node"), nodeType);
    root.insert(QStringLiteral("properties"), properties);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

SettingsFile::Values SettingsFile::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw CommonException(
            QStringLiteral("not valid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString()));
    }
    const QJsonValue properties = document.object().value(QStringLiteral("properties"));
    if (!document.isObject() || !properties.isArray())
        throw CommonException(QStringLiteral("not a settings file: no \"properties\" list"));
    Values values;
    const QJsonArray list = properties.toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject entry = list.at(i).toObject();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        if (!name.isString() || name.toString().isEmpty() || !entry.contains(QStringLiteral("value")))
            throw CommonException(QStringLiteral("property %1 has no \"name\" and \"value\"").arg(i + 1));
        values.append({name.toString(), entry.value(QStringLiteral("value")).toVariant()});
    }
    return values;
}

void SettingsFile::write(const QString& fileName, const QString& nodeType, const QVector<QVariantMap>& records)
{
    // Written aside and renamed, so a failed save leaves the previous file whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson(nodeType, records)) < 0 || !file.commit())
        throw CommonException(QStringLiteral("%1: cannot write the settings: %2").arg(fileName, file.errorString()));
}

SettingsFile::Values SettingsFile::read(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CommonException(QStringLiteral("%1: cannot read the settings: %2").arg(fileName, file.errorString()));
    try {
        return fromJson(file.readAll());
    } catch (const CommonException& e) {
        throw CommonException(QStringLiteral("%1: %2").arg(fileName, e.message()));
    }
}
