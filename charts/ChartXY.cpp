#include "charts/ChartXY.h"

#include "charts/AxisGraphicsWidget.h"
#include "charts/AxisMapping.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/GraphicsViewport.h"
#include "charts/Legend.h"
#include "charts/PlotGrid.h"
#include "charts/PlotLine.h"
#include "charts/PlotMap.h"

#include <QGraphicsGridLayout>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Charts {

namespace {

// Grid cells of the axis widgets: row, column.
struct Cell
{
    int row;
    int column;
};

Cell axisCell(Axis::Position position)
{
    switch (position) {
    case Axis::LEFT:
        return {3, 1};
    case Axis::BOTTOM:
        return {4, 2};
    case Axis::RIGHT:
        return {3, 3};
    case Axis::TOP:
        return {2, 2};
    }
    return {3, 1};
}

constexpr Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;

// The grid's contents margin on each side, pixels.
constexpr double Margin = 10.0;
// The most of the chart's width a legend at the left or right may take, and of its height a
// legend at the top or bottom: the viewport keeps the rest.
constexpr double LegendWidthShare = 1.0 / 3.0;
constexpr double LegendHeightShare = 1.0 / 4.0;
// The most of the chart's width the title of a left or right axis may take (it stands beside
// the axis, in the viewport's row).
constexpr double AxisTitleShare = 1.0 / 6.0;

// Sets the axis range only when it stays usable: a request that would make it NaN, infinite or
// zero wide (a degenerate rectangle, an extreme zoom) leaves the axis as it was.
bool applyRange(Axis* axis, double minimum, double maximum)
{
    if (!AxisMapping::isUsableRange(minimum, maximum))
        return false;
    axis->setRange(minimum, maximum);
    return true;
}

// The extent of the data of one axis, folded over the plots.
class Extent
{
public:
    // An empty extent (minimum above maximum, as a plot without data reports) or a non-finite
    // one adds nothing: folding the empty one's tiny positive maximum would drag all-negative
    // data up to zero.
    void fold(double minimum, double maximum)
    {
        if (!(minimum <= maximum) || !std::isfinite(minimum) || !std::isfinite(maximum))
            return;
        m_minimum = std::min(m_minimum, minimum);
        m_maximum = std::max(m_maximum, maximum);
    }

    bool isEmpty() const { return m_minimum == std::numeric_limits<double>::max(); }

    // The extent with a tenth of its width added on each side. Data of a single value has no
    // width to take a tenth of: it gets a tenth of its magnitude, and at least 1, instead.
    std::pair<double, double> withMargin() const
    {
        const double lowest = std::numeric_limits<double>::lowest();
        const double highest = std::numeric_limits<double>::max();
        // An extent whose width overflows gets an infinite margin, and the chart refuses the
        // range: no axis can show it.
        double margin = (m_maximum - m_minimum) * 0.1;
        if (margin == 0.0)
            margin = std::max(std::abs(m_minimum) * 0.1, 1.0);
        const double minimum = m_minimum < lowest + margin ? lowest : m_minimum - margin;
        const double maximum = m_maximum > highest - margin ? highest : m_maximum + margin;
        return {minimum, maximum};
    }

private:
    double m_minimum = std::numeric_limits<double>::max();
    double m_maximum = std::numeric_limits<double>::lowest();
};

// A point taken through the horizontal (bottom, else top) and vertical (left, else right)
// axes' mappings by `map`; NaN unless both axes exist and can map.
template <typename Map>
QPointF throughAxes(const std::array<AxisGraphicsWidget*, 4>& axes, const QPointF& point, Map map)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const AxisGraphicsWidget* x = axes[Axis::BOTTOM] ? axes[Axis::BOTTOM] : axes[Axis::TOP];
    const AxisGraphicsWidget* y = axes[Axis::LEFT] ? axes[Axis::LEFT] : axes[Axis::RIGHT];
    if (!x || !y)
        return QPointF(nan, nan);
    const AxisMapping xMapping(*x->axis());
    const AxisMapping yMapping(*y->axis());
    if (!xMapping.isUsable() || !yMapping.isUsable())
        return QPointF(nan, nan);
    return QPointF(map(xMapping, point.x()), map(yMapping, point.y()));
}

} // namespace

