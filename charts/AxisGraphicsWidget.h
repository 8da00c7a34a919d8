#pragma once

#include "charts/Axis.h"

#include <QGraphicsWidget>

namespace Charts {

class GraphicsTextWidget;

// An axis with its title, laid out so that the title is always on the outer side of the axis.
// Owns both as child items.
class AxisGraphicsWidget : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit AxisGraphicsWidget(Axis::Position position, QGraphicsItem* parent = nullptr);

    Axis* axis() const { return m_axis; }
    GraphicsTextWidget* titleWidget() const { return m_title; }

    // Invokable: a host that reaches the chart only through its meta-objects retitles axes.
    Q_INVOKABLE void setTitle(const QString& title);
    Q_INVOKABLE QString title() const;

private:
    Axis* m_axis;
    GraphicsTextWidget* m_title;
};

} // namespace Charts
