#pragma once

#include "charts/SequenceGeneratorNumericValues.h"

#include <QGraphicsWidget>
#include <QVector>

#include <memory>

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
    // The same, kept alive by the bar for as long as it paints it.
    void setSharedInterpolator(std::shared_ptr<QColorInterpolator> interpolator);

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

    // Labels at nice values (1, 2, 2.5 or 5 x 10^k) placed where their colours are, as many as
    // fit the bar's height without overlapping, with equal decimals and long numbers in units of
    // a common power of ten (ColorbarTicks). Off by default: then setLabelCount's even labels.
    void setNiceTicks(bool nice);
    bool niceTicks() const { return m_niceTicks; }
    // The bar takes the height its layout gives it (the chart's) instead of a fixed one.
    void setFollowsHeight(bool follows);
    // Arrows at the ends whose colour also stands for values beyond the range.
    void setClipped(bool low, bool high);
    bool clippedLow() const { return m_clippedLow; }
    bool clippedHigh() const { return m_clippedHigh; }

    const QVector<GraphicsTextWidget*>& labels() const { return m_labels; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

private:
    void placeLabels();
    void makeNiceLabels();
    void replaceLabels(const QStringList& texts);

    double m_barWidth = 15.0;
    QColorInterpolator* m_interpolator = nullptr;
    std::shared_ptr<QColorInterpolator> m_sharedInterpolator; // set by setSharedInterpolator only
    SequenceGeneratorNumericValues<double> m_values{0.0, 0.0, 100};
    quint64 m_barHeight = 100;
    QVector<GraphicsTextWidget*> m_labels; // children
    double m_widestLabel = 0.0;
    bool m_niceTicks = false;
    bool m_followsHeight = false;
    bool m_clippedLow = false;
    bool m_clippedHigh = false;
    QVector<double> m_tickValues; // nice ticks: the value of each label, top first
};

} // namespace Charts