ChartXY::ChartXY(QGraphicsScene* scene, QGraphicsItem* parent)
    : Chart(scene, parent)
    , m_grid(new QGraphicsGridLayout)
    , m_legends(4)
    , m_viewport(new GraphicsViewport(this))
{
    m_grid->setContentsMargins(Margin, Margin, Margin, Margin);
    m_grid->setSpacing(0);

    m_strips[Axis::LEFT] = new QGraphicsLinearLayout(Qt::Vertical);
    m_strips[Axis::RIGHT] = new QGraphicsLinearLayout(Qt::Vertical);
    m_strips[Axis::TOP] = new QGraphicsLinearLayout(Qt::Horizontal);
    m_strips[Axis::BOTTOM] = new QGraphicsLinearLayout(Qt::Horizontal);
    m_grid->addItem(m_strips[Axis::TOP], 1, 1, 1, 3, Centre);
    m_grid->addItem(m_strips[Axis::LEFT], 2, 0, 3, 1, Centre);
    m_grid->addItem(m_strips[Axis::RIGHT], 2, 4, 3, 1, Centre);
    m_grid->addItem(m_strips[Axis::BOTTOM], 5, 1, 1, 3, Centre);

    m_viewport->setZValue(100);
    m_grid->addItem(m_viewport, 3, 2);

    m_grid->setColumnStretchFactor(0, 0);
    m_grid->setColumnStretchFactor(4, 0);
    m_grid->setRowStretchFactor(1, 0);
    m_grid->setRowStretchFactor(5, 0);
    setLayout(m_grid);

    if (scene && this->scene() != scene)
        scene->addItem(this);

    connect(m_viewport, &GraphicsViewport::zoomRequested, this, &ChartXY::zoom);
    connect(m_viewport, &GraphicsViewport::translationRequested, this, &ChartXY::translate);
    connect(m_viewport, &GraphicsViewport::fitInViewRequested, this, &ChartXY::fitInView);
    connect(this, &Chart::resized, this, &ChartXY::onResized);
    connect(this, &QGraphicsWidget::geometryChanged, this, &ChartXY::onResized);
    connect(m_viewport, &GraphicsViewport::onHover, this, [this](QGraphicsSceneHoverEvent* event) {
        m_hoverPosition = event->pos();
        update();
        reportPointer();
    });
    connect(m_viewport, &GraphicsViewport::onHoverChange, this, [this](bool hovered) {
        m_hovered = hovered;
        update();
        if (!hovered)
            emit pointerLeft();
    });
    connect(m_viewport, &GraphicsViewport::afterPaint, this, &ChartXY::paintTopLayer);
}

ChartXY::~ChartXY()
{
    // The viewport must not paint or forward events to plots that are going away.
    m_viewport->clearPlots();
    clearLegends();
    delete m_viewport;
    m_viewport = nullptr;
    delete m_title;
    for (AxisGraphicsWidget*& axis : m_axes) {
        delete axis;
        axis = nullptr;
    }
    delete m_gridPlot.data();
}

void ChartXY::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Chart::paint(painter, option, widget);
    // The axes' lengths are only known once laid out: the first paint after a change of size
    // (which the chart paints before its axes and plots) sets the ranges they are drawn with.
    keepEqualScale(false);
    QPen outline(QColor(0, 0, 0, 255), 1);
    outline.setCosmetic(true);
    painter->save();
    painter->setPen(outline);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_viewport->boundingRect().translated(m_viewport->pos()));
    painter->restore();
}

const QVector<Plot*>& ChartXY::plots() const
{
    return m_viewport->plots();
}

AxisGraphicsWidget* ChartXY::axis(Axis::Position position)
{
    AxisGraphicsWidget*& widget = m_axes[position];
    if (widget)
        return widget;
    widget = new AxisGraphicsWidget(position, this);
    const Cell cell = axisCell(position);
    m_grid->addItem(widget, cell.row, cell.column);
    connect(widget->axis(), &Axis::zoomRequested, this, &ChartXY::zoom);
    connect(widget->axis(), &Axis::translationRequested, this, &ChartXY::translate);
    applyShares();
    return widget;
}

