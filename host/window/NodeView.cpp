/*
 * Gives the host a handle on a node window that it knows only by object names and meta-object
 * strings. The constructor finds the painting surface container, its QGraphicsView and, in that
 * view's scene, the chart and graphics viewport items. It then sets tool tips, switches on
 * interactions and installs this object as event filter on the confirm button, the view and the
 * view's viewport. Chart queries go through QMetaObject::invokeMethod with a direct connection, so
 * a missing chart or method gives NaN points, an invalid size or an empty map. The filter turns
 * local-file drops into fileDropped, keeps the notice over the view and reports the confirm button
 * appearing or going away.
 */
#include "host/window/NodeView.h"

#include "host/window/MapNotice.h"

#include <QAbstractButton>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsItem>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMimeData>
#include <QSplitter>
#include <QUrl>
#include <QWidget>

#include <limits>

namespace {

// The tool bar's actions by their text, and the form's controls by object name.
const QList<QPair<const char*, const char*>> actionTips{
    {"Autoscale", "Fit both axes to the map (or double click on the map)"},
    {"Autoscale X", "Fit the horizontal axis to the map"},
    {"Autoscale Y", "Fit the vertical axis to the map"},
    {"X+", "Zoom in horizontally"},
    {"X-", "Zoom out horizontally"},
    {"Y+", "Zoom in vertically"},
    {"Y-", "Zoom out vertically"},
    {"Chart settings", "Fonts, cursor information and the order, visibility and colour of the chart's layers"},
    {"Save", "Save the chart as a PNG or other bitmap, an SVG or a PDF file"},
};
// Matched by object name anywhere under the node widget; a name with no such widget is skipped.
const QList<QPair<const char*, const char*>> controlTips{
    {"lineEdit_title", "The chart's title"},
    {"comboBox_xValues", "The metadata column whose whole numbers place each row from left to right"},
    {"comboBox_yValues", "The metadata column whose whole numbers place each row from bottom to top"},
    {"comboBox_zValues", "The metadata column that colours the cells: numbers as a colour bar, texts as categories"},
    {"spinBox_xScale", "The width of one cell in chart units (the step between neighbouring X values)"},
    {"spinBox_yScale", "The height of one cell in chart units (the step between neighbouring Y values)"},
    {"checkBox_smooth", "Blend neighbouring cells (bilinear interpolation) instead of drawing sharp squares"},
    {"progressBar", "How far the map's computation has come (Map > Stop ends it)"},
    {"button_compute", "Compute the map although the settings may take very long or much memory"},
};

// Only the first URL counts, and only when it is a local file: a null mime, no URLs or a remote
// first URL give an empty string, which the event filter reads as "no file here".
QString droppedFile(const QMimeData* mime)
{
    const QList<QUrl> urls = mime ? mime->urls() : QList<QUrl>();
    return !urls.isEmpty() && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}

} // namespace

NodeView::NodeView(QWidget* nodeWidget, QObject* parent)
    : QObject(parent)
    , m_widget(nodeWidget)
{
    // The surface must be found before findChart, which searches its scene; without a container
    // the surface, chart, viewport and notice all stay null.
    m_container = nodeWidget->findChild<QWidget*>(QStringLiteral("paintingSurfaceContainer"));
    if (m_container)
        m_surface = m_container->findChild<QGraphicsView*>();
    // Runs before switchOnInteractions, which connects signals of the chart and viewport found
    // here.
    findChart();
    setToolTips();
    switchOnInteractions();
    if (QAbstractButton* button = confirmButton())
        button->installEventFilter(this);
    if (m_surface) {
        m_surface->installEventFilter(this);
        // Drag and drop events go to the viewport widget, not the view, so that widget both
        // accepts drops and is filtered.
        m_surface->viewport()->setAcceptDrops(true);
        m_surface->viewport()->installEventFilter(this);
        // Parented to the container so that placeNotice can lay it over the surface using the
        // surface's geometry, which is in the same coordinates; it stays hidden until showNotice.
        m_notice = new MapNotice(m_container);
        m_notice->hide();
    }
}

void NodeView::findChart()
{
    if (!m_surface || !m_surface->scene())
        return;
    // When the scene holds several items of a class, the one items() lists first is kept, because
    // later ones are skipped once the pointer is set.
    for (QGraphicsItem* item : m_surface->scene()->items()) {
        QGraphicsObject* object = item->toGraphicsObject();
        if (!object)
            continue;
        if (!m_chart && object->inherits("Charts::ChartXY"))
            m_chart = object;
        else if (!m_viewport && object->inherits("Charts::GraphicsViewport"))
            m_viewport = object;
    }
}

void NodeView::setToolTips()
{
    if (m_container) {
        for (QAction* action : m_container->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
            for (const auto& tip : actionTips) {
                if (action->text() == QLatin1String(tip.first)) {
                    action->setToolTip(QString::fromLatin1(tip.second));
                    action->setStatusTip(QString::fromLatin1(tip.second));
                }
            }
        }
    }
    for (const auto& tip : controlTips) {
        if (QWidget* control = m_widget->findChild<QWidget*>(QLatin1String(tip.first)))
            control->setToolTip(QString::fromLatin1(tip.second));
    }
}

