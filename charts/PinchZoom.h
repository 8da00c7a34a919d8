#pragma once

#include <QPointF>

#include <optional>

class QGraphicsItem;
class QPinchGesture;

namespace Charts {

// The zoom that one step of a pinch gesture over a chart item asks for, as the axes and the
// viewport both turn pinches into zoom requests.
struct PinchZoom
{
    // The factor for the visible width: fingers spreading apart (scale above 1) zoom in.
    double factor;
    // The gesture's centre in the item's coordinates.
    QPointF centre;

    // None unless the gesture is an update with a positive, finite scale factor over an item
    // shown in a view; a zero factor would ask for an infinite zoom.
    static std::optional<PinchZoom> of(const QPinchGesture& pinch, const QGraphicsItem& item);
};

} // namespace Charts
