/*
 * Draws spectra in a chart below the map and lets the user drag out a range of wavenumbers.
 * setDataset decides whether the panel is available and clears everything. showSpectrum,
 * showStatistics, clearSpectrum and setPins store points in m_points, m_lower/m_upper and m_pins,
 * then rebuildPlots drops every non-grid plot, attaches the band, pin lines and current line anew,
 * and autoscales. Mouse events on the surface's viewport reach eventFilter, which tracks a drag in
 * wavenumbers. paintSpan shades it after each viewport paint, and a release that moved at least
 * three pixels emits bandDragged.
 */
#include "host/window/ProfilePanel.h"

#include "charts/AxisGraphicsWidget.h"
#include "charts/AxisMapping.h"
#include "charts/ChartXY.h"
#include "charts/GraphicsViewport.h"
#include "charts/Legend.h"
#include "charts/PlotLine.h"
#include "charts/ScatterPoint.h"
#include "chartui/PaintingSurface.h"
#include "host/window/DeviationBand.h"

#include <QGraphicsScene>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// The spectrum shown now (and a mean); the pins take other colours.
const QColor lineColour(31, 119, 180);
// An alpha of 70 out of 255 keeps the spectra visible under the shading of a dragged range.
const QColor spanColour(255, 165, 0, 70);
// A press and release closer than this (pixels) is a click, not a drag over a band.
constexpr int dragThreshold = 3;

// Adds a line on the left and bottom axes; the cosmetic pen keeps its width in pixels whatever the
// chart's scaling.
Charts::PlotLine* makeLine(Charts::ChartXY* chart, const QVector<QPointF>& points, const QColor& colour, int width)
{
    Charts::PlotLine* line = chart->addPlotLine(Charts::Axis::LEFT, Charts::Axis::BOTTOM);
    QPen pen(colour);
    pen.setCosmetic(true);
    pen.setWidth(width);
    line->setPen(pen);
    line->setData(points);
    return line;
}

} // namespace

ProfilePanel::ProfilePanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profilePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("spectrumTitle"));
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_title);
    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("spectrumReason"));
    m_reason->hide();
    layout->addWidget(m_reason);
    m_surface = new Charts::PaintingSurface(this);
    m_surface->setObjectName(QStringLiteral("spectrumSurface"));
    m_surface->setMinimumHeight(120);
    // The chart spans the scene's rectangle: one must exist before the chart asks (the
    // surface keeps it equal to its own size from then on).
    m_scene = new QGraphicsScene(QRectF(0, 0, 400, 200), m_surface);
    m_surface->setScene(m_scene);
    m_chart = new Charts::ChartXY(m_scene);
    m_chart->axis(Charts::Axis::BOTTOM)->setTitle(QStringLiteral("wavenumber"));
    m_chart->axis(Charts::Axis::LEFT)->setTitle(QStringLiteral("value"));
    m_chart->changeShowCursorInfo(true);
    layout->addWidget(m_surface, 1);
    // The dragged range is painted after the viewport's own painting, so its shading lies over the
    // plots.
    connect(m_chart->viewport(), &Charts::GraphicsViewport::afterPaint, this, &ProfilePanel::paintSpan);
    // Mouse events on the chart's surface come to eventFilter first, which may consume them for a
    // drag.
    m_surface->viewport()->installEventFilter(this);
    setToolTip(QStringLiteral("Click a cell of the map to see its spectrum (Ctrl + move follows the pointer, "
                              "Ctrl + click pins it); drag here over a range of wavenumbers to mark a band"));
    // Starts in the no-dataset state, so the reason label asks the user to open a dataset.
    setDataset(Matrix());
}

ProfilePanel::~ProfilePanel()
{
    // The chart goes with the scene, before the plots it lists.
    m_surface->viewport()->removeEventFilter(this);
}

