#pragma once

#include "data/Matrix.h"
#include "host/analysis/CellRowIndex.h"
#include "host/analysis/CellSelection.h"
#include "host/analysis/RowProfiles.h"
#include "host/window/MapOverlay.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class NodeView;
class ProfilePanel;

// Links the node's map to the spectrum panel. A plain click on a cell shows the spectrum of the
// row the cell shows; Ctrl + move follows the pointer; Ctrl + click pins a spectrum (up to
// maxPins, the oldest giving way to a new one), marked on the map. In select mode a drag selects
// a rectangle of cells (Ctrl + drag adds one, a click outside clears) and the panel shows the mean
// spectrum of every row in them. The cell -> row index is built on a worker thread once per map;
// the means of large datasets too. Everything else runs on the GUI thread.
class MapPicker : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxPins = 8;

    struct Cell
    {
        qint64 x = 0;
        qint64 y = 0;
        bool operator==(const Cell& other) const { return x == other.x && y == other.y; }
        bool operator!=(const Cell& other) const { return !(*this == other); }
    };
    struct Pin
    {
        Cell cell;
        qint64 row = -1;
        QColor colour;
        QString label;
        QVector<QPointF> points;
    };

    // The panel is not owned and must outlive the picker.
    explicit MapPicker(ProfilePanel* panel, QObject* parent = nullptr);
    // Waits for the job under way; its result is dropped, and so are the jobs not started.
    ~MapPicker() override;

    // The node's view whose map is picked from; not owned (may be replaced or go first).
    void setView(NodeView* view);
    // A new dataset: forgets the map, the pins and the selection.
    void setDataset(const Matrix& dataset);
    // The map now shown and how its cells were placed; the index follows (indexReady()).
    void setMap(const QString& xColumn, const QString& yColumn, const QString& colorColumn, bool leaveOutUnreadable);
    // The map's display scales (axis units per X and Y unit) as drawn now, asked whenever a cell
    // is found or drawn: the node may rescale its map without computing it again. (1, 1)
    // without a source.
    void setScaleSource(std::function<QPointF()> scales) { m_scales = std::move(scales); }

    bool isIndexReady() const { return m_indexReady; }
    const CellRowIndex& index() const { return m_index; }

    bool selectMode() const { return m_selectMode; }
    // Datasets of more rows than this get their selection means on the pool.
    void setBackgroundRows(qint64 rows) { m_backgroundRows = rows; }

    // What a click, a Ctrl + click and a drag in select mode do, by cell. False when the cell
    // shows no row (the panel says so) or the index is not ready.
    bool showCell(const Cell& cell);
    bool pinCell(const Cell& cell);
    // Selects the cells from one corner to the other (a new selection unless `add`).
    void selectCells(const Cell& from, const Cell& to, bool add);
    void clearSelection();
    const QVector<Pin>& pins() const { return m_pins; }
    const CellSelection& selection() const { return m_selection; }
    MapOverlay* overlay() const { return m_overlay; }

    // The cell under a point of the node's chart view (its viewport widget's coordinates), or
    // none off the plotting area. The cell need not hold a row.
    std::optional<Cell> cellAt(const QPoint& viewPoint) const;
    // The area of a cell in the units of the X and Y columns (the overlay's units).
    static QRectF cellArea(const Cell& cell);
    // The current display scales, finite and non-zero, or none.
    std::optional<QPointF> scales() const;

public slots:
    void setSelectMode(bool on);
    void clearPins();

signals:
    void indexReady();
    void indexFailed(const QString& message);
    // For the status bar.
    void message(const QString& text);
    // The panel shows a spectrum or mean under this title.
    void spectrumShown(const QString& title);
    // A selection's mean arrived (or the selection was cleared).
    void selectionShown(const QString& title);
    // The rows in the selection, ascending (File > Export selection... writes them); empty when
    // the selection is cleared or its rows cannot be read.
    void selectedRowsChanged(const std::vector<qint64>& rows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Takes the worker's results and uses those still wanted.
    void collectResults();

private:
    // Shows the spectrum of the cell under the mouse cursor, as Ctrl + move does.
    void followCursor();
    struct Mean
    {
        std::vector<qint64> rows;
        RowProfiles::Statistics statistics;
        QString error;
    };
    struct Built
    {
        CellRowIndex index;
        QString error;
    };
    enum class JobKind { Index, Mean };
    // Queues a job for the worker, dropping queued jobs of the same kind: a newer map or
    // selection supersedes them. The job stores its result under m_workMutex.
    void enqueue(JobKind kind, std::function<void()> job);
    void work(); // the worker thread's loop
    std::optional<Cell> cellOfValue(const QPointF& value) const;
    // A point of the view's viewport widget in the plotting area's coordinates.
    QPointF areaPoint(const QPoint& viewPoint) const;
    void attachOverlay();
    void updateMarks();
    void updateSelectionMarks();
    void showMean(const Mean& mean);
    QString colourValue(qint64 row) const;
    // The legend's text of a pin: position and colour value.
    QString pinLabel(const Cell& cell, qint64 row) const;
    bool mapEvent(QEvent* event);
    bool selectEvent(QEvent* event);

    ProfilePanel* m_panel;
    QPointer<NodeView> m_view;
    QPointer<QObject> m_filtered; // the view's viewport widget, which this filters
    QPointer<MapOverlay> m_overlay;

    Matrix m_dataset;
    std::unique_ptr<RowProfiles> m_profiles;
    QString m_x, m_y, m_color;
    std::function<QPointF()> m_scales;
    bool m_leaveOutUnreadable = false;
    CellRowIndex m_index;
    bool m_indexReady = false;
    // An index for the dataset and the columns now placing its rows is built or being built.
    bool m_indexRequested = false;
    // Raised by every new map, dataset and selection: results of older work are dropped.
    quint64 m_indexGeneration = 0;
    quint64 m_meanGeneration = 0;
    qint64 m_backgroundRows = 20000;

    // The worker and what crosses to and from it.
    std::mutex m_workMutex; // guards the five below
    std::condition_variable m_workChanged;
    std::deque<std::pair<JobKind, std::function<void()>>> m_jobs;
    bool m_quit = false;
    std::vector<std::pair<quint64, Built>> m_builtIndexes; // by generation
    std::vector<std::pair<quint64, Mean>> m_means;         // by generation
    std::thread m_worker;                                  // started with the first job; joined on destruction

    QVector<Pin> m_pins;
    CellSelection m_selection;
    bool m_selectMode = false;

    // Pointer state: the left press that may become a click or a drag.
    std::optional<QPoint> m_press;
    bool m_pressAdds = false;
    std::optional<QPointF> m_bandStart; // axis units, select mode
    std::optional<Cell> m_followed;     // the cell Ctrl + move showed last
};
