#pragma once

#include "charts/SequenceGeneratorNumericValues.h"

#include <QGraphicsWidget>
#include <QVector>

class QColorInterpolator;

namespace Charts {

class GraphicsTextWidget;

// A vertical colour gradient, maximum at the top, with evenly spaced value labels to its right.
class ColorbarGraphicsWidget : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit ColorbarGraphicsWidget(QGraphicsItem* parent = nullptr);

    // Not owned; must outlive the bar or be replaced. Without one the bar paints nothing.
    void setInterpolator(QColorInterpolator* interpolator);
    QColorInterpolator* interpolator() const { return m_interpolator; }

    // The labelled range. The label texts are made by setLabelCount, so set the range first.
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    double minimum() const { return m_values.start(); }
    double maximum() const { return m_values.end(); }

    // Replaces the labels with count new ones, the maximum first (at the top).
    void setLabelCount(int count);
    // In pixels, truncated; negative heights count as zero.
    void setBarHeight(double height);
    quint64 barHeight() const { return m_barHeight; }

    // The widget's font and every label's.
    void setFont(const QFont& font);

    const QVector<GraphicsTextWidget*>& labels() const { return m_labels; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

private:
    void placeLabels();

    double m_barWidth = 15.0;
    QColorInterpolator* m_interpolator = nullptr;
    SequenceGeneratorNumericValues<double> m_values{0.0, 0.0, 100};
    quint64 m_barHeight = 100;
    QVector<GraphicsTextWidget*> m_labels; // children
    double m_widestLabel = 0.0;
};

} // namespace Charts
