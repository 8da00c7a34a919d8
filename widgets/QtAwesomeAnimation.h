#pragma once

#include "data/PlatformExport.h"

#include <QObject>
#include <QPointer>

class QPainter;
class QRect;
class QTimer;
class QWidget;

// Spins a glyph: a timer calls update(), which turns the angle by the step and repaints the
// widget; a glyph painter given the animation in its options turns its painter by angle()
// around the glyph's centre (setup()). The animation is a child of its widget.
class PLATFORM_EXPORT QtAwesomeAnimation : public QObject
{
    Q_OBJECT
public:
    // interval in milliseconds, step in degrees.
    explicit QtAwesomeAnimation(QWidget* widget, int interval = 10, int step = 1);

    // Starts the timer on first use and rotates the painter about the rectangle's centre.
    void setup(QPainter& painter, const QRect& rect);
    int angle() const { return m_angle; }
    bool isRunning() const;

public slots:
    void update();

private:
    QPointer<QWidget> m_widget;
    QTimer* m_timer = nullptr; // child, made on first setup
    int m_interval;
    int m_step;
    int m_angle = 0; // degrees, in [0, 360)
};
