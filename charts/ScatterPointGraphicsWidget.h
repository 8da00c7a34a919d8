#pragma once

#include "charts/ScatterPoint.h"

#include <QGraphicsWidget>

namespace Charts {

class GraphicsTextWidget;

// One legend entry: a coloured marker at the left and its label beside it (a child item).
class ScatterPointGraphicsWidget : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit ScatterPointGraphicsWidget(QGraphicsItem* parent = nullptr);

    // Stores the record and shows its label.
    void setPoint(const ScatterPoint& point);
    ScatterPoint point() const { return m_point; }

    // The widget's font and its label's.
    void setFont(const QFont& font);

    GraphicsTextWidget* labelWidget() const { return m_label; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

private:
    ScatterPoint m_point;
    GraphicsTextWidget* m_label;
};

} // namespace Charts
