#include "chartui/PaintingSurface.h"

#include <QEvent>

namespace Charts {

PaintingSurface::PaintingSurface(QWidget* parent)
    : QGraphicsView(parent)
{
    installEventFilter(this);
    setBackgroundBrush(QBrush(QColor(255, 255, 255, 255)));
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A frame would make the viewport smaller than the view, and the scene, sized like the
    // view, would then be shown scaled down and blurred instead of at 1:1.
    setFrameShape(QFrame::NoFrame);
    viewport()->grabGesture(Qt::PinchGesture);
}

bool PaintingSurface::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Create:
    case QEvent::Show:
    case QEvent::LayoutRequest:
        resized();
        break;
    default:
        break;
    }
    return QGraphicsView::eventFilter(watched, event);
}

void PaintingSurface::resized()
{
    QRectF r(geometry());
    r.moveTopLeft(QPointF(0, 0));
    if (scene())
        scene()->setSceneRect(r);
    setSceneRect(r);
    centerOn(r.center());
    // fitInView keeps a margin of a few pixels, which would scale the picture by slightly less
    // than 1 and blur every line and letter. The exact fit maps r onto the area the viewport
    // takes (without frame or scroll bars, the whole view): the identity once the sizes agree.
    // The viewport itself may not have followed a resize yet when this runs.
    const QRect area = contentsRect();
    if (!r.isEmpty() && !area.isEmpty()) {
        setTransform(QTransform::fromScale(area.width() / r.width(), area.height() / r.height()));
        centerOn(r.center());
    }
    update();
}

} // namespace Charts
