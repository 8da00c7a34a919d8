/*
 * Draws one marker by its shape with whatever pen and brush the caller has set, then its label;
 * isFilled tells callers which shapes to fill, since draw itself never picks a brush for the
 * marker.
 */
#include "charts/ScatterPoint.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>

bool ScatterPoint::isFilled() const
{
    return shape == FILLED_SQUARE || shape == FILLED_DIAMOND || shape == FILLED_CIRCLE;
}

void ScatterPoint::draw(QPainter* painter) const
{
    const double s = size;
    switch (shape) {
    case CROSS: {
        // Diagonal arms are one pixel shorter than the half-size: a size of 5 gives lines from x-4
        // to x+4.
        const double arm = s - 1;
        painter->drawLine(QPointF(x - arm, y - arm), QPointF(x + arm, y + arm));
        painter->drawLine(QPointF(x + arm, y - arm), QPointF(x - arm, y + arm));
        break;
    }
    case PLUS:
        painter->drawLine(QPointF(x - s, y), QPointF(x + s, y));
        painter->drawLine(QPointF(x, y - s), QPointF(x, y + s));
        break;
    case SQUARE:
    case FILLED_SQUARE:
        painter->drawRect(QRectF(x - s, y - s, 2 * s, 2 * s));
        break;
    case DIAMOND:
    case FILLED_DIAMOND: {
        // Corners are turned into whole pixels by dropping the fraction, as QPolygon holds int
        // points.
        const auto at = [](double a, double b) { return QPoint(static_cast<int>(a), static_cast<int>(b)); };
        QPolygon diamond;
        diamond << at(x, y - s) << at(x + s, y) << at(x, y + s) << at(x - s, y);
        painter->drawConvexPolygon(diamond);
        break;
    }
    case CIRCLE:
    case FILLED_CIRCLE: {
        const float radius = static_cast<float>(size);
        painter->drawEllipse(QRectF(x - radius, y - radius, 2 * radius, 2 * radius));
        break;
    }
    default:
        break;
    }

    if (label.isEmpty())
        return;
    // Each line of the label is given 20 pixels, and the block stands above the marker.
    const double height = 20.0 * label.count(QLatin1Char('\n')) + 20.0;
    // The brush is cleared so the text box is drawn without a fill.
    painter->setBrush(Qt::NoBrush);
    // The box ends 5 pixels above the centre and starts 10 left of it, 200 wide; a two-line label
    // gets 40 pixels, from y-45 up to y-5.
    painter->drawText(QRectF(x - 10, y - 5 - height, 200, height), Qt::AlignLeft | Qt::AlignBottom, label);
}
