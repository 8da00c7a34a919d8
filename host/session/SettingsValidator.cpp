/*
 * Decides which stored settings may reach the mapping node. problem() judges one key and value.
 * check() splits a list into accepted values and readable refusals. checkDocument() and
 * checkFile() first refuse a whole document that is too large, malformed or of another node type,
 * then run check() and prefix each refusal with the source. Keys it does not know always pass.
 */
#include "host/session/SettingsValidator.h"

#include "data/CommonException.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>

#include <cmath>

const QString SettingsValidator::nodeType = QStringLiteral("MappingNode");

namespace {

bool isText(const QVariant& value)
{
    // Only a real string counts; a number that would convert to text does not.
    return value.userType() == QMetaType::QString;
}

bool isKey(const QString& key, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        if (key == QLatin1String(k))
            return true;
    }
    return false;
}

} // namespace

QString SettingsValidator::Outcome::message() const
{
    // A document error hides the refusals, since none were checked.
    return documentError.isEmpty() ? refusals.join(QStringLiteral("; ")) : documentError;
}

double SettingsValidator::scale(const QVariant& value)
{
    // NaN is the single "not acceptable" answer, which problem() tests with isnan.
    const double nan = std::nan("");
    double number = nan;
    bool ok = false;
    switch (value.userType()) {
    // The text is trimmed and read in the C locale, so " 2.5 " is accepted and "2,5" is not.
    case QMetaType::QString:
        // The node writes numbers in the C locale ("2.5"); a decimal comma is not one.
        number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        break;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = value.toDouble(&ok);
        break;
    // Booleans, lists, maps and invalid variants fall through with ok false and become NaN.
    default:
        break;
    }
    // Both ends are inclusive: 1000 passes, while 0.00005, infinity and 1001 are refused.
    if (!ok || !std::isfinite(number) || number < minimumScale || number > maximumScale)
        return nan;
    return number;
}

QString SettingsValidator::problem(const QString& key, const QVariant& value)
{
    if (isKey(key, {"xScale", "yScale"})) {
        if (std::isnan(scale(value)))
            return QStringLiteral("needs a number from %1 to %2").arg(minimumScale).arg(maximumScale);
    } else if (key == QLatin1String("smooth")) {
        // A real bool, or exactly the text "true" or "false"; "True" or "1" is refused.
        const bool flag = value.userType() == QMetaType::Bool;
        const bool text = isText(value)
                          && (value.toString() == QLatin1String("true") || value.toString() == QLatin1String("false"));
        if (!flag && !text)
            return QStringLiteral("needs \"true\" or \"false\"");
    } else if (isKey(key, {"title", "xAxis", "yAxis", "zAxis"})) {
        if (!isText(value))
            return QStringLiteral("needs a text");
    }
    // Any other key gets an empty answer and is accepted unchanged.
    return QString();
}

QString SettingsValidator::quoted(const QVariant& value)
{
    // An array of one, written compactly and unwrapped: strings come quoted, numbers as numbers.
    QString text = QString::fromUtf8(
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact));
    // Dropping the first and last character removes the brackets. Example: the string abc becomes
    // ["abc"] and then "abc" with its quotes.
    text = text.mid(1, text.size() - 2);
    if (!value.isValid())
        text = QStringLiteral("null");
    // Longer texts keep their first 60 characters, followed by "...".
    const int longest = 60;
    if (text.size() > longest)
        text = text.left(longest) + QStringLiteral("...");
    return text;
}

SettingsValidator::Outcome SettingsValidator::check(const SettingsFile::Values& values)
{
    Outcome outcome;
    // Each entry lands in exactly one of the two lists, in the order it was given.
    for (const auto& entry : values) {
        const QString why = problem(entry.first, entry.second);
        if (why.isEmpty())
            outcome.accepted.append(entry);
        else
            outcome.refusals.append(
                QStringLiteral("setting \"%1\" = %2 refused: %3").arg(entry.first, quoted(entry.second), why));
    }
    return outcome;
}

namespace {

SettingsValidator::Outcome checkRead(const QString& source, const QString& type, const SettingsFile::Values& values)
{
    SettingsValidator::Outcome outcome;
    // A file without "node" has an empty type and is refused here as well; none of its values is
    // checked.
    if (type != SettingsValidator::nodeType) {
        outcome.documentError = QStringLiteral("%1: settings of node type \"%2\", not \"%3\"")
                                    .arg(source, type, SettingsValidator::nodeType);
        return outcome;
    }
    outcome = SettingsValidator::check(values);
    for (QString& refusal : outcome.refusals)
        refusal.prepend(source + QStringLiteral(": "));
    return outcome;
}

} // namespace

SettingsValidator::Outcome SettingsValidator::checkDocument(const QByteArray& json, const QString& source)
{
    // The same limit as SettingsFile::read(), checked before any parsing.
    if (json.size() > SettingsFile::maximumSize) {
        Outcome outcome;
        outcome.documentError = QStringLiteral("%1: %2 bytes, more than the %3 a settings file may have")
                                    .arg(source)
                                    .arg(json.size())
                                    .arg(SettingsFile::maximumSize);
        return outcome;
    }
    QString type;
    SettingsFile::Values values;
    try {
        values = SettingsFile::fromJson(json, &type);
    } catch (const CommonException& e) {
        Outcome outcome;
        outcome.documentError = QStringLiteral("%1: %2").arg(source, e.message());
        return outcome;
    }
    return checkRead(source, type, values);
}

SettingsValidator::Outcome SettingsValidator::checkFile(const QString& fileName)
{
    QString type;
    SettingsFile::Values values;
    try {
        // read() already names the file in its message, so the message is not prefixed again.
        values = SettingsFile::read(fileName, &type);
    } catch (const CommonException& e) {
        Outcome outcome;
        outcome.documentError = e.message();
        return outcome;
    }
    return checkRead(fileName, type, values);
}
