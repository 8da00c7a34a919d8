#pragma once

#include <QColor>
#include <QString>

class QPainter;

// One marker: where it is centred (in the painter's coordinates), its shape, colour, half-size
// and an optional label drawn above it.
struct ScatterPoint
{
    // Values of `shape`; any other value draws no marker.
    enum Shape {
        CROSS = 0,
        PLUS = 1,
        SQUARE = 2,
        FILLED_SQUARE = 3,
        DIAMOND = 4,
        FILLED_DIAMOND = 5,
        CIRCLE = 6,
        FILLED_CIRCLE = 7
    };

    double x = 0.0;
    double y = 0.0;
    int shape = CROSS;
    QColor colour;
    int size = 5; // half the marker's extent, pixels
    QString label;
    // The data position the marker stands for and a spare pair; carried along for the caller,
    // never read by the drawing.
    double dataX = 0.0;
    double dataY = 0.0;
    double extraX = 0.0;
    double extraY = 0.0;

    // Whether legend entries fill this shape with the marker's colour.
    bool isFilled() const;

    // Draws the marker with the painter's current pen and brush, then the label, if any, above
    // it with no brush.
    void draw(QPainter* painter) const;
};
