// The table view's clipboard: the three formats written by copy, the paste of tab-separated text
// with its row growth, fills and refusals, and the copy and paste keys.

#include "data/MetadataTable.h"
#include "tests/support/MessageCatcher.h"
#include "widgets/TableView.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>

namespace {

// A standard model that can be made fixed in size or read-only.
class TestModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // When false, insertRows refuses, so any paste that needs new rows fails.
    bool growable = true;
    // When true, setData refuses every write.
    bool readOnly = false;

    bool insertRows(int row, int count, const QModelIndex& parent) override
    {
        return growable && QStandardItemModel::insertRows(row, count, parent);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override
    {
        return !readOnly && QStandardItemModel::setData(index, value, role);
    }
};

// The fixed prefix of every copied HTML table. Expected HTML in the tests is this prefix followed
// by the cells.
const QString htmlStart = QStringLiteral("<html><style>br{mso-data-placement:same-cell;}</style><table><tr><td>");

} // namespace

class tst_TableView : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestModel> m_model;
    std::unique_ptr<TableView> m_view;
    // Counts contentPasted emissions. It is destroyed before the view it watches.
    std::unique_ptr<QSignalSpy> m_pasted;

    // The cells row by row, "|" between the cells of a row.
    QStringList cells() const
    {
        QStringList rows;
        for (int r = 0; r < m_model->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < m_model->columnCount(); ++c)
                row << m_model->index(r, c).data(Qt::EditRole).toString();
            rows << row.join('|');
        }
        return rows;
    }

    // The rectangle is in column (x) and row (y) terms. Select adds to any existing selection, so
    // repeated calls build a multi-range selection, and tests clear the selection first when they
    // need a fresh one.
    void select(const QRect& cells)
    {
        m_view->selectionModel()->select(
            QItemSelection(m_model->index(cells.top(), cells.left()), m_model->index(cells.bottom(), cells.right())),
            QItemSelectionModel::Select);
    }

    // A null string clears the clipboard so it has no text at all, while an empty string puts
    // empty text on it. The paste rows use both cases.
    static void setClipboardText(const QString& text)
    {
        if (text.isNull())
            QApplication::clipboard()->clear();
        else
            QApplication::clipboard()->setText(text);
    }

