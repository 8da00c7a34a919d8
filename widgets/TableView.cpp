#include "widgets/TableView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>

const QString TableView::tableDataMimeType = QStringLiteral("application/x-table-data");

namespace {

QModelIndexList sortedSelection(const QItemSelectionModel* selection)
{
    if (!selection)
        return {};
    QModelIndexList indexes = selection->selectedIndexes();
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    return indexes;
}

// The text of one HTML cell. Line feeds become <br>, which spreadsheets keep in the same cell
// (the mso-data-placement style); markup characters are escaped so that a value like "a<b" is
// not taken for a tag and lost.
QString htmlCell(const QString& value)
{
    return value.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// A single number written with a decimal comma, as a spreadsheet in such a locale copies it.
bool hasDecimalComma(const QString& part)
{
    static const QRegularExpression pattern(QStringLiteral("^[\\+|\\-]?[0-9](\\,[0-9]*)?$"));
    return pattern.match(part).hasMatch();
}

} // namespace

TableView::TableView(QWidget* parent)
    : QTableView(parent)
{
}

bool TableView::event(QEvent* event)
{
    // Claim the copy and paste keys before a window action bound to the same keys takes them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || (key->matches(QKeySequence::Paste) && acceptsPaste())) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void TableView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
    } else {
        QTableView::keyPressEvent(event);
    }
}

void TableView::copy()
{
    const QModelIndexList indexes = sortedSelection(selectionModel());
    if (indexes.isEmpty() || !model())
        return;

    const QString cellBreak = QStringLiteral("</td><td>");
    const QString rowBreak = QStringLiteral("</td></tr><tr><td>");
    QString text;
    QString html = QStringLiteral("<html><style>br{mso-data-placement:same-cell;}</style><table><tr><td>");
    QString data;

    if (indexes.size() > 1) {
        // The columns the selection spans; with a selection that is not a rectangle the last
        // index in row order may lie left of the first one.
        int firstColumn = indexes.first().column();
        int lastColumn = firstColumn;
        for (const QModelIndex& index : indexes) {
            firstColumn = qMin(firstColumn, index.column());
            lastColumn = qMax(lastColumn, index.column());
        }
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (column > firstColumn) {
                text += QLatin1Char('\t');
                html += cellBreak;
            }
            const QString header = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            text += header;
            html += htmlCell(header);
        }
        text += QLatin1Char('\n');
        html += rowBreak;
    }

    for (int i = 0; i < indexes.size(); ++i) {
        const QModelIndex& index = indexes.at(i);
        if (i > 0) {
            const bool sameRow = index.row() == indexes.at(i - 1).row();
            const QChar separator = sameRow ? QLatin1Char('\t') : QLatin1Char('\n');
            text += separator;
            data += separator;
            html += sameRow ? cellBreak : rowBreak;
        }
        const QString value = index.data(Qt::EditRole).toString();
        text += value;
        data += value;
        html += htmlCell(value);
    }
    text += QLatin1Char('\n');
    data += QLatin1Char('\n');
    html += QStringLiteral("</td></tr>");

    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setHtml(html);
    mime->setData(tableDataMimeType, data.toUtf8());
    QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

bool TableView::acceptsPaste() const
{
    const QModelIndexList indexes = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    return model() && std::any_of(indexes.begin(), indexes.end(), [](const QModelIndex& index) {
               return index.flags().testFlag(Qt::ItemIsEditable);
           });
}

void TableView::paste()
{
    const QModelIndexList indexes = sortedSelection(selectionModel());
    if (indexes.isEmpty() || !model())
        return;
    // A view of cells that cannot be edited (a dataset's metadata) says so rather than taking the
    // key in silence; the clipboard is not read.
    if (!acceptsPaste()) {
        QMessageBox::critical(this, tr("Error"), tr("These cells are read-only: nothing can be pasted into them."),
                              QMessageBox::Ok);
        return;
    }

    const QMimeData* mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime)
        return;
    QString text;
    if (mime->hasFormat(tableDataMimeType))
        text = QString::fromUtf8(mime->data(tableDataMimeType));
    else if (mime->hasText())
        text = mime->text();
    // Rows copied on Windows end in CR LF; the CR is not part of the last cell.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.isEmpty())
        return;

    // Each line is a row; the line feed after the last row is optional, so text copied from an
    // editor without one still lands in as many rows as it has lines.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const qint64 rows = text.count(QLatin1Char('\n')) + 1;

    QAbstractItemModel* target = model();
    const QModelIndex root = rootIndex();
    const QModelIndex first = indexes.first();
    // Checked before the text is split: the split of such a text alone would take gigabytes.
    const qint64 missingRows = first.row() + rows - target->rowCount(root);
    if (missingRows > maximumAppendedRows) {
        QMessageBox::critical(this, tr("Error"),
                              tr("The clipboard data needs %1 new rows, more than the %2 a paste can add.")
                                  .arg(missingRows)
                                  .arg(maximumAppendedRows),
                              QMessageBox::Ok);
        return;
    }

    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    const int columns = lines.first().count(QLatin1Char('\t')) + 1;
    QStringList parts;
    for (const QStringRef& line : lines) {
        const QVector<QStringRef> cells = line.split(QLatin1Char('\t'));
        if (cells.size() != columns) {
            QMessageBox::critical(this, tr("Error"), tr("Invalid clipboard data, unable to perform paste operation."),
                                  QMessageBox::Ok);
            return;
        }
        for (const QStringRef& cell : cells)
            parts.append(cell.toString());
    }

    // A model that cannot grow would take only the top of the data: refuse it all instead.
    if (missingRows > 0 && !target->insertRows(target->rowCount(root), static_cast<int>(missingRows), root)) {
        QMessageBox::critical(this, tr("Error"),
                              tr("The table cannot add the %1 rows the clipboard data needs.").arg(missingRows),
                              QMessageBox::Ok);
        return;
    }

    const int modelRows = target->rowCount(root);
    const int modelColumns = target->columnCount(root);
    bool filled = false;
    bool written = false;
    if (parts.size() == 1) {
        const bool oneRow = std::all_of(indexes.begin(), indexes.end(),
                                        [&](const QModelIndex& index) { return index.row() == first.row(); });
        const bool oneColumn = std::all_of(indexes.begin(), indexes.end(),
                                           [&](const QModelIndex& index) { return index.column() == first.column(); });
        if (oneRow && indexes.size() == modelColumns) {
            for (int column = 0; column < modelColumns; ++column)
                written |= target->setData(target->index(first.row(), column, root), parts.first(), Qt::EditRole);
            filled = true;
        } else if (oneColumn && indexes.size() == modelRows) {
            for (int row = 0; row < modelRows; ++row)
                written |= target->setData(target->index(row, first.column(), root), parts.first(), Qt::EditRole);
            filled = true;
        }
    }

    for (int k = 0; !filled && k < parts.size(); ++k) {
        // Cells beyond the model's columns are left out.
        const QModelIndex index = target->index(first.row() + k / columns, first.column() + k % columns, root);
        if (!index.isValid())
            continue;
        QString part = parts.at(k);
        if (hasDecimalComma(part))
            part.replace(QLatin1Char(','), QLatin1Char('.'));
        written |= target->setData(index, part, Qt::EditRole);
    }
    // A model that took none of the cells (read-only) has nothing new to report.
    if (written)
        emit contentPasted();
}
