#pragma once

#include "charts/Axis.h"
#include "charts/Chart.h"
#include "charts/ScaleBar.h"

#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVector>

#include <array>
#include <functional>
#include <utility>

class QGraphicsGridLayout;
class QGraphicsLinearLayout;

namespace Charts {

class AxisGraphicsWidget;
class GraphicsTextWidget;
class GraphicsViewport;
class Legend;
class Plot;
class PlotGrid;
class PlotLine;
class PlotMap;

// The x-y chart: a viewport of plots framed by up to four axes (made on first request), four
// side strips of legends and an optional title. It carries out the viewport's and the axes'
// zoom, pan and fit requests on the axis ranges, autoscales them to the data, and draws the
// cursor information over the plots.
//
// Owns the axes, legends, title and viewport as child items. Plots made by addPlotLine and
// addPlotMap are its QObject children; the grid it adds is deleted with it; other plots given to
// addPlot stay their owner's.
class ChartXY : public Chart
{
    Q_OBJECT
public:
    enum { Type = QGraphicsItem::UserType + 113 };
    enum CursorInfoMode { COORDINATES = 0, RASTER_VALUE = 1 };

    explicit ChartXY(QGraphicsScene* scene, QGraphicsItem* parent = nullptr);
    ~ChartXY() override;

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

    // The default side list of the chart's operations: x sides first, so that autoscaling fits
    // the y ranges to the new x ranges.
    static QVector<Axis::Position> allPositions() { return {Axis::BOTTOM, Axis::TOP, Axis::LEFT, Axis::RIGHT}; }

    // Throws std::logic_error for a y side that is not LEFT or RIGHT, an x side that is not
    // BOTTOM or TOP, or a null plot (checked in this order); nothing is attached then.
    void addPlot(Plot* plot, Axis::Position yAxis, Axis::Position xAxis);
    PlotLine* addPlotLine(Axis::Position yAxis, Axis::Position xAxis);
    PlotMap* addPlotMap(Axis::Position yAxis, Axis::Position xAxis);
    // Removes the first occurrence of each plot from the list (absent ones are skipped) and
    // deletes each non-null one when asked to.
    void removePlots(const QVector<Plot*>& plots, bool deletePlots);
    const QVector<Plot*>& plots() const;
    // Moves the grid beneath every other plot (painted first, so it shows only where no cell is)
    // or over them (painted last). Without a call the grid keeps its place after the first plot.
    void setGridBeneath(bool beneath);
    // One data unit the same length in pixels along x and y (the BOTTOM or else TOP axis against
    // the LEFT or else RIGHT one), so that square cells look square. Kept after every zoom, pan,
    // fit, autoscale and resize: the axis the last change did not set follows the one it did set;
    // after a change of both (or of the size) the coarser scale wins, so that nothing that was in
    // view leaves it. Off unless switched on.
    void setEqualScale(bool equal);
    bool equalScale() const { return m_equalScale; }

    // A scale bar of the x axis' units in the plotting area's lower right corner, labelled with
    // `unit`; an empty unit (the default) draws none.
    void setScaleBarUnit(const QString& unit);
    const ScaleBar& scaleBar() const { return m_scaleBar; }

    Legend* addLegend(Axis::Position position);
    void clearLegends();
    QVector<Legend*> legends(Axis::Position position) const { return m_legends.at(position); }
    void setLegendFont(const QFont& font);

    // The axis widget of a side, made on first request.
    AxisGraphicsWidget* axis(Axis::Position position);
    // The side's axis widget if it exists, else null.
    AxisGraphicsWidget* existingAxis(Axis::Position position) const { return m_axes[position]; }
    // TOP if it exists, else BOTTOM (made if needed).
    AxisGraphicsWidget* xAxis();
    // LEFT if it exists, else RIGHT (made if needed).
    AxisGraphicsWidget* yAxis();

    GraphicsViewport* viewport() const { return m_viewport; }

    // An empty text removes the title.
    void setTitle(const QString& text);
    QString title() const;
    // Only meaningful while there is a title.
    void setTitleFont(const QFont& font);
    QFont titleFont() const;
    GraphicsTextWidget* titleWidget() const { return m_title; }

