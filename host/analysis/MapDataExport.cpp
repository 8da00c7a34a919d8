/*
 * Exports the raster's cells as CSV lines. A cell-to-row index is built from the x and y columns,
 * and the colour column is looked up once. The raster is then walked y by y and x by x, and each
 * reached cell becomes a line that is appended to a byte buffer. The buffer is flushed to the
 * device in pieces of about flushBytes. writeFile runs write into a QSaveFile and turns any
 * CommonException into a returned message. number and csvField are the formatting helpers used by
 * valueText and coordinate.
 */
#include "host/analysis/MapDataExport.h"

#include "data/CommonException.h"
#include "data/MetadataTable.h"
#include "data/MetadataValues.h"
#include "host/analysis/CellRowIndex.h"
#include "host/reading/DatasetWriter.h"

#include <QIODevice>
#include <QLocale>
#include <QSaveFile>
#include <QVariant>

#include <cmath>
#include <new>

namespace {

// Lines gather here and reach the device in pieces of about this size.
constexpr int flushBytes = 1 << 20;

void flush(QIODevice* device, QByteArray* buffer)
{
    // With nothing buffered no write is issued, so the final flush after a flush that emptied the
    // buffer writes nothing.
    if (buffer->isEmpty())
        return;
    // A short write counts as a failure; the exception leaves write() before any further lines are
    // formatted.
    if (device->write(*buffer) != buffer->size())
        throw CommonException(QStringLiteral("the data could not be written: %1").arg(device->errorString()));
    buffer->clear();
}

QString valueText(const QVariant& value)
{
    // An invalid or null variant gives an empty field, the same as a missing value.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // NaN is the map's "no data" and leaves the field empty; other numbers go through
        // number(), so 2.0 prints "2".
        return std::isnan(number) ? QString() : MapDataExport::number(number);
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        // Integer and bool types need no quoting, so their QVariant text is used as it is.
        return value.toString();
    default:
        // Anything else, texts included, is quoted the way the dataset writer quotes texts.
        return MapDataExport::csvField(value.toString());
    }
}

// x or y as the axis shows it: the cell's coordinate times the scale, exact while the scale
// leaves whole numbers whole.
QString coordinate(qint64 cell, double scale)
{
    // A scale the node would not take (missing, zero, negative) is the node's default, 1.
    if (scale == 1.0 || !std::isfinite(scale) || scale <= 0.0)
        return QString::number(cell);
    // With scale 0.5, cell 3 gives "1.5" and cell 4 gives "2", because number() prints whole
    // values as integers.
    return MapDataExport::number(double(cell) * scale);
}

} // namespace

QString MapDataExport::number(double value)
{
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Below 2^53 every whole double is exact and fits qint64, so 1e6 prints "1000000" rather than
    // "1e+06".
    if (value == std::trunc(value) && std::abs(value) < 9007199254740992.0) // 2^53
        return QString::number(qint64(value));
    // The shortest digits that read back to the same double, so 0.1 prints "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString MapDataExport::csvField(const QString& text)
{
    std::string field;
    // The dataset writer's quoting rules are applied with ',' as the delimiter.
    DatasetWriter::appendText(field, text, ',');
    return QString::fromStdString(field);
}

qint64 MapDataExport::write(const Matrix& dataset, const Columns& columns, QIODevice* device,
                            const std::atomic_bool* stop)
{
    CellRowIndex index;
    try {
        index = CellRowIndex::build(dataset, columns.x, columns.y);
    } catch (const std::bad_alloc&) {
        // An allocation failure while building the index is reported as the same exception type as
        // every other failure.
        throw CommonException(QStringLiteral("the map's cells do not fit in memory"));
    }
    int valueColumn = -1;
    // With no colour column, or a null dataset, valueColumn stays -1 and every value field is left
    // empty.
    if (!columns.color.isEmpty() && !dataset.isNull()) {
        valueColumn = MetadataValues::existingColumn(dataset.metadata(), columns.color);
        if (valueColumn < 0)
            throw CommonException(QStringLiteral("the dataset has no column '%1'").arg(columns.color));
    }

    QByteArray buffer;
    // The extra room holds the line that crosses the threshold, before the flush empties the
    // buffer.
    buffer.reserve(flushBytes + 4096);
    buffer += "x,y,value\n";
    qint64 written = 0;
    const QVector<int> valueColumns{valueColumn};
    // y is the outer loop, which gives raster order. A stop is checked once per raster row, not
    // per cell.
    for (qint64 j = 0; j < index.height(); ++j) {
        if (stop && stop->load(std::memory_order_relaxed))
            throw CommonException(QStringLiteral("stopped"));
        // Index positions are offsets from the minimum. For example, minY -2 and j 0 give y -2.
        const qint64 y = index.minY() + j;
        // The y text is the same for the whole raster row, so it is formatted once.
        const QString yText = coordinate(y, columns.yScale);
        for (qint64 i = 0; i < index.width(); ++i) {
            const qint64 x = index.minX() + i;
            const qint64 row = index.rowAt(x, y);
            // A negative row means no row reached this cell, so the cell is left out.
            if (row < 0)
                continue;
            QString value;
            if (valueColumn >= 0) {
                // One cell is read: the colour column of that single row.
                dataset.metadata().readRows(valueColumns, row, 1, [&value](qint64, const QVariant* const* cells) {
                    value = valueText(*cells[0]);
                });
            }
            QString line = coordinate(x, columns.xScale);
            line += QLatin1Char(',');
            line += yText;
            line += QLatin1Char(',');
            line += value;
            line += QLatin1Char('\n');
            buffer += line.toUtf8();
            ++written;
            if (buffer.size() >= flushBytes)
                flush(device, &buffer);
        }
    }
    // This writes the lines left after the last full piece. The returned count includes every line
    // buffered.
    flush(device, &buffer);
    return written;
}

QString MapDataExport::writeFile(const Matrix& dataset, const Columns& columns, const QString& fileName,
                                 const std::atomic_bool* stop)
{
    // QSaveFile writes to a temporary file and replaces fileName only on commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
    try {
        write(dataset, columns, &file, stop);
    } catch (const CommonException& e) {
        // Cancelling the save leaves any existing file at fileName as it was.
        file.cancelWriting();
        return e.message();
    }
    // Commit can still fail, and that is reported like a failed open.
    if (!file.commit())
        return QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
    return QString();
}
