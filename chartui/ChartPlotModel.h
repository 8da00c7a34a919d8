#pragma once

#include <QAbstractListModel>
#include <QPixmap>
#include <QPointer>
#include <QVector>

class QtAwesome;

namespace Charts {
class ChartXY;
class GraphicsViewport;
class Plot;
} // namespace Charts

// The plot layers of one chart as a one-column list for the chart settings dialog: row 0 is the
// layer painted last (on top), the last row the one painted first. Reads the chart viewport's
// own plot list and carries out the dialog's edits on it and on the plots: reorder, show or
// hide, recolour. Callers repaint the chart after an edit.
//
// The chart and the icon service are not owned; both must outlive the model.
class ChartPlotModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        VisibleRole = Qt::UserRole,
        ColorableRole = Qt::UserRole + 1,
        LayerColorRole = Qt::UserRole + 2,
    };
    // Directions in rows as the user sees them: Up is towards the top layer.
    enum MoveMode { Top = 0, Up = 1, Down = 2, Bottom = 3 };

    ChartPlotModel(Charts::ChartXY* chart, QtAwesome* iconPainter, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The plot of the index's row; the index must be valid for this model.
    Charts::Plot* plotAt(const QModelIndex& index) const;

    // Flips the plot's visibility; notifies the plot's listeners and then the model's.
    void toggleVisible(const QModelIndex& index);
    // Gives the plot the colour (the plot signals only a change); the model notifies in any case.
    void setColor(const QModelIndex& index, const QColor& color);
    // Moves the layer and returns its new index; an invalid index, or a move past the top or the
    // bottom, returns the index unchanged and changes nothing.
    QModelIndex move(const QModelIndex& index, MoveMode mode);

    // The kind text of a plot type ("Grid", "Map", ...), empty for an unknown type.
    static QString kindText(int plotType);

private:
    bool isValidRow(const QModelIndex& index) const;
    int positionOf(const QModelIndex& index) const;

    QtAwesome* m_iconPainter; // not owned
    QPixmap m_hiddenPixmap;
    QPixmap m_visiblePixmap;
    // The viewport owns the plot list; it goes with its chart.
    QPointer<Charts::GraphicsViewport> m_viewport;
};