    // Shows the raster plot's cell values in the cursor information instead of coordinates.
    // The plot is not owned.
    void setCursorInfoMap(PlotMap* map);
    int cursorInfoMode() const { return m_cursorInfoMode; }

    // The axis values (BOTTOM or else TOP, LEFT or else RIGHT) at a point of the viewport, and
    // the viewport point of axis values; NaN while either axis has no usable mapping. Invokable:
    // a host that reaches the chart through its meta-object draws over the plots with them.
    Q_INVOKABLE QPointF valueAt(const QPointF& viewportPoint) const;
    Q_INVOKABLE QPointF viewportPointAt(const QPointF& value) const;
    // The cell size of the cursor information's raster plot in axis units (the display scales
    // times the grid's step), as drawn now; invalid without a raster or before its first cells.
    Q_INVOKABLE QSizeF rasterCellSize() const;

signals:
    // The pointer over the plotting area: its position in axis units and, when it lies on a
    // defined cell of the cursor information's raster plot, that cell's point (x, y unscaled,
    // as the data gave them) and value; NaN otherwise. For hosts that show a read-out of their own.
    void pointerMoved(QPointF value, QPointF cell, double cellValue);
    void pointerLeft();

public slots:
    void zoom(double factor, QPointF point, QVector<Charts::Axis::Position> positions = allPositions());
    void autoscale(QVector<Charts::Axis::Position> positions = allPositions());
    void translate(QPointF delta, QVector<Charts::Axis::Position> positions = allPositions());
    void fitInView(QRectF viewport, QVector<Charts::Axis::Position> positions = allPositions());
    void onResized();
    void clearPlotsData() override;
    void clearPlots();
    void changeShowCursorInfo(bool show);
    bool showCursorInfo();
    void paintTopLayer(QPainter* painter);

private:
    void reportPointer();
    // A new plot named after its place in the list, attached, or deleted again if it cannot be.
    template <typename P>
    P* makePlot(Axis::Position yAxis, Axis::Position xAxis);
    void repaintAxis(Axis::Position position);
    // The most room a legend on that side may take; empty before the first layout.
    QSizeF legendShare(Axis::Position position) const;
    // Gives the title, the axis titles and the legends their share of the chart.
    void applyShares();
    // The new (minimum, maximum) of an axis from its side, the axis, and its line's start and
    // length in pixels (never zero).
    using RangeChange = std::function<std::pair<double, double>(Axis::Position, const Axis&, double, double)>;
    // Applies `change` to each existing axis of the list whose line has a length, keeping only
    // usable ranges, then repaints the viewport.
    void changeRanges(const QVector<Axis::Position>& positions, const RangeChange& change);
    // Equal scale: which axis the last change set, so that the other one follows it.
    enum class ScaleAnchor { Both, X, Y };
    void noteChangedAxes(const QVector<Axis::Position>& positions);
    // afterChange: the ranges were just set by the user or the data, not by a new size.
    void keepEqualScale(bool afterChange);

    QGraphicsGridLayout* m_grid;
    std::array<AxisGraphicsWidget*, 4> m_axes{}; // indexed by Axis::Position
    QVector<QVector<Legend*>> m_legends;         // indexed by Axis::Position
    GraphicsViewport* m_viewport;
    GraphicsTextWidget* m_title = nullptr;
    std::array<QGraphicsLinearLayout*, 4> m_strips{}; // indexed by Axis::Position
    QPointer<PlotGrid> m_gridPlot;                    // made by addPlot with no parent; deleted with the chart
    bool m_hovered = false;
    QPointF m_hoverPosition; // viewport coordinates
    bool m_showCursorInfo = true;
    int m_cursorInfoMode = COORDINATES;
    QPointer<PlotMap> m_cursorInfoMap; // not owned
    bool m_equalScale = false;
    ScaleAnchor m_scaleAnchor = ScaleAnchor::Both;
    // Equal scale: the x and y ranges last set by a change, which every new size fits again.
    std::pair<double, double> m_wantedX{0.0, 0.0};
    std::pair<double, double> m_wantedY{0.0, 0.0};
    ScaleBar m_scaleBar;
};

} // namespace Charts
