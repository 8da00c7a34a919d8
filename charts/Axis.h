#pragma once

#include "charts/NumberGeneratorNice.h"
#include "charts/TickLabels.h"

#include <QFont>
#include <QGraphicsLayoutItem>
#include <QGraphicsObject>
#include <QPointF>
#include <QSizeF>
#include <QVector>

namespace Charts {

// One side's axis of an x-y chart: holds the visible data range, draws the line with nice ticks
// and labels, and turns drags, wheel turns and pinches over itself into requests for its side.
class Axis : public QGraphicsObject, public QGraphicsLayoutItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsLayoutItem)
public:
    // Odd values are the horizontal (x) sides.
    enum Position { LEFT = 0, BOTTOM = 1, RIGHT = 2, TOP = 3 };
    Q_ENUM(Position)

    enum { Type = QGraphicsItem::UserType + 122 };

    explicit Axis(Position position, QGraphicsItem* parent = nullptr);

    // LEFT and RIGHT carry the y values.
    static constexpr bool isVertical(Position position) { return position == LEFT || position == RIGHT; }
    // Lets side lists travel through the meta-object (queued connections, signal spies); every
    // class whose signals carry one calls it before use.
    static void registerPositionListType();

    Position position() const { return m_position; }
    bool isVertical() const { return isVertical(m_position); }

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setRange(double minimum, double maximum);

    // Where the minimum (p1) and the maximum (p2) lie, in item coordinates. Along the axis these
    // equal the viewport's coordinates, so plots map data with them directly.
    QPointF p1() const { return m_p1; }
    QPointF p2() const { return m_p2; }

    void setLabelFont(const QFont& font);
    QFont labelFont() const { return m_labelFont; }

    // The tick values drawn at the last paint (the grid plot draws its lines at them).
    const NumberGeneratorNice& tickGenerator() const { return m_tickGenerator; }
    // The ticks drawn and their texts.
    const TickLabels& tickLabels() const { return m_labels; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;
    int type() const override { return Type; }

    void setGeometry(const QRectF& rect) override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

signals:
    // The position list always holds just this axis's own position.
    void zoomRequested(double factor, QPointF point, QVector<Charts::Axis::Position> pos);
    void translationRequested(QPointF delta, QVector<Charts::Axis::Position> pos);
    // The tick labels' common offset or factor changed; the axis title shows it.
    void commonLabelChanged(const QString& common);

protected:
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    QVector<Position> ownPosition() const { return {m_position}; }
    // Chooses the ticks and their texts again; runs whenever the range, line or font changes.
    void updateLabels();

    const Position m_position;
    double m_minimum = 0.0;
    double m_maximum = 1.0;
    double m_tickLength = 5.0; // pixels
    QPointF m_p1{0.0, 0.0};
    QPointF m_p2{100.0, 0.0};
    NumberGeneratorNice m_tickGenerator; // as painted last
    NumberGeneratorNice m_chosenTicks;   // for the current range, line and font
    TickLabels m_labels;
    QSizeF m_labelBox{50.0, 20.0}; // each tick label is drawn inside a box of this size
    QFont m_labelFont;
    QPointF m_lastMousePosition;
    bool m_dragging = false;
};

} // namespace Charts