AxisGraphicsWidget* ChartXY::xAxis()
{
    return m_axes[Axis::TOP] ? m_axes[Axis::TOP] : axis(Axis::BOTTOM);
}

AxisGraphicsWidget* ChartXY::yAxis()
{
    return m_axes[Axis::LEFT] ? m_axes[Axis::LEFT] : axis(Axis::RIGHT);
}

void ChartXY::addPlot(Plot* plot, Axis::Position yAxis, Axis::Position xAxis)
{
    if (yAxis != Axis::LEFT && yAxis != Axis::RIGHT)
        throw std::logic_error("Y axis has to be LEFT or RIGHT");
    if (xAxis != Axis::BOTTOM && xAxis != Axis::TOP)
        throw std::logic_error("X axis has to be BOTTOM or TOP");
    if (!plot)
        throw std::logic_error("Can not add NULL plot");

    Axis* x = axis(xAxis)->axis();
    Axis* y = axis(yAxis)->axis();
    plot->setXAxis(x);
    plot->setYAxis(y);
    connect(plot, &Plot::redrawRequest, this, &Chart::update);
    m_viewport->appendPlot(plot);

    const QVector<Plot*>& list = m_viewport->plots();
    const bool hasGrid = std::any_of(list.begin(), list.end(),
                                     [](const Plot* p) { return p->plotType() == Plot::GRID; });
    if (!hasGrid) {
        // Painted over this first plot and under every later one.
        auto* grid = new PlotGrid(QString());
        grid->setXAxis(x);
        grid->setYAxis(y);
        connect(grid, &Plot::redrawRequest, this, &Chart::update);
        m_viewport->appendPlot(grid);
        m_gridPlot = grid;
    }
}

void ChartXY::setEqualScale(bool equal)
{
    if (equal == m_equalScale)
        return;
    m_equalScale = equal;
    m_scaleAnchor = ScaleAnchor::Both;
    keepEqualScale(true);
    update();
}

void ChartXY::noteChangedAxes(const QVector<Axis::Position>& positions)
{
    const bool x = positions.contains(Axis::BOTTOM) || positions.contains(Axis::TOP);
    const bool y = positions.contains(Axis::LEFT) || positions.contains(Axis::RIGHT);
    m_scaleAnchor = x && !y ? ScaleAnchor::X : (y && !x ? ScaleAnchor::Y : ScaleAnchor::Both);
}

