#pragma once

#include "data/Matrix.h"
#include "data/PlatformExport.h"
#include "data/RasterSize.h"

#include <QString>
#include <QVariant>

// Whether the mapping node computes a dataset's map at once or asks first, and why: X and Y
// the same column, X or Y values that are not whole numbers among the first rows, more rows than
// the limit, or a raster far larger than the rows. Decided on the GUI thread before anything is
// cleared or started: the first rows are read, the rest comes from the columns' statistics, so
// the decision costs the same at any number of rows. The node and the host share it, so the
// host can say why the node asks.
class PLATFORM_EXPORT MappingCheck
{
public:
    enum Rule { Accepted, SameColumn, MissingColumn, NotIntegral, TooManyRows, RasterTooLarge };

    static constexpr quint64 rowLimit = 25000000;
    static constexpr quint64 checkedRows = 1000;
    // A raster of more cells than this and more than cellsPerRowLimit cells per row waits for
    // the user's confirmation.
    static constexpr quint64 cellLimit = 25000000;
    static constexpr quint64 cellsPerRowLimit = 100;

    // The decision for these X and Y columns (exact names). With `leaveOutUnreadable` the raster
    // is sized as a mapping that leaves out empty and text coordinates sizes it.
    static MappingCheck of(const Matrix& dataset, const QString& xColumn, const QString& yColumn,
                           bool leaveOutUnreadable = false);

    bool asks() const { return m_rule != Accepted; }
    Rule rule() const { return m_rule; }
    // Why the node asks, in a user's words; empty when it does not.
    QString reason() const;
    // What the node's warning adds to its own text: the raster's size, for that rule only.
    QString warningDetail() const;
    // The raster the rows make, once the first rules passed; empty otherwise.
    RasterSize raster() const { return m_raster; }
    // For the integral and missing-column rules: the column, the row (from 0) and its value.
    QString column() const { return m_column; }
    qint64 row() const { return m_row; }
    QVariant value() const { return m_value; }

    // Why a map of these columns would show nothing (no rows, no place for any row, nothing to
    // colour by), or an empty text. Column names the dataset lacks fall back to its first
    // column, as the node's do.
    static QString nothingToMap(const Matrix& dataset, QString xColumn, QString yColumn, QString zColumn,
                                bool leaveOutUnreadable = false);

private:
    Rule m_rule = Accepted;
    QString m_column;
    qint64 m_row = -1;
    QVariant m_value;
    quint64 m_rows = 0;
    RasterSize m_raster;
};
