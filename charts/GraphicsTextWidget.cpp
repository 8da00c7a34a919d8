#include "charts/GraphicsTextWidget.h"

#include <QPainter>
#include <QTextOption>

namespace Charts {

namespace {

// The first `length` characters of text, never ending inside a surrogate pair.
QString head(const QString& text, int length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

const QChar Ellipsis(0x2026);

} // namespace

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
    // Measured once here, on at most MaximumShownLength characters: sizeHint and paint only
    // read the result.
    const qsizetype whole = m_text.size() + m_suffix.size();
    // Cut before joining: a copy of the whole text is what must not happen.
    QString shown = whole > MaximumShownLength ? head(
                        head(m_text, MaximumShownLength) + head(m_suffix, MaximumShownLength), MaximumShownLength)
                                               : m_text + m_suffix;
    bool elided = whole > MaximumShownLength;
    if (elided)
        shown += Ellipsis;
    if (m_elideWidth > 0.0 && m_metrics.horizontalAdvance(shown) > m_elideWidth) {
        shown = m_metrics.elidedText(shown, Qt::ElideRight, m_elideWidth, Qt::TextSingleLine);
        elided = true;
    }
    m_shown = shown;
    m_elided = elided;
    setToolTip(
        elided ? head(head(m_text, MaximumTooltipLength) + head(m_suffix, MaximumTooltipLength), MaximumTooltipLength)
               : QString());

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

void GraphicsTextWidget::setSuffix(const QString& suffix)
{
    if (suffix == m_suffix)
        return;
    m_suffix = suffix;
    textChanged();
}

void GraphicsTextWidget::setElideWidth(double width)
{
    if (width == m_elideWidth)
        return;
    m_elideWidth = width;
    textChanged();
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
    painter->drawText(geometry().translated(-pos()), m_shown, QTextOption());
}

QSizeF GraphicsTextWidget::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    switch (which) {
    case Qt::MinimumSize:
    case Qt::PreferredSize:
        return m_metrics.size(Qt::TextSingleLine, m_shown);
    case Qt::MaximumSize:
        return QSizeF(10000, 10000);
    default:
        return constraint;
    }
}

} // namespace Charts
