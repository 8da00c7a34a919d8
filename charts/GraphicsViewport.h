#pragma once

#include "charts/Axis.h"

#include <QGraphicsWidget>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <optional>

class QGraphicsSceneHoverEvent;

namespace Charts {

class Plot;

// The plotting area of an x-y chart: paints its plots in list order clipped to its rectangle and
// turns mouse, wheel, hover and pinch input into zoom, pan and fit requests naming axis sides.
// The plot list does not own the plots; a plot that is destroyed leaves the list by itself.
class GraphicsViewport : public QGraphicsWidget
{
    Q_OBJECT
    // Off by default; a host switches them on. Shift with the left button drags the zoom
    // rectangle as the middle button does, and a left double click asks for autoscaleRequested().
    Q_PROPERTY(bool shiftDragZooms READ shiftDragZooms WRITE setShiftDragZooms)
    Q_PROPERTY(bool doubleClickFits READ doubleClickFits WRITE setDoubleClickFits)
public:
    enum { Type = QGraphicsItem::UserType + 115 };

    explicit GraphicsViewport(QGraphicsItem* parent = nullptr);

    // The sides a request concerns when it concerns them all.
    static QVector<Axis::Position> allSides() { return {Axis::LEFT, Axis::RIGHT, Axis::TOP, Axis::BOTTOM}; }

    // Paint order: first in the list is painted first (lowest).
    const QVector<Plot*>& plots() const { return m_plots; }
    void appendPlot(Plot* plot);
    // Removes the first occurrence; false when the plot is not in the list.
    bool removePlot(Plot* plot);
    void setPlots(const QVector<Plot*>& plots);
    // Moves the plot at list position `from` to position `to` (both within the list) and
    // repaints: only the paint order changes. False, and nothing moved, for a position outside.
    bool movePlot(int from, int to);
    void clearPlots();

    QRectF rect() const { return m_rect; }
    // The rectangle being dragged with the middle button, if any (viewport coordinates).
    std::optional<QRectF> rubberBand() const { return m_rubberBand; }

    bool shiftDragZooms() const { return m_shiftDragZooms; }
    void setShiftDragZooms(bool on) { m_shiftDragZooms = on; }
    bool doubleClickFits() const { return m_doubleClickFits; }
    void setDoubleClickFits(bool on) { m_doubleClickFits = on; }

    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;
    int type() const override { return Type; }
    void setGeometry(const QRectF& rect) override;

signals:
    void transformationChanged();
    void zoomRequested(double factor, QPointF point, QVector<Charts::Axis::Position> axes = allSides());
    void translationRequested(QPointF delta, QVector<Charts::Axis::Position> axes = allSides());
    void fitInViewRequested(QRectF rect, QVector<Charts::Axis::Position> axes = allSides());
    void onHoverChange(bool value);
    void onHover(QGraphicsSceneHoverEvent* event);
    // Emitted at the end of each paint, with the painter still clipped to the viewport.
    void afterPaint(QPainter* painter);
    // A left double click while doubleClickFits is on.
    void autoscaleRequested();

public slots:
    // The rectangle is not used: any change of the scene's rectangle moves the plots.
    void updateSceneRect(QRectF sceneRect);

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    bool isPanning() const;

    QRectF m_rect;
    // Where the last left press or move was; (0, 0) means no pan is under way.
    QPointF m_panAnchor;
    std::optional<QRectF> m_rubberBand;
    QVector<Plot*> m_plots; // not owned
    bool m_shiftDragZooms = false;
    bool m_doubleClickFits = false;
};

} // namespace Charts
