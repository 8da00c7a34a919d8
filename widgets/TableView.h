#pragma once

#include "data/PlatformExport.h"

#include <QTableView>

class QKeyEvent;

// A table view that exchanges its cells with spreadsheets through the clipboard: copy() writes
// the selected cells as plain text, HTML and "application/x-table-data"; paste() writes tab- and
// line-separated text into the model from the first selected cell on, appending rows as needed.
class PLATFORM_EXPORT TableView : public QTableView
{
    Q_OBJECT
public:
    explicit TableView(QWidget* parent = nullptr);

    // The private clipboard format: the cell values only, tab and line-feed separated, UTF-8.
    static const QString tableDataMimeType;
    // A paste that would append more rows than this is refused: it would exhaust memory first.
    static constexpr qint64 maximumAppendedRows = 10000000;

    // Whether a selected cell can be edited, so that a paste can change something. Without one,
    // the paste key is left to the window and paste() reports the cells as read-only.
    bool acceptsPaste() const;

signals:
    void contentPasted();

public slots:
    void keyPressEvent(QKeyEvent* event) override;
    void copy();
    void paste();

protected:
    bool event(QEvent* event) override;
};
