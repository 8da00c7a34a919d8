#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsWidget>
#include <QString>

namespace Charts {

// A single line of black text placed by the chart's layouts: titles, axis titles, legend and
// colour bar labels. Its size is exactly the text's single-line extent in its own font.
//
// Only what can be seen is ever measured or drawn: a text beyond a few hundred characters, or
// wider than the elide width, is cut and ends in an ellipsis, and the full text (up to a
// bounded length) becomes the tooltip. A dataset value of megabytes thus costs no more to lay
// out than a short one.
class GraphicsTextWidget : public QGraphicsWidget
{
    Q_OBJECT
public:
    // More characters than any chart can show in one line; the rest is never laid out.
    static constexpr int MaximumShownLength = 300;
    // The tooltip of a cut text stops here: a tooltip of megabytes would be laid out whole.
    static constexpr int MaximumTooltipLength = 2000;

    explicit GraphicsTextWidget(QGraphicsItem* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

    // Shown after the text and measured with it, but not part of text(): an axis adds the offset
    // or factor of its tick labels this way.
    void setSuffix(const QString& suffix);
    QString suffix() const { return m_suffix; }

    // The widest the shown text may be, in pixels; 0 or less means no limit beyond the length.
    void setElideWidth(double width);
    double elideWidth() const { return m_elideWidth; }

    // The text as measured and drawn; differs from text() + suffix() only when cut.
    QString shownText() const { return m_shown; }
    bool isElided() const { return m_elided; }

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
    QString m_suffix;
    QString m_shown; // m_text + m_suffix, cut to what can be seen
    bool m_elided = false;
    double m_elideWidth = 0.0;
    QFont m_font;
    QFontMetricsF m_metrics; // always measures m_font
};

} // namespace Charts
