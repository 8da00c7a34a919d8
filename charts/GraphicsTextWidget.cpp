#include "charts/GraphicsTextWidget.h"

#include <QPainter>
#include <QTextOption>

namespace Charts {

GraphicsTextWidget::GraphicsTextWidget(QGraphicsItem* parent)
    : QGraphicsWidget(parent)
    , m_text(QStringLiteral("undefined"))
    , m_metrics(m_font)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    textChanged();
}

void GraphicsTextWidget::textChanged()
{
    updateGeometry();
    // A layout sizes its items; a label placed by hand (colour bar, legend entry) has to follow
    // its text itself, shrinking as well as growing.
    if (!parentLayoutItem())
        resize(effectiveSizeHint(Qt::PreferredSize));
    update();
}

void GraphicsTextWidget::setText(const QString& text)
{
    m_text = text;
    textChanged();
}

QString GraphicsTextWidget::text() const
{
    return m_text;
}

void GraphicsTextWidget::setFont(const QFont& font)
{
    m_font = font;
    m_metrics = QFontMetricsF(m_font);
    textChanged();
}

QFont GraphicsTextWidget::font() const
{
    return m_font;
}

void GraphicsTextWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setFont(m_font);
    painter->setPen(QColor(0, 0, 0, 255));
    painter->drawText(geometry().translated(-pos()), m_text, QTextOption());
}

QSizeF GraphicsTextWidget::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    switch (which) {
    case Qt::MinimumSize:
    case Qt::PreferredSize:
        return m_metrics.size(Qt::TextSingleLine, m_text);
    case Qt::MaximumSize:
        return QSizeF(10000, 10000);
    default:
        return constraint;
    }
}

} // namespace Charts