void ChartXY::keepEqualScale(bool afterChange)
{
    if (!m_equalScale)
        return;
    AxisGraphicsWidget* xWidget = m_axes[Axis::BOTTOM] ? m_axes[Axis::BOTTOM] : m_axes[Axis::TOP];
    AxisGraphicsWidget* yWidget = m_axes[Axis::LEFT] ? m_axes[Axis::LEFT] : m_axes[Axis::RIGHT];
    if (!xWidget || !yWidget)
        return;
    Axis* x = xWidget->axis();
    Axis* y = yWidget->axis();
    const ScaleAnchor anchor = m_scaleAnchor;
    // A change of both ranges (or of neither, as a pan) is what the user wants to see: the
    // equal scale is worked out from it again at every size, never from an earlier fit, so
    // that resizing back and forth does not widen the view step by step.
    if (afterChange && anchor == ScaleAnchor::Both) {
        m_wantedX = {x->minimum(), x->maximum()};
        m_wantedY = {y->minimum(), y->maximum()};
    }
    const AxisMapping xMapping(*x);
    const AxisMapping yMapping(*y);
    const double xLength = std::abs(xMapping.p2() - xMapping.p1());
    const double yLength = std::abs(yMapping.p2() - yMapping.p1());
    if (!xMapping.isUsable() || !yMapping.isUsable() || xLength == 0.0 || yLength == 0.0)
        return; // not laid out yet: the first paint does it
    m_scaleAnchor = ScaleAnchor::Both;
    if (!AxisMapping::isUsableRange(m_wantedX.first, m_wantedX.second)
        || !AxisMapping::isUsableRange(m_wantedY.first, m_wantedY.second)) {
        m_wantedX = {x->minimum(), x->maximum()};
        m_wantedY = {y->minimum(), y->maximum()};
    }
    // The ranges to start from: the one the last change set keeps its scale, the other follows.
    const std::pair<double, double> fromX = anchor == ScaleAnchor::Both ? m_wantedX
                                                                        : std::pair(x->minimum(), x->maximum());
    const std::pair<double, double> fromY = anchor == ScaleAnchor::Both ? m_wantedY
                                                                        : std::pair(y->minimum(), y->maximum());
    const double xScale = xLength / std::abs(fromX.second - fromX.first);
    const double yScale = yLength / std::abs(fromY.second - fromY.first);
    if (!std::isfinite(xScale) || !std::isfinite(yScale) || xScale == 0.0 || yScale == 0.0)
        return;
    const double scale = anchor == ScaleAnchor::X ? xScale
                                                  : (anchor == ScaleAnchor::Y ? yScale : std::min(xScale, yScale));
    // Each axis keeps its middle and its direction; only its width changes.
    const auto fit = [scale](Axis* axis, double length, const std::pair<double, double>& from) {
        const double middle = from.first / 2.0 + from.second / 2.0;
        const double half = length / scale / 2.0 * (from.second >= from.first ? 1.0 : -1.0);
        const double minimum = middle - half;
        const double maximum = middle + half;
        const double tolerance = 1e-9 * std::abs(maximum - minimum);
        if (std::abs(axis->minimum() - minimum) <= tolerance && std::abs(axis->maximum() - maximum) <= tolerance)
            return false;
        return applyRange(axis, minimum, maximum);
    };
    const bool xChanged = fit(x, xLength, fromX);
    const bool yChanged = fit(y, yLength, fromY);
    if (anchor != ScaleAnchor::Both) {
        m_wantedX = {x->minimum(), x->maximum()};
        m_wantedY = {y->minimum(), y->maximum()};
    }
    if (xChanged)
        x->update();
    if (yChanged)
        y->update();
    if (xChanged || yChanged)
        m_viewport->update();
}

void ChartXY::setGridBeneath(bool beneath)
{
    if (!m_gridPlot)
        return;
    const int from = m_viewport->plots().indexOf(m_gridPlot.data());
    if (from < 0)
        return;
    m_viewport->movePlot(from, beneath ? 0 : m_viewport->plots().size() - 1);
    update();
}

template <typename P>
P* ChartXY::makePlot(Axis::Position yAxis, Axis::Position xAxis)
{
    auto* plot = new P(QString::number(m_viewport->plots().size() + 1), this);
    try {
        addPlot(plot, yAxis, xAxis);
    } catch (...) {
        delete plot;
        throw;
    }
    return plot;
}

PlotLine* ChartXY::addPlotLine(Axis::Position yAxis, Axis::Position xAxis)
{
    return makePlot<PlotLine>(yAxis, xAxis);
}

PlotMap* ChartXY::addPlotMap(Axis::Position yAxis, Axis::Position xAxis)
{
    return makePlot<PlotMap>(yAxis, xAxis);
}

void ChartXY::removePlots(const QVector<Plot*>& plots, bool deletePlots)
{
    for (Plot* plot : plots) {
        m_viewport->removePlot(plot);
        if (deletePlots)
            delete plot;
    }
    update();
}

void ChartXY::clearPlotsData()
{
    const QVector<Plot*> plots = m_viewport->plots();
    for (Plot* plot : plots)
        plot->clearData();
}

void ChartXY::clearPlots()
{
    const QVector<Plot*> plots = m_viewport->plots();
    m_viewport->clearPlots();
    qDeleteAll(plots);
    update();
}

Legend* ChartXY::addLegend(Axis::Position position)
{
    auto* legend = new Legend(this);
    m_strips[position]->addItem(legend);
    m_legends[position].append(legend);
    legend->setAvailableSize(legendShare(position));
    return legend;
}

