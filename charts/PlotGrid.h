#pragma once

#include "charts/Plot.h"

namespace Charts {

// Dashed grid lines across the viewport at the tick values its axes generated when they were
// last painted, with lighter lines halfway between ticks that are far apart. Holds no data.
class PlotGrid : public Plot
{
    Q_OBJECT
public:
    explicit PlotGrid(const QString& name = QString(), QObject* parent = nullptr);

    // The y axis's current range.
    Range yRange(const Range& xRange) const override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    static QColor majorColor() { return QColor(125, 125, 125, 255); }
    static QColor minorColor() { return QColor(195, 195, 195, 255); }

public slots:
    void clearData() override;
};

} // namespace Charts
