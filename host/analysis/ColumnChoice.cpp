/*
 * Judges what each metadata column holds by sampling its values, ranks column names against an
 * axis letter, and combines both to pick the X, Y and colour columns. describe classifies every
 * column once, and byName and firstOf search that list. choose takes the preferred columns first,
 * then names, then the first whole-number columns. positions and whyNoPair are built on choose,
 * and sameScale checks unit names before it checks kinds.
 */
#include "host/analysis/ColumnChoice.h"

#include "data/AxisUnit.h"
#include "data/MetadataTable.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

// The words of a column name: split at anything but letters and digits, between letters and
// digits, and where a lower-case letter meets an upper-case one ("PosX" -> pos, x).
QStringList words(const QString& name)
{
    QStringList result;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty())
            result << word.toLower();
        word.clear();
    };
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!c.isLetterOrNumber()) {
            flush();
            continue;
        }
        if (!word.isEmpty()) {
            const QChar previous = word.back();
            // A word breaks where digits meet letters and where a lower-case letter is followed by
            // an upper-case one; "PosX1" yields pos, x and 1.
            if (previous.isDigit() != c.isDigit() || (previous.isLower() && c.isUpper()))
                flush();
        }
        word += c;
    }
    flush();
    return result;
}

bool isNumeric(ColumnChoice::Kind kind)
{
    return kind == ColumnChoice::Integral || kind == ColumnChoice::Numeric;
}

struct Column
{
    QString name;
    ColumnChoice::Kind kind;
};

QVector<Column> describe(const MetadataTable& table)
{
    QVector<Column> columns;
    for (const QString& name : table.columnNames())
        columns.append({name, ColumnChoice::kindOf(table, name)});
    return columns;
}

// The best column named after the axis, whole numbers before other numbers among equal names,
// then the first; `taken` is never chosen.
QString byName(const QVector<Column>& columns, QChar axis, const QString& taken)
{
    QString best;
    int bestScore = 0;
    for (const Column& column : columns) {
        if (column.name == taken || column.kind == ColumnChoice::Text)
            continue;
        const int rank = ColumnChoice::nameRank(column.name, axis);
        if (rank == 0)
            continue;
        // An exact axis name scores 4 and a word match 2, plus 1 unless the kind is Numeric. An
        // exact name holding whole numbers (5) therefore beats an exact name holding fractions
        // (4). The strict comparison keeps the first column among equal scores.
        const int score = rank * 2 + (column.kind == ColumnChoice::Numeric ? 0 : 1);
        if (score > bestScore) {
            bestScore = score;
            best = column.name;
        }
    }
    return best;
}

QString firstOf(const QVector<Column>& columns, bool (*wanted)(ColumnChoice::Kind), const QStringList& taken)
{
    for (const Column& column : columns) {
        if (wanted(column.kind) && !taken.contains(column.name))
            return column.name;
    }
    return QString();
}

} // namespace

ColumnChoice::Kind ColumnChoice::kindOf(const MetadataTable& table, const QString& column)
{
    const int index = table.columnNames().indexOf(column);
    // Only the first sampledRows rows are read. A missing column or an empty table gives NoValues.
    const qint64 count = std::min(table.rows(), sampledRows);
    if (index < 0 || count <= 0)
        return NoValues;
    std::unique_ptr<double[]> values(new double[size_t(count)]);
    std::unique_ptr<bool[]> ok(new bool[size_t(count)]);
    table.readReals(index, 0, count, values.get(), ok.get());
    Kind kind = NoValues;
    qint64 texts = 0, numbers = 0;
    for (qint64 row = 0; row < count; ++row) {
        if (!ok[row]) {
            // An empty cell says nothing; anything else that is not a number is text.
            const QVariant cell = table.value(row, column);
            // Cells that fail to read as numbers are looked up again, so that empty cells can be
            // told apart from text.
            if (cell.isValid() && !cell.toString().isEmpty())
                ++texts;
            continue;
        }
        ++numbers;
        const double v = values[row];
        // Whole as the node counts it: a number that an int holds exactly.
        const bool whole = std::isfinite(v) && v == std::trunc(v) && v >= double(INT_MIN) && v <= double(INT_MAX);
        if (!whole)
            kind = Numeric;
        else if (kind == NoValues)
            kind = Integral;
    }
    // Numbers with a few unreadable cells are still numbers (the mapping leaves those rows out).
    return texts > 0 && texts >= numbers ? Text : kind;
}