void ProfilePanel::setDataset(const Matrix& dataset)
{
    m_points.clear();
    m_lower.clear();
    m_upper.clear();
    m_pins.clear();
    m_dragging = false;
    // A dataset whose RowProfiles are empty holds only metadata, which gives the second reason
    // below.
    const bool hasSpectra = !dataset.isNull() && !RowProfiles(dataset).isEmpty();
    m_available = hasSpectra;
    if (dataset.isNull())
        m_reasonText = QStringLiteral("Open a dataset to see its spectra here.");
    else if (!hasSpectra)
        m_reasonText = QStringLiteral("This dataset has no spectral columns: only metadata.");
    else
        m_reasonText.clear();
    m_reason->setText(m_reasonText);
    m_reason->setVisible(!m_available);
    // A disabled surface also keeps its chart from taking input while there are no spectra.
    m_surface->setEnabled(m_available);
    m_title->setText(m_available ? QStringLiteral("Click a cell of the map to see its spectrum.") : QString());
    m_title->setVisible(m_available);
    rebuildPlots();
}

QString ProfilePanel::unavailableReason() const
{
    return m_available ? QString() : m_reasonText;
}

void ProfilePanel::showSpectrum(const QString& title, const QVector<QPointF>& points)
{
    if (!m_available)
        return;
    m_title->setText(title);
    // The line is reused only without a band: after a mean, the band must go, so the plots are
    // rebuilt instead.
    const bool sameKind = m_line && !m_band;
    m_points = points;
    m_lower.clear();
    m_upper.clear();
    if (sameKind) {
        // Following the pointer: the line's data only, no new plots.
        m_line->setData(points);
        refit();
        return;
    }
    rebuildPlots();
}

void ProfilePanel::showStatistics(const QString& title, const RowProfiles::Statistics& statistics)
{
    if (!m_available)
        return;
    m_title->setText(title);
    m_points = statistics.meanPoints();
    // A non-empty m_lower is what makes rebuildPlots add the deviation band.
    m_lower = statistics.meanPoints(-1.0);
    m_upper = statistics.meanPoints(1.0);
    rebuildPlots();
}

void ProfilePanel::clearSpectrum(const QString& title)
{
    m_points.clear();
    m_lower.clear();
    m_upper.clear();
    // The title changes only while available, but the plots are rebuilt either way so the old line
    // goes.
    if (m_available)
        m_title->setText(title.isEmpty() ? QStringLiteral("Click a cell of the map to see its spectrum.") : title);
    rebuildPlots();
}

void ProfilePanel::setPins(const QVector<Curve>& pins)
{
    // An unavailable panel keeps no pins, so no pin lines or legend appear on it.
    m_pins = m_available ? pins : QVector<Curve>();
    rebuildPlots();
}

QString ProfilePanel::title() const
{
    return m_title->text();
}

Charts::Legend* ProfilePanel::legend() const
{
    const QVector<Charts::Legend*> legends = m_chart->legends(Charts::Axis::RIGHT);
    // rebuildPlots adds at most one legend, on the right axis, so the first one found is the pins'
    // legend.
    return legends.isEmpty() ? nullptr : legends.first();
}

std::optional<std::pair<double, double>> ProfilePanel::draggedSpan() const
{
    if (!m_dragging)
        return std::nullopt;
    return std::make_pair(std::min(m_dragFrom, m_dragTo), std::max(m_dragFrom, m_dragTo));
}

void ProfilePanel::rebuildPlots()
{
    m_chart->clearLegends();
    // Plots are cheap: what is shown is attached afresh, so that no emptied plot keeps its old
    // bounds in the autoscale.
    QVector<Charts::Plot*> old;
    for (Charts::Plot* plot : m_chart->plots()) {
        if (plot->plotType() != Charts::Plot::GRID)
            old.append(plot);
    }
    // The cached plot pointers are reset right after, as the plots they named are no longer in the
    // chart.
    m_chart->removePlots(old, true);
    m_line = nullptr;
    m_band = nullptr;
    m_pinLines.clear();

    if (!m_lower.isEmpty()) {
        m_band = new DeviationBand(m_chart);
        m_band->setData(m_lower, m_upper);
        m_chart->addPlot(m_band, Charts::Axis::LEFT, Charts::Axis::BOTTOM);
    }
    for (const Curve& pin : qAsConst(m_pins))
        m_pinLines.append(makeLine(m_chart, pin.points, pin.colour, 2));
    if (!m_points.isEmpty())
        m_line = makeLine(m_chart, m_points, lineColour, 2);
    // The grid lies beneath the band and the lines.
    m_chart->setGridBeneath(true);
    if (!m_pins.isEmpty()) {
        Charts::Legend* legend = m_chart->addLegend(Charts::Axis::RIGHT);
        legend->setTitle(QStringLiteral("pinned"));
        for (const Curve& pin : qAsConst(m_pins)) {
            ScatterPoint marker;
            marker.shape = ScatterPoint::FILLED_SQUARE;
            marker.colour = pin.colour;
            marker.label = pin.label;
            legend->addEntry(marker);
        }
    }
    // Autoscales over just the plots attached above, then repaints.
    refit();
}

