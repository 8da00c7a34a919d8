// Draws the host's window icon, a small raster map with its axes, and writes it as an ICO file:
//   make-favicon host/icons/favicon.ico
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make-favicon <file.ico>\n";
        return 2;
    }

    const int size = 32;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(250, 250, 250));
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 5, 5);

        // A 4 x 4 raster from cold to warm along the diagonal.
        painter.setRenderHint(QPainter::Antialiasing, false);
        const int cell = 5;
        const QPoint origin(9, 4);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const double t = (column + (3 - row)) / 6.0;
                painter.setBrush(QColor::fromHsvF((1.0 - t) * 0.66, 0.85, 0.95));
                painter.drawRect(origin.x() + column * cell, origin.y() + row * cell, cell, cell);
            }
        }
        // The axes.
        painter.setPen(QPen(QColor(40, 40, 40), 2));
        painter.drawLine(QPoint(6, 3), QPoint(6, 26));
        painter.drawLine(QPoint(6, 26), QPoint(29, 26));
    }

    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "ico");
    if (!writer.write(image)) {
        QTextStream(stderr) << "make-favicon: " << writer.errorString() << "\n";
        return 1;
    }
    return 0;
}