private slots:
    // A 3 x 3 model with headers A, B, C and cells "v<row><column>".
    void init()
    {
        m_model = std::make_unique<TestModel>(3, 3);
        m_model->setHorizontalHeaderLabels({"A", "B", "C"});
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m_model->setData(m_model->index(r, c), QStringLiteral("v%1%2").arg(r).arg(c));
        m_view = std::make_unique<TableView>();
        m_view->setModel(m_model.get());
        m_pasted = std::make_unique<QSignalSpy>(m_view.get(), &TableView::contentPasted);
        // Cleared so no test pastes what an earlier test copied.
        QApplication::clipboard()->clear();
    }

    void cleanup()
    {
        m_pasted.reset();
        m_view.reset();
        m_model.reset();
    }

    // Copy writes three formats: text and HTML carry a header row, the private table format does
    // not, and a single cell has no header in any format. In the staggered row the selected cells
    // are row 0 column 2 and row 1 column 0. The header runs from the lowest to the highest
    // selected column, A to C, while each data row lists only its own selected cells.
    void copy_data()
    {
        QTest::addColumn<QVector<QRect>>("selection");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("data");
        QTest::newRow("single cell: no header") << QVector<QRect>{QRect(1, 1, 1, 1)} << "v11\n"
                                                << htmlStart + "v11</td></tr>"
                                                << "v11\n";
        QTest::newRow("block: header row in text and HTML only")
            << QVector<QRect>{QRect(1, 0, 2, 2)} << "B\tC\nv01\tv02\nv11\tv12\n"
            << htmlStart + "B</td><td>C</td></tr><tr><td>v01</td><td>v02</td></tr><tr><td>v11</td><td>v12</td></tr>"
            << "v01\tv02\nv11\tv12\n";
        QTest::newRow("one row") << QVector<QRect>{QRect(0, 2, 3, 1)} << "A\tB\tC\nv20\tv21\tv22\n"
                                 << htmlStart
                                        + "A</td><td>B</td><td>C</td></tr>"
                                          "<tr><td>v20</td><td>v21</td><td>v22</td></tr>"
                                 << "v20\tv21\tv22\n";
        // The last cell in row order lies left of the first one: the header still spans both.
        QTest::newRow("staggered cells: header spans every column")
            << QVector<QRect>{QRect(2, 0, 1, 1), QRect(0, 1, 1, 1)} << "A\tB\tC\nv02\nv10\n"
            << htmlStart + "A</td><td>B</td><td>C</td></tr><tr><td>v02</td></tr><tr><td>v10</td></tr>"
            << "v02\nv10\n";
    }

    void copy()
    {
        QFETCH(QVector<QRect>, selection);
        QFETCH(QString, text);
        QFETCH(QString, html);
        QFETCH(QString, data);
        for (const QRect& rect : selection)
            select(rect);
        m_view->copy();
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        QVERIFY(mime);
        QCOMPARE(mime->text(), text);
        QCOMPARE(mime->html(), html);
        QCOMPARE(QString::fromUtf8(mime->data("application/x-table-data")), data);
    }

    // Copying with nothing selected leaves the clipboard as it was.
    void copyWithoutSelectionKeepsClipboard()
    {
        QApplication::clipboard()->setText("before");
        m_view->copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void htmlReadsBackAsTable()
    {
        // A line break is written as <br>, and markup characters are escaped, so the parsed table
        // gives back "a<b & c" as text.
        m_model->setData(m_model->index(0, 0), "two\nlines");
        m_model->setData(m_model->index(1, 1), "a<b & c");
        select(QRect(0, 0, 2, 2));
        m_view->copy();
        const QString html = QApplication::clipboard()->mimeData()->html();
        QVERIFY(html.contains("two<br>lines"));

        QTextDocument document;
        document.setHtml(html);
        // The parsed HTML must contain exactly one table frame: a header row plus two data rows,
        // by two columns.
        const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
        QCOMPARE(frames.size(), 1);
        auto* table = qobject_cast<QTextTable*>(frames.first());
        QVERIFY(table);
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->columns(), 2);
        // Selects from a cell's first position to its last to read its whole text.
        const auto cellText = [&](int row, int column) {
            const QTextTableCell cell = table->cellAt(row, column);
            QTextCursor cursor(document.docHandle(), cell.firstPosition());
            cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            return cursor.selectedText();
        };
        QCOMPARE(cellText(0, 0), QStringLiteral("A"));
        QCOMPARE(cellText(0, 1), QStringLiteral("B"));
        // <br> is a line break inside the cell, not a new row.
        QCOMPARE(cellText(1, 0), QStringLiteral("two") + QChar(QChar::LineSeparator) + QStringLiteral("lines"));
        QCOMPARE(cellText(1, 1), QStringLiteral("v01"));
        QCOMPARE(cellText(2, 0), QStringLiteral("v10"));
        QCOMPARE(cellText(2, 1), QStringLiteral("a<b & c"));
    }

    void paste_data()
    {
        QTest::addColumn<QString>("clipboard"); // a null string empties the clipboard
        // The point is (column, row) of the single selected cell.
        QTest::addColumn<QPoint>("at");         // column, row of the selected cell
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("pasted");
        const QStringList unchanged{"v00|v01|v02", "v10|v11|v12", "v20|v21|v22"};

        QTest::newRow("block from the selected cell")
            << "1\t2\n3\t4\n"
            << QPoint(1, 1) << QStringList{"v00|v01|v02", "v10|1|2", "v20|3|4"} << true;
        // Text from an editor often lacks the line feed after its last line.
        QTest::newRow("no final line feed: still two rows")
            << "1\t2\n3\t4" << QPoint(0, 0) << QStringList{"1|2|v02", "3|4|v12", "v20|v21|v22"} << true;
        QTest::newRow("one column without final line feed")
            << "1\n2\n3" << QPoint(2, 0) << QStringList{"v00|v01|1", "v10|v11|2", "v20|v21|3"} << true;
        // A comma becomes a decimal point only when one digit, with an optional minus sign, comes
        // before it. So "3,5" gives 3.5 and "-3,25" gives -3.25, while "12,5" stays text.
        QTest::newRow("decimal comma only after a single digit")
            << "3,5\t12,5\t-3,25\n"
            << QPoint(0, 0) << QStringList{"3.5|12,5|-3.25", "v10|v11|v12", "v20|v21|v22"} << true;
        // Three lines pasted at the last row need rows 3 and 4, so they are appended with their
        // other cells empty.
        QTest::newRow("rows appended") << "x\ny\nz\n"
                                       << QPoint(0, 2)
                                       << QStringList{"v00|v01|v02", "v10|v11|v12", "x|v21|v22", "y||", "z||"} << true;
        QTest::newRow("CR LF line ends") << "1\t2\r\n3\t4\r\n"
                                         << QPoint(0, 0) << QStringList{"1|2|v02", "3|4|v12", "v20|v21|v22"} << true;
        // An empty cell in the data clears its cell instead of shifting the others.
        QTest::newRow("empty last cell") << "1\t2\n3\t\n"
                                         << QPoint(0, 0) << QStringList{"1|2|v02", "3||v12", "v20|v21|v22"} << true;
        // Three values pasted from column 1 have room for only two, and the third is dropped
        // without an error.
        QTest::newRow("cells beyond the last column left out")
            << "1\t2\t3\n"
            << QPoint(1, 0) << QStringList{"v00|1|2", "v10|v11|v12", "v20|v21|v22"} << true;
        // No text and empty text both leave the table alone and emit no signal.
        QTest::newRow("empty clipboard") << QString() << QPoint(0, 0) << unchanged << false;
        QTest::newRow("empty text") << QString("") << QPoint(0, 0) << unchanged << false;
    }

    void paste()
    {
        QFETCH(QString, clipboard);
        QFETCH(QPoint, at);
        QFETCH(QStringList, expected);
        QFETCH(bool, pasted);
        setClipboardText(clipboard);
        select(QRect(at, QSize(1, 1)));
        // Pastes from the one selected cell; the signal must fire once only for a change.
        m_view->paste();
        QCOMPARE(cells(), expected);
        QCOMPARE(m_pasted->count(), pasted ? 1 : 0);
    }

    // With no selection, a paste changes nothing and emits no signal.
    void pasteWithoutSelectionDoesNothing()
    {
        QApplication::clipboard()->setText("1\n");
        m_view->paste();
        QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("v00"));
        QCOMPARE(m_pasted->count(), 0);
    }

    void privateFormatBeforeText()
    {
        // When both formats are present, the private format wins over plain text. Its UTF-8 is
        // decoded, and "2,5" follows the comma rule. The clipboard takes ownership of the mime
        // data.
        auto* mime = new QMimeData;
        mime->setText("plain\n");
        mime->setData("application/x-table-data", QStringLiteral("privé\t2,5\n").toUtf8());
        QApplication::clipboard()->setMimeData(mime);
        select(QRect(0, 0, 1, 1));
        m_view->paste();
        QCOMPARE(cells().first(), QStringLiteral("privé|2.5|v02"));
    }

    void copiedCellsPasteBack()
    {
        // Empties a copied cell so the round trip can show that an empty cell clears its target.
        m_model->setData(m_model->index(0, 1), "");
        select(QRect(0, 0, 2, 2));
        m_view->copy();
        m_view->selectionModel()->clearSelection();
        select(QRect(1, 1, 1, 1));
        // The private format has no header row, so the 2 × 2 block lands at rows 1–2, columns 1–2.
        // The empty source cell clears v12.
        m_view->paste();
        QCOMPARE(cells(), (QStringList{"v00||v02", "v10|v00|", "v20|v10|v11"}));
    }

    // A single value pasted over a whole row or a whole column goes into every cell exactly as
    // written ("3,5"). Over part of a row it is an ordinary paste into the first cell, with the
    // comma rule giving 3.5.
    void fill_data()
    {
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QStringList>("expected");
        // A fill writes the value as it is; the comma rule is for pasted tables only.
        QTest::newRow("whole row") << QRect(0, 1, 3, 1) << QStringList{"v00|v01|v02", "3,5|3,5|3,5", "v20|v21|v22"};
        QTest::newRow("whole column") << QRect(2, 0, 1, 3) << QStringList{"v00|v01|3,5", "v10|v11|3,5", "v20|v21|3,5"};
        QTest::newRow("part of a row: first cell only")
            << QRect(0, 1, 2, 1) << QStringList{"v00|v01|v02", "3.5|v11|v12", "v20|v21|v22"};
    }

    void fill()
    {
        QFETCH(QRect, selection);
        QFETCH(QStringList, expected);
        QApplication::clipboard()->setText("3,5\n");
        select(selection);
        m_view->paste();
        QCOMPARE(cells(), expected);
        QCOMPARE(m_pasted->count(), 1);
    }

    // Rows with different cell counts are refused even when the total would fill a rectangle. In
    // the last row, 10000004 line feeds make 10000004 empty rows; from row 0 of the 3-row model
    // that is 10000004 − 3 = 10000001 new rows, one more than the limit.
    void refusals_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("message");
        const QString ragged = QStringLiteral("Invalid clipboard data, unable to perform paste operation.");
        QTest::newRow("short second row") << "1\t2\n3\n" << ragged;
        // The total (4 cells in 2 rows) would divide evenly; the rows still differ.
        QTest::newRow("rows of 3 and 1 cells") << "1\t2\t3\n4\n" << ragged;
        QTest::newRow("more than 10 million new rows")
            << QString(10000004, QLatin1Char('\n'))
            << "The clipboard data needs 10000001 new rows, more than the 10000000 a paste can add.";
    }

    void refusals()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, message);
        QApplication::clipboard()->setText(clipboard);
        select(QRect(0, 0, 1, 1));
        // Each refusal shows one box titled "Error" with the reason, and leaves every cell and the
        // signal untouched.
        MessageCatcher catcher;
        m_view->paste();
        QCOMPARE(catcher.titles, QStringList{"Error"});
        QCOMPARE(catcher.texts, QStringList{message});
        QCOMPARE(cells(), (QStringList{"v00|v01|v02", "v10|v11|v12", "v20|v21|v22"}));
        QCOMPARE(m_pasted->count(), 0);
    }

    void modelThatCannotGrowTakesNothing()
    {
        // Three rows pasted from row 1 need rows 1 to 3, which is one row more than the model has.
        // The model refuses to grow, so none of the rows are written, not even those that would
        // fit.
        m_model->growable = false;
        QApplication::clipboard()->setText("1\n2\n3\n");
        select(QRect(0, 1, 1, 1));
        MessageCatcher catcher;
        m_view->paste();
        QCOMPARE(catcher.texts, QStringList{"The table cannot add the 1 rows the clipboard data needs."});
        QCOMPARE(cells(), (QStringList{"v00|v01|v02", "v10|v11|v12", "v20|v21|v22"}));
        QCOMPARE(m_pasted->count(), 0);
    }

    void readOnlyModelReportsNoPaste()
    {
        // Every setData fails. The cell keeps its value and contentPasted is not emitted.
        m_model->readOnly = true;
        QApplication::clipboard()->setText("1\t2\n");
        select(QRect(0, 0, 1, 1));
        m_view->paste();
        QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("v00"));
        QCOMPARE(m_pasted->count(), 0);
    }

    void readOnlyCellsRefuseThePasteKey()
    {
        // A dataset's metadata, as the host's Metadata tab shows it: cells that cannot be edited.
        MetadataTable table;
        table.setColumn(QStringLiteral("x"), std::vector<QVariant>{1, 2});
        table.setColumn(QStringLiteral("y"), std::vector<QVariant>{3, 4});
        TableView view;
        view.setModel(&table);
        QSignalSpy pasted(&view, &TableView::contentPasted);
        view.selectionModel()->select(table.index(1, 0), QItemSelectionModel::Select);
        QVERIFY(!view.acceptsPaste());
        QApplication::clipboard()->setText("9\t8\n7\t6\n");
        MessageCatcher catcher;
        QTest::keySequence(&view, QKeySequence::Paste);
        QCOMPARE(catcher.texts, QStringList{"These cells are read-only: nothing can be pasted into them."});
        QCOMPARE(table.rows(), 2);
        QCOMPARE(table.value(1, QStringLiteral("x")), QVariant(2));
        QCOMPARE(pasted.count(), 0);
    }

    void copyAndPasteKeys()
    {
        select(QRect(0, 0, 1, 1));
        // The standard copy and paste shortcuts reach copy() and paste() through the view's key
        // handling.
        QTest::keySequence(m_view.get(), QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("v00\n"));

        m_view->selectionModel()->clearSelection();
        select(QRect(2, 2, 1, 1));
        // The clipboard now holds the single cell copied above, so cell (2, 2) receives "v00".
        QTest::keySequence(m_view.get(), QKeySequence::Paste);
        QCOMPARE(m_model->index(2, 2).data().toString(), QStringLiteral("v00"));
        QCOMPARE(m_pasted->count(), 1);
    }
};

QTEST_MAIN(tst_TableView)
#include "tst_TableView.moc"