void NodeView::switchOnInteractions()
{
    if (m_container)
        m_container->setProperty("preferredImageSuffix", QStringLiteral("png"));
    if (m_viewport) {
        m_viewport->setProperty("shiftDragZooms", true);
        m_viewport->setProperty("doubleClickFits", true);
        // The signal is checked first because a string-based connect to a missing signal fails at
        // run time with a warning.
        if (m_chart && m_viewport->metaObject()->indexOfSignal("autoscaleRequested()") >= 0)
            connect(m_viewport, SIGNAL(autoscaleRequested()), m_chart, SLOT(autoscale()));
    }
    if (m_chart && m_chart->metaObject()->indexOfSignal("pointerMoved(QPointF,QPointF,double)") >= 0) {
        connect(m_chart, SIGNAL(pointerMoved(QPointF, QPointF, double)), this,
                SIGNAL(pointerMoved(QPointF, QPointF, double)));
        connect(m_chart, SIGNAL(pointerLeft()), this, SIGNAL(pointerLeft()));
    }
}

QSplitter* NodeView::splitter() const
{
    return m_widget ? m_widget->findChild<QSplitter*>(QStringLiteral("splitter")) : nullptr;
}

QAbstractButton* NodeView::confirmButton() const
{
    return m_widget ? m_widget->findChild<QAbstractButton*>(QStringLiteral("button_compute")) : nullptr;
}

void NodeView::showNotice(const QString& text)
{
    if (!m_notice)
        return;
    m_notice->setText(text);
    placeNotice();
    m_notice->show();
    m_notice->raise();
}

void NodeView::hideNotice()
{
    if (m_notice)
        m_notice->hide();
}

bool NodeView::isNoticeShown() const
{
    return m_notice && !m_notice->isHidden();
}

void NodeView::placeNotice()
{
    if (m_notice && m_surface)
        m_notice->setGeometry(m_surface->geometry());
}

namespace {

// Preset to NaN so a failed or refused call, for example with no chart or no invokable method of
// that name and signature, returns (NaN, NaN) rather than a stale or zero point.
QPointF askChart(QGraphicsObject* chart, const char* method, const QPointF& point)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QPointF result(nan, nan);
    if (!chart
        || !QMetaObject::invokeMethod(chart, method, Qt::DirectConnection, Q_RETURN_ARG(QPointF, result),
                                      Q_ARG(QPointF, point)))
        return QPointF(nan, nan);
    return result;
}

} // namespace

QPointF NodeView::valueAt(const QPointF& areaPoint) const
{
    return askChart(m_chart, "valueAt", areaPoint);
}

QPointF NodeView::areaPointAt(const QPointF& value) const
{
    return askChart(m_chart, "viewportPointAt", value);
}

QSizeF NodeView::cellSize() const
{
    QSizeF size;
    // A default QSizeF is invalid (-1 by -1), and it stays so when there is no chart or the call
    // fails.
    if (m_chart)
        QMetaObject::invokeMethod(m_chart, "rasterCellSize", Qt::DirectConnection, Q_RETURN_ARG(QSizeF, size));
    return size;
}

bool NodeView::retitleAxis(const QString& from, const QString& to)
{
    return retitleAxis(m_surface, from, to);
}

bool NodeView::retitleAxis(QGraphicsView* surface, const QString& from, const QString& to)
{
    if (!surface || !surface->scene())
        return false;
    // The axis widgets are reached by their meta-objects: the host knows the plug-in's classes
    // by name only.
    for (QGraphicsItem* item : surface->scene()->items()) {
        QGraphicsObject* object = item->toGraphicsObject();
        if (!object || !object->inherits("Charts::AxisGraphicsWidget"))
            continue;
        QString title;
        // Titles must match exactly; the first matching axis is renamed and the loop stops, so the
        // result is whether setTitle could be invoked.
        if (QMetaObject::invokeMethod(object, "title", Qt::DirectConnection, Q_RETURN_ARG(QString, title))
            && title == from) {
            return QMetaObject::invokeMethod(object, "setTitle", Qt::DirectConnection, Q_ARG(QString, to));
        }
    }
    return false;
}

bool NodeView::eventFilter(QObject* watched, QEvent* event)
{
    // Viewport events are settled here and never reach the checks below; returning false for drags
    // that do not carry a local file leaves them to the view.
    if (m_surface && watched == m_surface->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Valid for DragEnter too, since QDragEnterEvent derives from QDragMoveEvent.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedFile(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString file = droppedFile(drop->mimeData());
            if (file.isEmpty())
                return false;
            drop->acceptProposedAction();
            emit fileDropped(file);
            return true;
        }
        default:
            return false;
        }
    }
    // Keeps the notice covering the surface as it resizes or moves. The filter never consumes
    // these events and always returns false here.
    if (watched == m_surface && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeNotice();
    else if (watched == confirmButton() && event->type() == QEvent::ShowToParent)
        emit confirmationChanged(true);
    else if (watched == confirmButton() && event->type() == QEvent::HideToParent)
        emit confirmationChanged(false);
    return false;
}

QVariantMap NodeView::chartAppearance() const
{
    QVariantMap appearance;
    // Stays empty without a container or when the container has no such invokable method.
    if (m_container)
        QMetaObject::invokeMethod(m_container, "chartAppearance", Qt::DirectConnection,
                                  Q_RETURN_ARG(QVariantMap, appearance));
    return appearance;
}

void NodeView::setChartAppearance(const QVariantMap& appearance)
{
    if (m_container)
        QMetaObject::invokeMethod(m_container, "setChartAppearance", Qt::DirectConnection,
                                  Q_ARG(QVariantMap, appearance));
}
