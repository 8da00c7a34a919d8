#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QRectF>
#include <QVector>

#include <functional>
#include <optional>

// Marks drawn over the node's map: pinned cells outlined in their spectrum's colour, the selected
// rectangles and the rectangle being dragged. A child item of the chart's plotting area, so it
// moves and repaints with it; everything is held in the units of the X and Y columns and turned
// into pixels at each paint through the mapping given (the node's scales, then the chart's own
// mapping), so the marks follow zoom, pan, resize and a change of scale.
class MapOverlay : public QGraphicsObject
{
    Q_OBJECT
public:
    // X and Y units -> the plotting area's coordinates; NaN while the chart has no mapping.
    using Mapping = std::function<QPointF(const QPointF&)>;

    struct Mark
    {
        QRectF area; // X and Y units
        QColor colour;
    };

    // The plotting area is not owned: the overlay is its child and goes with it.
    MapOverlay(QGraphicsObject* plottingArea, Mapping mapping);

    void setMarks(const QVector<Mark>& marks);
    void setSelection(const QVector<QRectF>& areas);
    void setRubberBand(const std::optional<QRectF>& area);
    const QVector<Mark>& marks() const { return m_marks; }
    const QVector<QRectF>& selection() const { return m_selection; }

    // Where an area of X and Y units lies in the plotting area's pixels; empty without a mapping.
    QRectF toPixels(const QRectF& area) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    void areaResized();

    Mapping m_mapping;
    QRectF m_bounds;
    QVector<Mark> m_marks;
    QVector<QRectF> m_selection;
    std::optional<QRectF> m_rubberBand;
};
