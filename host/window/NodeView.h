#pragma once

#include "host/window/MapNotice.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QGraphicsObject>
#include <QGraphicsView>

class QAbstractButton;
class QSplitter;
class QWidget;

// The host's hands on the mapping node's window, reached as the host reaches any node: through
// object names and meta-objects, since the chart library lives in the plug-in. It switches on
// what the host adds to the node's own behaviour (tool tips, Shift + drag zoom, double click
// fit, PNG first in Save, files dropped on the chart), reports the pointer over the chart and the
// node's confirmation request, and lays a notice over the chart while a new map is not ready.
class NodeView : public QObject
{
    Q_OBJECT
public:
    // The widget is the node's; it is not owned and may go first.
    explicit NodeView(QWidget* nodeWidget, QObject* parent = nullptr);

    QWidget* widget() const { return m_widget; }
    // The painting surface container and its view; null when the window has none.
    QWidget* chartContainer() const { return m_container; }
    QGraphicsView* surface() const { return m_surface; }
    QGraphicsObject* chart() const { return m_chart; }
    QGraphicsObject* viewport() const { return m_viewport; }
    QSplitter* splitter() const;
    QAbstractButton* confirmButton() const;

    // The notice over the chart (hidden unless shown).
    MapNotice* notice() const { return m_notice; }
    void showNotice(const QString& text);
    void hideNotice();
    bool isNoticeShown() const;

    // The chart's fonts, cursor information and layers (empty without a chart surface), and
    // their restoration from such a map.
    QVariantMap chartAppearance() const;
    void setChartAppearance(const QVariantMap& appearance);

    // The chart's axis values at a point of its plotting area (the viewport item's coordinates)
    // and back, asked through the chart's meta-object; NaN without a chart or a usable mapping.
    QPointF valueAt(const QPointF& areaPoint) const;
    QPointF areaPointAt(const QPointF& value) const;
    // The size of the map's cells in axis units as drawn now (the node applies a new scale to
    // the drawing at once or only at its next computation); invalid without a map.
    QSizeF cellSize() const;

    // Gives the axis titled `from` the title `to`; false when no axis has that title.
    bool retitleAxis(const QString& from, const QString& to);
    // The same on a chart surface that need not be shown (the render command's).
    static bool retitleAxis(QGraphicsView* surface, const QString& from, const QString& to);

signals:
    void pointerMoved(QPointF value, QPointF cell, double cellValue);
    void pointerLeft();
    void fileDropped(const QString& fileName);
    // The node's confirmation button appeared or went away.
    void confirmationChanged(bool asked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void findChart();
    void setToolTips();
    void switchOnInteractions();
    void placeNotice();

    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_container;
    QPointer<QGraphicsView> m_surface;
    QPointer<QGraphicsObject> m_chart;
    QPointer<QGraphicsObject> m_viewport;
    QPointer<MapNotice> m_notice;
};