void ProfilePanel::refit()
{
    m_chart->autoscale();
    m_chart->update();
}

double ProfilePanel::wavenumberAt(const QPoint& widgetPoint) const
{
    // Maps the surface widget's pixel to scene coordinates and then into the chart viewport's own
    // coordinates, where the axis mapping works.
    const QPointF inViewport = m_chart->viewport()->mapFromScene(m_surface->mapToScene(widgetPoint));
    const Charts::AxisMapping x(*m_chart->axis(Charts::Axis::BOTTOM)->axis());
    if (!x.isUsable() || !m_chart->viewport()->rect().contains(inViewport))
        return std::numeric_limits<double>::quiet_NaN();
    return x.toValue(inViewport.x());
}

bool ProfilePanel::eventFilter(QObject* watched, QEvent* event)
{
    // While the panel is unavailable every event takes the default path, so no drag can start.
    if (watched != m_surface->viewport() || !m_available)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Returning false lets other buttons reach the surface as usual.
        if (mouse->button() != Qt::LeftButton)
            return false;
        const double at = wavenumberAt(mouse->pos());
        if (std::isnan(at))
            return false;
        m_dragging = true;
        m_dragFrom = m_dragTo = at;
        // Consuming the press keeps the surface from acting on it as well.
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            return false;
        const double at = wavenumberAt(static_cast<QMouseEvent*>(event)->pos());
        // A move off the axis keeps the last wavenumber that lay on it.
        if (!std::isnan(at))
            m_dragTo = at;
        // The repaint calls paintSpan through afterPaint, which shades the range as dragged so
        // far.
        m_chart->viewport()->update();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_dragging || mouse->button() != Qt::LeftButton)
            return false;
        const double at = wavenumberAt(mouse->pos());
        if (!std::isnan(at))
            m_dragTo = at;
        // Cleared before the repaint, so the shading disappears with the drag.
        m_dragging = false;
        m_chart->viewport()->update();
        const Charts::AxisMapping x(*m_chart->axis(Charts::Axis::BOTTOM)->axis());
        // Measured in pixels, not wavenumbers: with the threshold of 3, a release 2 pixels from
        // the press is a click and emits nothing.
        const double pixels = x.isUsable() ? std::abs(x.toPixel(m_dragTo) - x.toPixel(m_dragFrom)) : 0.0;
        if (pixels >= dragThreshold)
            emit bandDragged(std::min(m_dragFrom, m_dragTo), std::max(m_dragFrom, m_dragTo));
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void ProfilePanel::paintSpan(QPainter* painter)
{
    // Called through afterPaint with the viewport's painter; draws nothing unless a drag is under
    // way.
    const auto span = draggedSpan();
    if (!span)
        return;
    const Charts::AxisMapping x(*m_chart->axis(Charts::Axis::BOTTOM)->axis());
    if (!x.isUsable())
        return;
    const QRectF area = m_chart->viewport()->rect();
    const double left = x.toPixel(span->first), right = x.toPixel(span->second);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(spanColour);
    // Min and max give the rectangle a non-negative width whichever pixel comes out larger; it
    // spans the viewport's full height.
    painter->drawRect(
        QRectF(QPointF(std::min(left, right), area.top()), QPointF(std::max(left, right), area.bottom())));
    painter->restore();
}
