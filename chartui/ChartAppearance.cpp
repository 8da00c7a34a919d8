/*
 * Reads the dialog's settings off a chart into a QVariantMap and writes such a map back. of()
 * records the current fonts, the cursor switch and one map per plot in the chart's plot order.
 * apply() checks each key's stored type before using it, so a missing or mistyped entry leaves
 * that setting as it is, then reorders and restyles the layers by name and repaints.
 */
#include "chartui/ChartAppearance.h"

#include "charts/Axis.h"
#include "charts/AxisGraphicsWidget.h"
#include "charts/ChartXY.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/GraphicsViewport.h"
#include "charts/Legend.h"
#include "charts/Plot.h"

#include <QColor>
#include <QFont>
#include <QVariantList>

using Charts::Axis;
using Charts::ChartXY;

namespace {

// Legends are searched in this order; the first side that has any supplies the single legendFont.
const Axis::Position Sides[] = {Axis::LEFT, Axis::BOTTOM, Axis::RIGHT, Axis::TOP};

// True only when the key exists and its value's type is exactly `type`; no conversion is tried.
bool holds(const QVariantMap& map, const char* key, int type)
{
    const auto it = map.constFind(QLatin1String(key));
    return it != map.cend() && it->userType() == type;
}

QFont fontOf(const QVariantMap& map, const char* key)
{
    return map.value(QLatin1String(key)).value<QFont>();
}

} // namespace

QVariantMap ChartAppearance::of(ChartXY* chart)
{
    QVariantMap appearance;
    // Charts without a title widget store no title font, and apply() skips it for them too.
    if (chart->titleWidget())
        appearance.insert(QStringLiteral("titleFont"), chart->titleFont());
    Charts::AxisGraphicsWidget* x = chart->xAxis();
    Charts::AxisGraphicsWidget* y = chart->yAxis();
    appearance.insert(QStringLiteral("xTitleFont"), x->titleWidget()->font());
    appearance.insert(QStringLiteral("yTitleFont"), y->titleWidget()->font());
    appearance.insert(QStringLiteral("xLabelFont"), x->axis()->labelFont());
    appearance.insert(QStringLiteral("yLabelFont"), y->axis()->labelFont());
    for (Axis::Position side : Sides) {
        const QVector<Charts::Legend*> legends = chart->legends(side);
        if (!legends.isEmpty()) {
            appearance.insert(QStringLiteral("legendFont"), legends.first()->font());
            break;
        }
    }
    appearance.insert(QStringLiteral("cursorInfo"), chart->showCursorInfo());
    // One entry per plot in the chart's current plot order, which apply() restores.
    QVariantList layers;
    for (const Charts::Plot* plot : chart->plots()) {
        layers.append(QVariantMap{{QStringLiteral("name"), plot->name()},
                                  {QStringLiteral("visible"), plot->isVisible()},
                                  {QStringLiteral("color"), plot->color()}});
    }
    appearance.insert(QStringLiteral("layers"), layers);
    return appearance;
}

void ChartAppearance::apply(ChartXY* chart, const QVariantMap& appearance)
{
    if (holds(appearance, "titleFont", QMetaType::QFont) && chart->titleWidget())
        chart->setTitleFont(fontOf(appearance, "titleFont"));
    if (holds(appearance, "xTitleFont", QMetaType::QFont))
        chart->xAxis()->titleWidget()->setFont(fontOf(appearance, "xTitleFont"));
    if (holds(appearance, "yTitleFont", QMetaType::QFont))
        chart->yAxis()->titleWidget()->setFont(fontOf(appearance, "yTitleFont"));
    if (holds(appearance, "xLabelFont", QMetaType::QFont))
        chart->xAxis()->axis()->setLabelFont(fontOf(appearance, "xLabelFont"));
    if (holds(appearance, "yLabelFont", QMetaType::QFont))
        chart->yAxis()->axis()->setLabelFont(fontOf(appearance, "yLabelFont"));
    if (holds(appearance, "legendFont", QMetaType::QFont))
        chart->setLegendFont(fontOf(appearance, "legendFont"));
    if (holds(appearance, "cursorInfo", QMetaType::Bool))
        chart->changeShowCursorInfo(appearance.value(QStringLiteral("cursorInfo")).toBool());
    if (holds(appearance, "layers", QMetaType::QVariantList)) {
        // The kept order, for the layers the chart has; the others stay after them.
        int place = 0;
        for (const QVariant& entry : appearance.value(QStringLiteral("layers")).toList()) {
            const QVariantMap layer = entry.toMap();
            const QString name = layer.value(QStringLiteral("name")).toString();
            // Read again for each entry so the search sees the order left by earlier moves.
            const QVector<Charts::Plot*>& plots = chart->plots();
            int index = -1;
            for (int i = place; i < plots.size() && index < 0; ++i) {
                if (plots.at(i)->name() == name)
                    index = i;
            }
            if (index < 0)
                continue;
            Charts::Plot* plot = plots.at(index);
            // Example: plots A B C and saved layers C A: C is found at 2 and moved to 0, giving C
            // A B; A is then found at 1 and stays there.
            chart->viewport()->movePlot(index, place++);
            if (holds(layer, "visible", QMetaType::Bool))
                plot->setVisible(layer.value(QStringLiteral("visible")).toBool());
            const QColor colour = layer.value(QStringLiteral("color")).value<QColor>();
            // A colour is applied only when it was stored as a QColor and is valid.
            if (holds(layer, "color", QMetaType::QColor) && colour.isValid())
                plot->setColor(colour);
        }
    }
    chart->update();
}
