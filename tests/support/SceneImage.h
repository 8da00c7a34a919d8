#pragma once

#include <QImage>

class QGraphicsScene;

// The scene's rectangle (0, 0, width, height) painted on white into an image of that size. It is
// painted twice: the first paint lets the axes make the tick values that the grid draws at.
QImage renderScene(QGraphicsScene& scene, int width, int height);