void ChartXY::clearLegends()
{
    for (int position = 0; position < m_legends.size(); ++position) {
        for (Legend* legend : qAsConst(m_legends[position])) {
            m_strips[position]->removeItem(legend);
            delete legend;
        }
        m_legends[position].clear();
    }
}

void ChartXY::setLegendFont(const QFont& font)
{
    for (const QVector<Legend*>& side : qAsConst(m_legends)) {
        for (Legend* legend : side)
            legend->setFont(font);
    }
}

void ChartXY::setTitle(const QString& text)
{
    if (text.isEmpty()) {
        if (m_title) {
            m_grid->removeItem(m_title);
            delete m_title;
            m_title = nullptr;
        }
    } else {
        if (!m_title) {
            m_title = new GraphicsTextWidget(this);
            m_grid->addItem(m_title, 0, 0, 1, 5, Centre);
        }
        m_title->setText(text);
        QFont font = m_title->font();
        font.setPointSize(18);
        m_title->setFont(font);
    }
    applyShares();
    onResized();
}

QString ChartXY::title() const
{
    return m_title ? m_title->text() : QString();
}

void ChartXY::setTitleFont(const QFont& font)
{
    if (m_title)
        m_title->setFont(font);
}

QFont ChartXY::titleFont() const
{
    return m_title ? m_title->font() : QFont();
}

void ChartXY::setCursorInfoMap(PlotMap* map)
{
    m_cursorInfoMap = map;
    m_cursorInfoMode = RASTER_VALUE;
}

void ChartXY::changeShowCursorInfo(bool show)
{
    m_showCursorInfo = show;
    update();
}

bool ChartXY::showCursorInfo()
{
    return m_showCursorInfo;
}

void ChartXY::repaintAxis(Axis::Position position)
{
    if (m_axes[position])
        m_axes[position]->axis()->update();
}

void ChartXY::zoom(double factor, QPointF point, QVector<Axis::Position> positions)
{
    // A factor of zero or below would collapse or mirror the ranges.
    if (!(factor > 0.0) || !std::isfinite(factor))
        return;
    const double d = factor - 1.0;
    for (const Axis::Position position : {Axis::LEFT, Axis::BOTTOM, Axis::RIGHT, Axis::TOP}) {
        if (!m_axes[position] || !positions.contains(position))
            continue;
        Axis* axis = m_axes[position]->axis();
        const AxisMapping mapping(*axis);
        const double width = axis->maximum() - axis->minimum();
        const double length = mapping.p2() - mapping.p1();
        const double pointer = Axis::isVertical(position) ? point.y() : point.x();
        // Before the first layout a vertical axis has no length: zoom about the middle then.
        const double f = length != 0.0 ? (pointer - mapping.p1()) / length : 0.5;
        if (applyRange(axis, axis->minimum() - f * d * width, axis->maximum() + (1.0 - f) * d * width))
            axis->update();
    }
    noteChangedAxes(positions);
    keepEqualScale(true);
    m_viewport->update();
}

void ChartXY::changeRanges(const QVector<Axis::Position>& positions, const RangeChange& change)
{
    for (const Axis::Position position : positions) {
        if (!m_axes[position])
            continue;
        Axis* axis = m_axes[position]->axis();
        const AxisMapping mapping(*axis);
        const double length = mapping.p2() - mapping.p1();
        // No pixel distance can be turned into data units along a line of no length.
        if (length == 0.0)
            continue;
        const std::pair<double, double> range = change(position, *axis, mapping.p1(), length);
        if (applyRange(axis, range.first, range.second))
            axis->update();
    }
    m_viewport->update();
}

void ChartXY::translate(QPointF delta, QVector<Axis::Position> positions)
{
    // A pan keeps the scale: what is wanted in view moves with it.
    m_scaleAnchor = ScaleAnchor::Both;
    const auto panned = qScopeGuard([this] { keepEqualScale(true); });
    changeRanges(positions, [delta](Axis::Position position, const Axis& axis, double, double length) {
        const double c = (Axis::isVertical(position) ? delta.y() : delta.x()) / length;
        const double shift = (axis.maximum() - axis.minimum()) * c;
        return std::make_pair(axis.minimum() - shift, axis.maximum() - shift);
    });
}