int ColumnChoice::nameRank(const QString& name, QChar axis)
{
    const QString letter = QString(axis.toLower());
    // Surrounding spaces and case are ignored, so " X " ranks 2 for the axis 'x'.
    if (name.trimmed().toLower() == letter)
        return 2;
    return words(name).contains(letter) ? 1 : 0;
}

ColumnChoice::Columns ColumnChoice::choose(const MetadataTable& table, const Columns& preferred)
{
    const QVector<Column> columns = describe(table);
    const auto has = [&table](const QString& name) { return !name.isEmpty() && table.hasColumn(name); };
    const auto integral = [](Kind kind) { return kind == Integral; };

    Columns chosen;
    chosen.x = has(preferred.x) ? preferred.x : QString();
    chosen.y = has(preferred.y) ? preferred.y : QString();
    // Each axis found by name excludes the column already chosen for the other, so the same column
    // is not picked for both X and Y by name.
    if (chosen.x.isEmpty())
        chosen.x = byName(columns, QLatin1Char('x'), chosen.y);
    if (chosen.y.isEmpty())
        chosen.y = byName(columns, QLatin1Char('y'), chosen.x);
    // Without names, the first columns of whole numbers, in order.
    if (chosen.x.isEmpty())
        chosen.x = firstOf(columns, integral, {chosen.y});
    if (chosen.y.isEmpty())
        chosen.y = firstOf(columns, integral, {chosen.x});

    if (has(preferred.color)) {
        chosen.color = preferred.color;
    } else {
        // Positions (x_um beside its index column) colour only when nothing else can.
        QStringList positions{chosen.x, chosen.y};
        for (const Column& column : columns) {
            if (nameRank(column.name, QLatin1Char('x')) > 0 || nameRank(column.name, QLatin1Char('y')) > 0)
                positions << column.name;
        }
        chosen.color = firstOf(columns, isNumeric, positions);
        if (chosen.color.isEmpty())
            chosen.color = firstOf(columns, isNumeric, {chosen.x, chosen.y});
        if (chosen.color.isEmpty())
            chosen.color = firstOf(columns, [](Kind kind) { return kind == Text; }, {chosen.x, chosen.y});
    }
    return chosen;
}

ColumnChoice::Columns ColumnChoice::positions(const MetadataTable& table, const Columns& preferred)
{
    const QVector<Column> columns = describe(table);
    const auto numeric = [&columns](const QString& name) {
        for (const Column& column : columns) {
            if (column.name == name)
                return isNumeric(column.kind);
        }
        return false;
    };
    const Columns chosen = choose(table, preferred);
    Columns result;
    result.x = numeric(chosen.x) ? chosen.x : QString();
    // Y is dropped if it matches the X kept here, so that it can be replaced by another numeric
    // column.
    result.y = numeric(chosen.y) && chosen.y != result.x ? chosen.y : QString();
    if (result.x.isEmpty())
        result.x = firstOf(columns, isNumeric, {result.y});
    if (result.y.isEmpty())
        result.y = firstOf(columns, isNumeric, {result.x});
    // When no pair is found, everything is returned empty, the colour included.
    if (!result.hasPair())
        return Columns();
    result.color = chosen.color;
    return result;
}

QString ColumnChoice::whyNoPair(const MetadataTable& table)
{
    const QVector<Column> columns = describe(table);
    if (columns.isEmpty())
        return QStringLiteral("no metadata columns, only spectra");
    QStringList whole;
    for (const Column& column : columns) {
        if (column.kind == Integral)
            whole << column.name;
    }
    QStringList names;
    for (const Column& column : columns)
        names << column.name;
    const Columns chosen = choose(table);
    // Exactly one axis was found here, and the message names the axis that is still missing.
    if (!chosen.x.isEmpty() || !chosen.y.isEmpty()) {
        return QStringLiteral("only one coordinate column (%1) and no second one named %2 or of whole numbers")
            .arg(chosen.x.isEmpty() ? chosen.y : chosen.x,
                 chosen.x.isEmpty() ? QStringLiteral("x") : QStringLiteral("y"));
    }
    const QString found = whole.isEmpty() ? QStringLiteral("no column of whole numbers")
                                          : QStringLiteral("one column of whole numbers (%1)").arg(whole.first());
    return QStringLiteral("no X and Y columns to map: %1 and none named x or y among %2")
        .arg(found, names.join(QStringLiteral(", ")));
}

bool ColumnChoice::sameScale(const MetadataTable& table, const QString& x, const QString& y)
{
    // A non-empty answer from AxisUnit::shared means the names share a unit, and then the column
    // values are not sampled.
    if (!AxisUnit::shared(x, y).isEmpty())
        return true;
    return kindOf(table, x) == Integral && kindOf(table, y) == Integral;
}
