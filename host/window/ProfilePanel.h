#pragma once

#include "data/Matrix.h"
#include "host/analysis/RowProfiles.h"

#include <QColor>
#include <QPointF>
#include <QVector>
#include <QWidget>

#include <optional>

class QGraphicsScene;
class QLabel;
class DeviationBand;

namespace Charts {
class ChartXY;
class Legend;
class PaintingSurface;
class PlotLine;
} // namespace Charts

// The spectrum panel below the map: the spectra of picked cells drawn with the host's own chart
// (x the spectral columns' wavenumbers, y the values): the spectrum shown now, up to eight pinned
// ones in their own colours with a legend, or the mean of a selection over a band of one
// standard deviation. A dataset without spectral columns greys the panel out with the reason.
// Dragging over the chart marks a range of wavenumbers (shaded while dragging) and reports it.
class ProfilePanel : public QWidget
{
    Q_OBJECT
public:
    // One pinned spectrum: its legend text, colour and points.
    struct Curve
    {
        QString label;
        QColor colour;
        QVector<QPointF> points;
    };

    explicit ProfilePanel(QWidget* parent = nullptr);
    ~ProfilePanel() override;

    // Forgets every spectrum; the panel is greyed out unless the dataset has spectral columns.
    void setDataset(const Matrix& dataset);
    bool isAvailable() const { return m_available; }
    // Why the panel is greyed out; empty while it is not.
    QString unavailableReason() const;

    // The spectrum shown now (a click or the pointer), replacing a mean.
    void showSpectrum(const QString& title, const QVector<QPointF>& points);
    // A selection's mean with its band of +-1 standard deviation, replacing a single spectrum.
    void showStatistics(const QString& title, const RowProfiles::Statistics& statistics);
    // Removes the spectrum or mean shown now (not the pins) and says why in the title.
    void clearSpectrum(const QString& title = QString());
    // The pinned spectra, in pin order (the legend lists them so).
    void setPins(const QVector<Curve>& pins);

    QString title() const;
    Charts::ChartXY* chart() const { return m_chart; }
    Charts::PaintingSurface* surface() const { return m_surface; }
    // The line of the spectrum or mean shown now; null when none is.
    Charts::PlotLine* line() const { return m_line; }
    // The standard deviation band; null unless a mean is shown.
    DeviationBand* band() const { return m_band; }
    const QVector<Charts::PlotLine*>& pinLines() const { return m_pinLines; }
    // The legend of the pins; null without pins.
    Charts::Legend* legend() const;
    // The wavenumbers being dragged over, while a drag is under way.
    std::optional<std::pair<double, double>> draggedSpan() const;

signals:
    // The user dragged over the wavenumbers from `from` to `to` (from < to).
    void bandDragged(double from, double to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Attaches the plots again for what is shown: band, pins, then the line on top.
    void rebuildPlots();
    void refit();
    // The wavenumber under a point of the surface's viewport widget; NaN off the axis.
    double wavenumberAt(const QPoint& widgetPoint) const;
    void paintSpan(QPainter* painter);

    QLabel* m_title;
    QLabel* m_reason;
    Charts::PaintingSurface* m_surface;
    QGraphicsScene* m_scene;
    Charts::ChartXY* m_chart; // in m_scene, deleted with it
    bool m_available = false;
    QString m_reasonText;

    // What is shown; the plots below are made from these by rebuildPlots().
    QVector<QPointF> m_points;
    QVector<QPointF> m_lower, m_upper;
    QVector<Curve> m_pins;
    Charts::PlotLine* m_line = nullptr;
    DeviationBand* m_band = nullptr;
    QVector<Charts::PlotLine*> m_pinLines;

    // The drag over the wavenumbers: where it started and where the pointer is, in wavenumbers.
    bool m_dragging = false;
    double m_dragFrom = 0.0;
    double m_dragTo = 0.0;
};
