#include "charts/Chart.h"

#include <QGraphicsScene>

namespace Charts {

Chart::Chart(QGraphicsScene* scene, QGraphicsItem* parent)
    : QGraphicsWidget(parent)
    , m_scene(scene)
{
    if (scene) {
        // A new scene rectangle shows the chart at another size: repaint everything so that the
        // next paint notices it.
        connect(
            scene, &QGraphicsScene::sceneRectChanged, this, [scene] { scene->update(QRectF()); }, Qt::DirectConnection);
    }
}

QRectF Chart::boundingRect() const
{
    if (m_scene)
        return m_scene->sceneRect();
    if (parentItem())
        return parentItem()->boundingRect();
    return QRectF();
}

void Chart::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    const QSizeF size = boundingRect().size();
    if (!qFuzzyCompare(size.width(), m_paintedSize.width()) || !qFuzzyCompare(size.height(), m_paintedSize.height())) {
        m_paintedSize = size;
        emit resized();
    }
}

void Chart::update()
{
    QGraphicsWidget::update();
}

} // namespace Charts
