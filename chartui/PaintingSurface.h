#pragma once

#include <QGraphicsView>

namespace Charts {

// A graphics view that shows its scene at 1:1: the scene rectangle is kept equal to the view's
// own size, so scene coordinates are view pixels and a chart filling the scene fills the view.
class PaintingSurface : public QGraphicsView
{
    Q_OBJECT
public:
    explicit PaintingSurface(QWidget* parent = nullptr);

    // Refits on the events that may change the view's size or first show it; consumes nothing.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Makes the scene rectangle (0, 0, width, height) and maps it onto the view exactly.
    void resized();
};

} // namespace Charts
