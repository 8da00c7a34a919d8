#pragma once

#include "charts/Plot.h"

#include <QPointF>
#include <QVector>

// A filled band between two curves over the same x values, the lower and the upper edge of a
// mean spectrum's spread: drawn as one polygon beneath the line plots.
class DeviationBand : public Charts::Plot
{
    Q_OBJECT
public:
    explicit DeviationBand(QObject* parent = nullptr);

    // Both in ascending x and of equal length (the shorter one decides).
    void setData(const QVector<QPointF>& lower, const QVector<QPointF>& upper);
    const QVector<QPointF>& lower() const { return m_lower; }
    const QVector<QPointF>& upper() const { return m_upper; }

    Range yRange(const Range& xRange) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    void clearData() override;

private:
    QVector<QPointF> m_lower;
    QVector<QPointF> m_upper;
};