void ChartXY::fitInView(QRectF viewport, QVector<Axis::Position> positions)
{
    const double x1 = std::min(viewport.left(), viewport.right());
    const double x2 = std::max(viewport.left(), viewport.right());
    const double y1 = std::min(viewport.top(), viewport.bottom());
    const double y2 = std::max(viewport.top(), viewport.bottom());
    // A rectangle without area would give axes of zero width.
    if (!(x2 - x1 > 0.0) || !(y2 - y1 > 0.0))
        return;

    changeRanges(positions, [=](Axis::Position position, const Axis& axis, double p1, double length) {
        const double low = Axis::isVertical(position) ? y2 : x1;
        const double high = Axis::isVertical(position) ? y1 : x2;
        const double width = axis.maximum() - axis.minimum();
        return std::make_pair((low - p1) / length * width + axis.minimum(),
                              (high - p1) / length * width + axis.minimum());
    });
    noteChangedAxes(positions);
    keepEqualScale(true);
}

void ChartXY::autoscale(QVector<Axis::Position> positions)
{
    for (const Axis::Position position : positions) {
        if (!m_axes[position])
            continue;
        Axis* axis = m_axes[position]->axis();
        Extent extent;
        const QVector<Plot*> plots = m_viewport->plots();
        for (const Plot* plot : plots) {
            if (plot->plotType() == Plot::GRID)
                continue;
            // What the plot draws, not only its data points: a raster's edge cells stay whole.
            if (plot->xAxis() == axis) {
                const Range range = plot->drawnXRange();
                extent.fold(range.minimum, range.maximum);
            }
            if (plot->yAxis() == axis && plot->xAxis()) {
                const Range range = plot->drawnYRange(
                    Range{plot->xAxis()->minimum(), plot->xAxis()->maximum(), QString()});
                extent.fold(range.minimum, range.maximum);
            }
        }
        if (extent.isEmpty())
            continue;
        const auto [minimum, maximum] = extent.withMargin();
        if (applyRange(axis, minimum, maximum))
            axis->update();
    }
    noteChangedAxes(positions);
    keepEqualScale(true);
    update();
}

QSizeF ChartXY::legendShare(Axis::Position position) const
{
    const QSizeF chart = boundingRect().size();
    // Not laid out yet: no limit to apply.
    if (chart.width() <= Margin * 2 || chart.height() <= Margin * 2)
        return QSizeF();
    const double titleHeight = m_title ? m_title->effectiveSizeHint(Qt::PreferredSize).height() : 0.0;
    if (Axis::isVertical(position))
        return QSizeF(chart.width() * LegendWidthShare, chart.height() - Margin * 2 - titleHeight);
    return QSizeF(chart.width() - Margin * 2, chart.height() * LegendHeightShare);
}

void ChartXY::applyShares()
{
    // Texts never push the viewport off the chart: each gets at most its share of the width.
    const double width = boundingRect().width() - Margin * 2;
    if (width <= 0)
        return;
    if (m_title)
        m_title->setElideWidth(width);
    for (const Axis::Position position : {Axis::LEFT, Axis::BOTTOM, Axis::RIGHT, Axis::TOP}) {
        if (m_axes[position])
            m_axes[position]->titleWidget()->setElideWidth(Axis::isVertical(position) ? width * AxisTitleShare
                                                                                      : width / 2);
        for (Legend* legend : qAsConst(m_legends[position]))
            legend->setAvailableSize(legendShare(position));
    }
}

void ChartXY::onResized()
{
    applyShares();
    setGeometry(boundingRect());
    update();
    for (AxisGraphicsWidget* axis : m_axes) {
        if (axis)
            axis->update();
    }
}

QPointF ChartXY::valueAt(const QPointF& viewportPoint) const
{
    return throughAxes(m_axes, viewportPoint,
                       [](const AxisMapping& mapping, double pixel) { return mapping.toValue(pixel); });
}

