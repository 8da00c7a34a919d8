#pragma once

#include "data/Range.h"

#include <QColor>
#include <QObject>
#include <QString>

class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;
class QPainter;
class QStyleOptionGraphicsItem;
class QWidget;

namespace Charts {

class Axis;

// Base of every layer drawn in a chart's viewport: name, colour, visibility, kind, data bounds
// and the two axes it is drawn against. The viewport paints it and forwards pointer events.
class Plot : public QObject
{
    Q_OBJECT
public:
    // Values of plotType(); the chart's layer list also names kinds that have no class here.
    enum Type { GRID = 0, LINE = 1, MAP = 2, SCATTER = 3, RANGE = 4, VERTICAL_LINE = 5, LABEL = 6 };

    Plot(int plotType, const QString& name, bool colorable, QObject* parent = nullptr);

    int plotType() const { return m_plotType; }
    bool colorable() const { return m_colorable; }

    // Not owned; set by the chart when it attaches the plot.
    Axis* xAxis() const { return m_xAxis; }
    Axis* yAxis() const { return m_yAxis; }
    void setXAxis(Axis* axis) { m_xAxis = axis; }
    void setYAxis(Axis* axis) { m_yAxis = axis; }

    QString name() const { return m_name; }
    void setName(const QString& name);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // Data bounds in axis units. Before any data the minima are the largest finite double and
    // the maxima the smallest positive normal double, so they never win a comparison.
    virtual double minX() const;
    virtual double maxX() const;
    virtual double minY() const;
    virtual double maxY() const;

    // The y extent of the data whose x lies within the given range (the name is not used).
    virtual Range yRange(const Range& xRange) const = 0;

    // Draws the layer in viewport coordinates with the viewport's own paint arguments.
    virtual void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) = 0;

    // Pointer events forwarded by the viewport; a plot that handles one accepts the event.
    virtual void mouseMoveEvent(QGraphicsSceneMouseEvent* event);
    virtual void mousePressEvent(QGraphicsSceneMouseEvent* event);
    virtual void mouseReleaseEvent(QGraphicsSceneMouseEvent* event);
    // Not forwarded by the viewport at present.
    virtual void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event);
    virtual void wheelEvent(QGraphicsSceneWheelEvent* event);
    virtual void hoverMoveEvent(QGraphicsSceneHoverEvent* event);

public slots:
    virtual void clearData() = 0;

public:
    // What the layer covers when drawn, for autoscale: its data bounds unless its marks reach
    // beyond their data points (a raster's cells reach half a cell beyond their centres).
    virtual Range drawnXRange() const;
    // Likewise in y, for the data whose x lies within the given range.
    virtual Range drawnYRange(const Range& xRange) const;

signals:
    void redrawRequest();
    void nameChanged(QString name);
    void visibleChanged(bool visible);
    void colorChanged(QColor color);

protected:
    void setBounds(double minX, double maxX, double minY, double maxY);

private:
    double m_minX;
    double m_maxX;
    double m_minY;
    double m_maxY;
    const int m_plotType;
    Axis* m_xAxis = nullptr;
    Axis* m_yAxis = nullptr;
    QString m_name;
    bool m_visible = true;
    const bool m_colorable;
    QColor m_color;
};

} // namespace Charts
