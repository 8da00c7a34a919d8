#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsWidget>
#include <QString>

namespace Charts {

// A single line of black text placed by the chart's layouts: titles, axis titles, legend and
// colour bar labels. Its size is exactly the text's single-line extent in its own font.
class GraphicsTextWidget : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit GraphicsTextWidget(QGraphicsItem* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

    // The text's own font: it hides QGraphicsWidget::setFont on purpose, so the widget never
    // picks up a font propagated from its parent item.
    void setFont(const QFont& font);
    QFont font() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

private:
    void textChanged();

    QString m_text;
    QFont m_font;
    QFontMetricsF m_metrics; // always measures m_font
};

} // namespace Charts
