#include "charts/PinchZoom.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPinchGesture>

#include <cmath>

namespace Charts {

std::optional<PinchZoom> PinchZoom::of(const QPinchGesture& pinch, const QGraphicsItem& item)
{
    const double scale = pinch.scaleFactor();
    if (pinch.state() != Qt::GestureUpdated || !(scale > 0.0) || !std::isfinite(scale))
        return std::nullopt;
    const QGraphicsScene* scene = item.scene();
    const QList<QGraphicsView*> views = scene ? scene->views() : QList<QGraphicsView*>();
    if (views.isEmpty())
        return std::nullopt;
    // The view maps scene positions from its viewport widget, which sits inside the view's
    // frame: the screen position must be taken into that widget, not into the view.
    const QGraphicsView* view = views.first();
    const QPoint inViewport = view->viewport()->mapFromGlobal(pinch.centerPoint().toPoint());
    return PinchZoom{1.0 / scale, item.mapFromScene(view->mapToScene(inViewport))};
}

} // namespace Charts
