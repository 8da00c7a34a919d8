#pragma once

#include <QString>

class MetadataTable;

// Which metadata columns a map uses when nobody said: X and Y by their names (x, then names such
// as x_um, pos_x, "X position", "x index"), else the first two columns of whole numbers; the
// colour from the first other numeric column (one not named after an axis when there is one),
// else the first text column (shown as categories).
// Columns the caller prefers (options, restored settings, the user's last choice) win wherever the
// table has them. Shared by the window and the render command, so both draw the same map.
class ColumnChoice
{
public:
    struct Columns
    {
        QString x;
        QString y;
        QString color;
        // X and Y are both there and different: the node can map them.
        bool hasPair() const { return !x.isEmpty() && !y.isEmpty() && x != y; }
    };

    // What a column holds, judged from its first sampledRows rows (the rows the node checks
    // before it maps): no values, whole numbers, numbers, or text (at least as many texts as
    // numbers; the numbers' rows decide otherwise, a few unreadable cells aside).
    enum Kind { NoValues, Integral, Numeric, Text };
    static constexpr qint64 sampledRows = 1000;
    static Kind kindOf(const MetadataTable& table, const QString& column);

    // 2 for the exact axis letter (any case), 1 for a name holding it as a word (x_um, pos_x,
    // "X position", PosX, x1), 0 otherwise. `axis` is 'x' or 'y'.
    static int nameRank(const QString& name, QChar axis);

    static Columns choose(const MetadataTable& table, const Columns& preferred = Columns());

    // Why choose() finds no X and Y in the table, in the user's words: "no metadata columns",
    // "one column of whole numbers (value)"...
    static QString whyNoPair(const MetadataTable& table);

    // Whether a map of these X and Y columns is drawn at equal scale unless the user says
    // otherwise: they share a length unit by their names (x_um, y_um), or both hold whole
    // numbers (cell positions).
    static bool sameScale(const MetadataTable& table, const QString& x, const QString& y);

    // Two different numeric columns that hold stage positions, for grid inference: the chosen X
    // and Y when they are numeric, else the first numeric columns. Empty names when the table
    // has fewer than two.
    static Columns positions(const MetadataTable& table, const Columns& preferred = Columns());
};
