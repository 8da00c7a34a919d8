/*
 * The second pass redraws the same area over a fresh white fill, so only the paint that sees the
 * axes' tick values is kept.
 */
#include "tests/support/SceneImage.h"

#include <QGraphicsScene>
#include <QPainter>

QImage renderScene(QGraphicsScene& scene, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const QRectF area(0, 0, width, height);
    for (int pass = 0; pass < 2; ++pass) {
        image.fill(Qt::white);
        // The painter belongs to a single pass, so it has ended before the next fill.
        QPainter painter(&image);
        scene.render(&painter, area, area);
    }
    return image;
}
