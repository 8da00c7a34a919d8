#include "data/AxisUnit.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

namespace {

// Lengths by their lower-case spellings, each with the text a scale bar prints.
QString knownLength(const QString& word)
{
    static const QHash<QString, QString> lengths = [] {
        QHash<QString, QString> table;
        const auto add = [&table](const QString& printed, const QStringList& spellings) {
            for (const QString& spelling : spellings)
                table.insert(spelling, printed);
        };
        // The micro sign (U+00B5) and the Greek mu (U+03BC) both appear in column names.
        add(QStringLiteral("\u00b5m"),
            {QStringLiteral("um"), QStringLiteral("\u00b5m"), QStringLiteral("\u03bcm"), QStringLiteral("micron"),
             QStringLiteral("microns"), QStringLiteral("micrometer"), QStringLiteral("micrometers"),
             QStringLiteral("micrometre"), QStringLiteral("micrometres")});
        add(QStringLiteral("nm"), {QStringLiteral("nm"), QStringLiteral("nanometer"), QStringLiteral("nanometers"),
                                   QStringLiteral("nanometre"), QStringLiteral("nanometres")});
        add(QStringLiteral("mm"), {QStringLiteral("mm"), QStringLiteral("millimeter"), QStringLiteral("millimeters"),
                                   QStringLiteral("millimetre"), QStringLiteral("millimetres")});
        add(QStringLiteral("cm"), {QStringLiteral("cm"), QStringLiteral("centimeter"), QStringLiteral("centimeters"),
                                   QStringLiteral("centimetre"), QStringLiteral("centimetres")});
        add(QStringLiteral("m"), {QStringLiteral("m"), QStringLiteral("meter"), QStringLiteral("meters"),
                                  QStringLiteral("metre"), QStringLiteral("metres")});
        add(QStringLiteral("pm"), {QStringLiteral("pm"), QStringLiteral("picometer"), QStringLiteral("picometers"),
                                   QStringLiteral("picometre"), QStringLiteral("picometres")});
        add(QStringLiteral("\u00c5"), {QStringLiteral("\u00e5"), QStringLiteral("\u212b"), QStringLiteral("angstrom"),
                                       QStringLiteral("angstroms")});
        add(QStringLiteral("px"), {QStringLiteral("px"), QStringLiteral("pixel"), QStringLiteral("pixels")});
        return table;
    }();
    return lengths.value(word.toLower());
}

// Words that say what a coordinate column holds rather than what it is measured in.
bool isQualifier(const QString& word)
{
    static const QStringList words{QStringLiteral("index"),      QStringLiteral("idx"),   QStringLiteral("id"),
                                   QStringLiteral("no"),         QStringLiteral("nr"),    QStringLiteral("number"),
                                   QStringLiteral("count"),      QStringLiteral("pos"),   QStringLiteral("position"),
                                   QStringLiteral("coordinate"), QStringLiteral("coord"), QStringLiteral("value")};
    return words.contains(word.toLower());
}

bool hasLetter(const QString& text)
{
    for (const QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

// "x_um", "pos_x_um", "xUm", "x um", "x_um index": the last word that is not a qualifier,
// when it is a known length and something stands before it.
QString unitWord(const QString& name)
{
    QString spaced = name;
    // Camel case: a capital after a lower-case letter or digit starts a word ("xUm"), and so does
    // a capital followed by a lower-case letter after another capital ("posXUm").
    static const QRegularExpression camel(QStringLiteral("([\\p{Ll}0-9])(\\p{Lu})"));
    static const QRegularExpression capitals(QStringLiteral("(\\p{Lu})(\\p{Lu}\\p{Ll})"));
    spaced.replace(camel, QStringLiteral("\\1 \\2"));
    spaced.replace(capitals, QStringLiteral("\\1 \\2"));
    static const QRegularExpression separators(QStringLiteral("[\\s_\\-.:,;]+"));
    QStringList words = spaced.split(separators, Qt::SkipEmptyParts);
    while (!words.isEmpty() && isQualifier(words.last()))
        words.removeLast();
    if (words.size() < 2)
        return QString();
    return knownLength(words.last());
}

} // namespace

QString AxisUnit::fromName(const QString& column)
{
    const QString name = column.trimmed();
    // "X (µm)", "x [um]", "x {mm}": what the brackets at the end hold.
    static const QRegularExpression bracketed(
        QStringLiteral("^(.*\\S)\\s*(?:\\(\\s*([^()\\[\\]{}]*?)\\s*\\)|\\[\\s*([^()\\[\\]{}]*?)\\s*\\]|"
                       "\\{\\s*([^()\\[\\]{}]*?)\\s*\\})$"));
    const QRegularExpressionMatch inBrackets = bracketed.match(name);
    if (inBrackets.hasMatch()) {
        QString inside;
        for (int group = 2; group <= 4 && inside.isEmpty(); ++group)
            inside = inBrackets.captured(group);
        const QString known = knownLength(inside);
        if (!known.isEmpty())
            return known;
        if (!inside.isEmpty() && hasLetter(inside) && !isQualifier(inside) && check(inside).isEmpty())
            return inside;
        return QString();
    }
    // "x / mm", the way a quantity and its unit are written in tables: known lengths only, as
    // a slash in a name may as well be a ratio.
    static const QRegularExpression slashed(QStringLiteral("^(.*\\S)\\s*/\\s*(\\S+)$"));
    const QRegularExpressionMatch afterSlash = slashed.match(name);
    if (afterSlash.hasMatch())
        return knownLength(afterSlash.captured(2));
    return unitWord(name);
}

QString AxisUnit::shared(const QString& xColumn, const QString& yColumn)
{
    const QString x = fromName(xColumn);
    return !x.isEmpty() && x == fromName(yColumn) ? x : QString();
}

QString AxisUnit::noSharedUnitText(const QString& xColumn, const QString& yColumn)
{
    return QStringLiteral("X \"%1\" and Y \"%2\" share no unit by their names (such as x_um and y_um)")
        .arg(xColumn, yColumn);
}

QString AxisUnit::printed(const QString& unit)
{
    const QString trimmed = unit.trimmed();
    const QString known = knownLength(trimmed);
    return known.isEmpty() ? trimmed : known;
}

QString AxisUnit::check(const QString& unit)
{
    if (unit.size() > maximumLength)
        return QStringLiteral("a unit has at most %1 characters").arg(maximumLength);
    for (const uint c : unit.toUcs4()) {
        if (!QChar::isPrint(c))
            return QStringLiteral("a unit holds no control characters");
    }
    return QString();
}
