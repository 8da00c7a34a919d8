/*
 * Saves and loads a node's settings as a JSON document. toJson() and fromJson() convert between
 * property records and the document. write() saves through QSaveFile. read() opens the file
 * defensively, bounds its size, and passes the bytes to fromJson(). Every failure becomes a
 * CommonException whose message names the file.
 */
#include "host/session/SettingsFile.h"

#include "data/CommonException.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray SettingsFile::toJson(const QString& nodeType, const QVector<QVariantMap>& records)
{
    QJsonArray properties;
    for (const QVariantMap& record : records) {
        QJsonObject entry;
        // A record without "name" is written with an empty name, which fromJson() later refuses.
        entry.insert(QStringLiteral("name"), record.value(QStringLiteral("name")).toString());
        // The variant is converted by QJsonValue::fromVariant, so its JSON type follows the
        // variant's type.
        entry.insert(QStringLiteral("value"), QJsonValue::fromVariant(record.value(QStringLiteral("value"))));
        properties.append(entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("node"), nodeType);
    root.insert(QStringLiteral("properties"), properties);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

SettingsFile::Values SettingsFile::fromJson(const QByteArray& json, QString* nodeType)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw CommonException(
            QStringLiteral("not valid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString()));
    }
    // For a document that is not an object, object() is empty, so `properties` is undefined and
    // the check below refuses it.
    const QJsonValue properties = document.object().value(QStringLiteral("properties"));
    if (!document.isObject() || !properties.isArray())
        throw CommonException(QStringLiteral("not a settings file: no \"properties\" list"));
    // A missing "node" gives an empty string; the caller decides whether that type is acceptable.
    if (nodeType)
        *nodeType = document.object().value(QStringLiteral("node")).toString();
    Values values;
    const QJsonArray list = properties.toArray();
    // An entry that is not an object reads as an empty object and fails the name check. The
    // message counts from 1, so a third entry without "value" is reported as "property 3".
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject entry = list.at(i).toObject();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        if (!name.isString() || name.toString().isEmpty() || !entry.contains(QStringLiteral("value")))
            throw CommonException(QStringLiteral("property %1 has no \"name\" and \"value\"").arg(i + 1));
        // Order and duplicate names are kept as written; nothing here merges them.
        values.append({name.toString(), entry.value(QStringLiteral("value")).toVariant()});
    }
    return values;
}

void SettingsFile::write(const QString& fileName, const QString& nodeType, const QVector<QVariantMap>& records)
{
    // Written aside and renamed, so a failed save leaves the previous file whole.
    QSaveFile file(fileName);
    // commit() renames the temporary file over the target only when every step before it
    // succeeded.
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson(nodeType, records)) < 0 || !file.commit())
        throw CommonException(QStringLiteral("%1: cannot write the settings: %2").arg(fileName, file.errorString()));
}

SettingsFile::Values SettingsFile::read(const QString& fileName, QString* nodeType)
{
    // The lambda only builds the exception; each caller throws it, after closing the descriptor
    // where it needs to.
    const auto refuse = [&fileName](const QString& reason) {
        return CommonException(QStringLiteral("%1: cannot read the settings: %2").arg(fileName, reason));
    };
    // Opened without blocking and checked on the open descriptor: a FIFO without a writer would
    // block the open, /dev/zero never ends, and a file swapped after a look at its name is the
    // one read.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw refuse(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status
    {
    };
    // The type is checked on the open descriptor, not on the path, so a FIFO, a device or a folder
    // is refused before any read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw refuse(S_ISDIR(status.st_mode) ? QStringLiteral("a folder, not a file")
                                             : QStringLiteral("not a regular file"));
    }
    QFile file;
    // With AutoCloseHandle, QFile owns the descriptor from here on and closes it on every later
    // throw.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw refuse(file.errorString());
    }
    // No more than the limit is read, so a file growing meanwhile is still bounded.
    const QByteArray content = file.read(maximumSize + 1);
    // One byte past the limit is read, so a file that grew beyond maximumSize after fstat still
    // shows up. Example: a limit of 1048576 that reads 1048577 bytes is refused, whichever of the
    // two sizes is larger.
    if (qint64(status.st_size) > maximumSize || content.size() > maximumSize) {
        throw refuse(QStringLiteral("%1 bytes, more than the %2 a settings file may have")
                         .arg(qMax(qint64(status.st_size), qint64(content.size())))
                         .arg(maximumSize));
    }
    try {
        return fromJson(content, nodeType);
    } catch (const CommonException& e) {
        // fromJson() does not know the file, so its message is prefixed with the file's name.
        throw CommonException(QStringLiteral("%1: %2").arg(fileName, e.message()));
    }
}
