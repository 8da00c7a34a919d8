#include "charts/AxisGraphicsWidget.h"

#include "charts/GraphicsTextWidget.h"

#include <QGraphicsLinearLayout>

namespace Charts {

AxisGraphicsWidget::AxisGraphicsWidget(Axis::Position position, QGraphicsItem* parent)
    : QGraphicsWidget(parent)
    , m_axis(new Axis(position, this))
    , m_title(new GraphicsTextWidget(this))
{
    auto* layout = new QGraphicsLinearLayout(Axis::isVertical(position) ? Qt::Horizontal : Qt::Vertical);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // The title goes on the side away from the viewport.
    const bool titleFirst = position == Axis::LEFT || position == Axis::TOP;
    if (titleFirst) {
        layout->addItem(m_title);
        layout->addItem(m_axis);
    } else {
        layout->addItem(m_axis);
        layout->addItem(m_title);
    }
    layout->setAlignment(m_title, Qt::AlignCenter);
    setLayout(layout);
    // The title carries what the tick labels leave out (their common offset or factor).
    connect(m_axis, &Axis::commonLabelChanged, m_title, &GraphicsTextWidget::setSuffix);
    m_title->setSuffix(m_axis->tickLabels().common);
}

void AxisGraphicsWidget::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString AxisGraphicsWidget::title() const
{
    return m_title->text();
}

} // namespace Charts
