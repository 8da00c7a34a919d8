#pragma once

#include <QVector>
#include <QWidget>

#include <vector>

// A histogram of the colour column's finite values with two handles for the colour range: drag
// either to move that end (the low one stays below the high one). Draws bars over the values'
// extent, shades what lies outside the range, and tells every move.
class RangeHistogram : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BinCount = 64;

    explicit RangeHistogram(QWidget* parent = nullptr);

    // The values to count; NaN and infinities are left out. An empty list shows nothing to drag.
    void setValues(const std::vector<double>& values);
    // The handles' values, kept within the values' extent.
    void setRange(double low, double high);
    double low() const { return m_low; }
    double high() const { return m_high; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    const QVector<qint64>& counts() const { return m_counts; }
    bool hasValues() const { return m_maximum > m_minimum; }

    // Where a value lies in the widget, in pixels from the left, and back.
    double toPixel(double value) const;
    double toValue(double pixel) const;

    QSize sizeHint() const override { return QSize(320, 110); }

signals:
    // A handle was dragged to a new place.
    void rangeChanged(double low, double high);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum Handle { None, Low, High };
    QRectF plotArea() const;

    QVector<qint64> m_counts;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    double m_low = 0.0;
    double m_high = 0.0;
    Handle m_dragged = None;
};