QPointF ChartXY::viewportPointAt(const QPointF& value) const
{
    return throughAxes(m_axes, value, [](const AxisMapping& mapping, double value) { return mapping.toPixel(value); });
}

QSizeF ChartXY::rasterCellSize() const
{
    return m_cursorInfoMap ? m_cursorInfoMap->cellSize() : QSizeF();
}

void ChartXY::reportPointer()
{
    if (!m_axes[Axis::BOTTOM] && !m_axes[Axis::TOP])
        return;
    if (!m_axes[Axis::LEFT] && !m_axes[Axis::RIGHT])
        return;
    const AxisMapping xMapping(*(m_axes[Axis::BOTTOM] ? m_axes[Axis::BOTTOM] : m_axes[Axis::TOP])->axis());
    const AxisMapping yMapping(*(m_axes[Axis::LEFT] ? m_axes[Axis::LEFT] : m_axes[Axis::RIGHT])->axis());
    if (!xMapping.isUsable() || !yMapping.isUsable())
        return;
    const QPointF value(xMapping.toValue(m_hoverPosition.x()), yMapping.toValue(m_hoverPosition.y()));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::optional<MapPoint> cell = m_cursorInfoMap ? m_cursorInfoMap->definedCellAt(value.x(), value.y())
                                                         : std::nullopt;
    if (cell)
        emit pointerMoved(value, QPointF(cell->x, cell->y), cell->z);
    else
        emit pointerMoved(value, QPointF(nan, nan), nan);
}

void ChartXY::setScaleBarUnit(const QString& unit)
{
    if (unit == m_scaleBar.unit())
        return;
    m_scaleBar.setUnit(unit);
    m_viewport->update();
}

void ChartXY::paintTopLayer(QPainter* painter)
{
    // The scale bar over the plots, the cursor information over the scale bar.
    if (!m_scaleBar.unit().isEmpty()) {
        if (AxisGraphicsWidget* x = m_axes[Axis::BOTTOM] ? m_axes[Axis::BOTTOM] : m_axes[Axis::TOP])
            m_scaleBar.paint(painter, m_viewport->boundingRect(), AxisMapping(*x->axis()));
    }
    if (!m_showCursorInfo || !m_hovered)
        return;
    Axis* x = (m_axes[Axis::BOTTOM] ? m_axes[Axis::BOTTOM] : axis(Axis::TOP))->axis();
    Axis* y = (m_axes[Axis::LEFT] ? m_axes[Axis::LEFT] : axis(Axis::RIGHT))->axis();
    const AxisMapping xMapping(*x);
    const AxisMapping yMapping(*y);
    // Before the first layout, or on a collapsed range, a position has no data value.
    if (!xMapping.isUsable() || !yMapping.isUsable())
        return;
    // Shown in single precision: more digits would only show the mapping's rounding noise.
    const float xValue = static_cast<float>(xMapping.toValue(m_hoverPosition.x()));
    const float yValue = static_cast<float>(yMapping.toValue(m_hoverPosition.y()));

    QString text;
    if (m_cursorInfoMode == COORDINATES) {
        text = QStringLiteral("X:") + QString::number(xValue, 'g', 5) + QStringLiteral(" Y:")
               + QString::number(yValue, 'g', 5);
    } else {
        // One query: a computation may clear the cell between a test and a read.
        const std::optional<MapPoint> cell = m_cursorInfoMap ? m_cursorInfoMap->definedCellAt(xValue, yValue)
                                                             : std::nullopt;
        if (!cell)
            return;
        text = QString::number(cell->z, 'g', 8);
    }

    const QPointF origin = m_hoverPosition + QPointF(8, 3);
    const QFontMetricsF metrics(painter->fontMetrics());
    // The box rises from just below the baseline.
    const QRectF box(origin.x() - 2, origin.y() + 2, metrics.horizontalAdvance(text) + 4, -metrics.height());
    painter->save();
    painter->fillRect(box.normalized(), QColor(255, 255, 255, 200));
    painter->setPen(QColor(0, 0, 0, 255));
    painter->drawText(origin, text);
    painter->restore();
}

} // namespace Charts
