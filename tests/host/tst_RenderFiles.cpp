// What the render command writes besides the plain picture: a bitmap at a print resolution, a
// transparent background, an SVG file that carries the cells as one image, and the map's cells
// as CSV.

#include "host/reading/DatasetReader.h"
#include "tests/host/MapPicture.h"
#include "tests/support/HostRun.h"
#include "tests/support/TestPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>

namespace {

QString example()
{
    return TestPaths::sourceFile(QStringLiteral("examples/map.csv"));
}

// The height of the topmost block of dark pixels over the raster's columns (the title's text),
// which ends at a gap or at the plotting area's frame (a dark line across the raster).
int titleHeight(const QImage& image, const QRect& raster)
{
    int first = -1, last = -1;
    for (int y = 0; y < raster.top(); ++y) {
        int dark = 0;
        for (int x = raster.left(); x <= raster.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        if (dark > raster.width() * 8 / 10 || (dark == 0 && first >= 0))
            break;
        if (dark > 0 && first < 0)
            first = y;
        if (dark > 0)
            last = y;
    }
    return first < 0 ? 0 : last - first + 1;
}

// A smooth field of width x height cells, one row per cell.
QByteArray field(int width, int height)
{
    QByteArray csv("x,y,z\n");
    csv.reserve(width * height * 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            csv += QByteArray::number(x) + ',' + QByteArray::number(y) + ','
                   + QByteArray::number(std::sin(x / 90.0) + std::cos(y / 130.0), 'f', 4) + '\n';
    return csv;
}

} // namespace

class tst_RenderFiles : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    Matrix m_example;

    QString write(const QString& name, const QByteArray& content)
    {
        return TestPaths::writeFile(QDir(m_dir.path()), name, content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_example = DatasetReader::read(example());
    }

    // The same chart at 300 dpi: 300/96 as many pixels each way, the title's text as much
    // taller, the raster where it was relative to the picture, the resolution in the file.
    void dpiEnlargesEverything()
    {
        const QString plain = m_dir.filePath("plain.png");
        const QString fine = m_dir.filePath("fine.png");
        const QStringList common{"--color", "intensity", "--title", "Intensity", "--size", "400x300", example()};
        HostRun run = HostRun::run(QStringList{"--render", plain} + common);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        run = HostRun::run(QStringList{"--render", fine, "--dpi", "300"} + common);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        QImageReader reader(fine);
        const QImage big = reader.read();
        const QImage small(plain);
        const double f = 300.0 / 96.0;
        QCOMPARE(big.size(), QSize(qRound(400 * f), qRound(300 * f)));
        QCOMPARE(small.size(), QSize(400, 300));
        QVERIFY2(std::abs(big.dotsPerMeterX() - 11811) <= 1, qPrintable(QString::number(big.dotsPerMeterX())));
        QVERIFY(std::abs(big.dotsPerMeterY() - 11811) <= 1);

        const MapPicture smallMap(small), bigMap(big);
        QVERIFY(smallMap.found() && bigMap.found());
        const QRectF expected(smallMap.raster.x() * f, smallMap.raster.y() * f, smallMap.raster.width() * f,
                              smallMap.raster.height() * f);
        const double slack = 2 * f + 1;
        QVERIFY2(std::abs(bigMap.raster.left() - expected.left()) <= slack
                     && std::abs(bigMap.raster.top() - expected.top()) <= slack
                     && std::abs(bigMap.raster.width() - expected.width()) <= slack
                     && std::abs(bigMap.raster.height() - expected.height()) <= slack,
                 qPrintable(QStringLiteral("raster %1,%2 %3x%4, expected about %5,%6 %7x%8")
                                .arg(bigMap.raster.x())
                                .arg(bigMap.raster.y())
                                .arg(bigMap.raster.width())
                                .arg(bigMap.raster.height())
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height())));
        const QString mismatch = bigMap.compare(m_example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        const int smallTitle = titleHeight(small, smallMap.raster);
        const int bigTitle = titleHeight(big, bigMap.raster);
        QVERIFY(smallTitle > 4);
        QVERIFY2(std::abs(bigTitle - smallTitle * f) <= f + 2,
                 qPrintable(QStringLiteral("title %1 px at 96 dpi, %2 px at 300").arg(smallTitle).arg(bigTitle)));
    }

    // A PDF at a given resolution is a page of the picture's size: 400 x 300 pixels at 96 dpi.
    void dpiGivesThePdfThePicturesSize()
    {
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (pdfinfo.isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        const QString out = m_dir.filePath("paper.pdf");
        const HostRun run = HostRun::run({"--render", out, "--dpi", "600", "--size", "400x300", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QProcess info;
        info.start(pdfinfo, {out});
        QVERIFY(info.waitForFinished(60000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(text.contains(QRegularExpression("Page size:\\s+300 x 225 pts")), qPrintable(text));
    }

    void transparentBackground()
    {
        const QString out = m_dir.filePath("clear.png");
        const HostRun run = HostRun::run({"--render", out, "--transparent", "--color", "intensity", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QImage image = QImage(out).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(image.hasAlphaChannel());
        const MapPicture map(image);
        QVERIFY(map.found());
        // The margins around the chart, and the strip between the raster and the colour bar.
        for (int y = 0; y < image.height(); ++y) {
            QCOMPARE(qAlpha(image.pixel(1, y)), 0);
            QCOMPARE(qAlpha(image.pixel(image.width() - 2, y)), 0);
        }
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, image.height() - 2)), 0);
        // Every cell drawn opaque, in its colour.
        for (int y = map.raster.top() + 3; y < map.raster.bottom() - 3; y += 5)
            for (int x = map.raster.left() + 3; x < map.raster.right() - 3; x += 5)
                QCOMPARE(qAlpha(image.pixel(x, y)), 255);
        const QString mismatch = map.compare(m_example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // Without the option the same places are white.
        const QString plain = m_dir.filePath("white.png");
        QCOMPARE(HostRun::run({"--render", plain, "--color", "intensity", example()}).exitCode, 0);
        const QImage white(plain);
        QCOMPARE(white.pixelColor(1, 1), QColor(Qt::white));
    }

    // The raster goes into an SVG file as one image drawn without smoothing, a whole number of
    // pixels per cell (one for a large raster); axes and texts stay vector graphics.
    void svgCarriesTheCellsAsOneImage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("pixelPerCell"); // else a whole number of pixels
        QTest::newRow("a few cells") << 40 << 30 << false;
        QTest::newRow("a million cells") << 1000 << 1000 << true;
    }
    void svgCarriesTheCellsAsOneImage()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, pixelPerCell);
        const QString data = width == 40 ? example() : write("field.csv", field(width, height));
        const QString out = m_dir.filePath("cells.svg");
        const HostRun run = HostRun::run({"--render", out, data});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(QFileInfo(out).size() < 1024 * 1024, qPrintable(QString::number(QFileInfo(out).size())));

        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int images = 0, texts = 0;
        QImage embedded;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("text")) {
                ++texts;
            } else if (xml.name() == QLatin1String("image")) {
                ++images;
                QVERIFY(xml.attributes().value("style").contains(QLatin1String("image-rendering:pixelated")));
                const QStringRef href = xml.attributes().value("xlink:href");
                const QString prefix = QStringLiteral("data:image/png;base64,");
                QVERIFY2(href.startsWith(prefix), qPrintable(href.left(40).toString()));
                embedded.loadFromData(QByteArray::fromBase64(href.mid(prefix.size()).toLatin1()), "PNG");
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(images, 1);
        const int factor = embedded.width() / width;
        QVERIFY2(factor >= 1 && embedded.size() == QSize(width, height) * factor,
                 qPrintable(QStringLiteral("%1x%2").arg(embedded.width()).arg(embedded.height())));
        if (pixelPerCell)
            QCOMPARE(factor, 1);
        else
            QVERIFY(factor > 1); // cells of several pixels in the picture
        QVERIFY(texts > 5);      // title and tick labels
    }

    // x and y as the axes show them (the scales applied), the value of the row that coloured
    // each cell, and no line for a cell no row reached.
    void mapDataAsCsv()
    {
        const QString data = write("cells.csv", "x,y,v,name\n"
                                                "0,0,1.5,a\n"
                                                "1,0,nan,b\n"
                                                "0,1,7,c\n"
                                                "0,0,2.25,d\n");
        const QString out = m_dir.filePath("cells-out.csv");
        const HostRun run = HostRun::run(
            {"--render", out, "--color", "v", "--x-scale", "2.5", "--y-scale", "0.5", data});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out.trimmed(), QFileInfo(out).absoluteFilePath());
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("x,y,value\n"
                                                                   "0,0,2.25\n"
                                                                   "2.5,0,\n"
                                                                   "0,0.5,7\n"));
    }
};

QTEST_GUILESS_MAIN(tst_RenderFiles)
#include "tst_RenderFiles.moc"
