// The real window on a real X server: under xvfb-run the host opens the example without options,
// a dump of the screen (xwd) shows the map's colours, and the pointer moved over a known cell
// (xdotool) is read out in the status bar; a click there draws that row's spectrum in the panel
// below the map, seen in a second dump. Skipped where xvfb-run, xwd or xdotool is missing.

#include "host/reading/DatasetReader.h"
#include "tests/host/MapPicture.h"
#include "tests/support/TestPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

// mapOnScreen runs the host binary from a shell script under xvfb-run and trades files with it.
// The script writes the first dump and a marker, the test answers with a pointer file, and then
// the script moves the pointer, clicks, dumps again and stops the host. readXwd turns each dump
// into a QImage for MapPicture and the pixel count.
class tst_XvfbSmoke : public QObject
{
    Q_OBJECT
private:
    // A screen dump in X Window Dump format, 24 or 32 bits per pixel, true or direct colour (the
    // latter through the dump's colour map, as Xvfb's default visual needs).
    static QImage readXwd(const QByteArray& data, QString* error)
    {
        // Reads the header's 32-bit big-endian words, where index counts words: field(4) sits at
        // byte 16. The 100-byte check covers every word read, up to field(19) at bytes 76 to 79.
        const auto field = [&data](int index) {
            return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data.constData()) + 4 * index);
        };
        if (data.size() < 100 || field(1) != 7) {
            *error = QStringLiteral("not an X Window Dump of version 7");
            return QImage();
        }
        // The header words used are: 0 header size, 4 and 5 width and height, 7 byte order, 11
        // bits per pixel, 12 bytes per line, 13 visual class, 14 to 16 channel masks, and 19
        // colour map entries.
        const quint32 headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
        const quint32 bitsPerPixel = field(11), bytesPerLine = field(12), visualClass = field(13);
        const quint32 redMask = field(14), greenMask = field(15), blueMask = field(16), colours = field(19);
        // Pixels start after the header and a colour map of 12 bytes per entry. For example, a
        // 100-byte header with 256 colours gives 100 + 3072 = 3172.
        const qint64 offset = qint64(headerSize) + 12 * qint64(colours);
        // The second check makes sure every pixel row lies inside the data before any pixel is
        // read.
        if ((bitsPerPixel != 32 && bitsPerPixel != 24) || (visualClass != 4 && visualClass != 5) /* True, DirectColor */
            || offset + qint64(bytesPerLine) * height > data.size()) {
            *error = QStringLiteral("unexpected dump: %1 bits per pixel, visual class %2")
                         .arg(bitsPerPixel)
                         .arg(visualClass);
            return QImage();
        }
        // Counts a mask's trailing zero bits, which is the shift that brings its channel down to
        // bit 0. For example, 0xff0000 gives 16, and a zero mask gives 0.
        const auto shift = [](quint32 mask) {
            int s = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++s;
            }
            return s;
        };
        // Channel value -> intensity; the identity unless a direct-colour map says otherwise.
        QVector<int> red(256), green(256), blue(256);
        for (int i = 0; i < 256; ++i)
            red[i] = green[i] = blue[i] = i;
        // Each 12-byte colour map entry holds a pixel value in its first four bytes and 16-bit
        // red, green and blue at bytes 4, 6 and 8. The high byte of each colour becomes the
        // table's intensity.
        if (visualClass == 5) {
            for (quint32 c = 0; c < colours; ++c) {
                const uchar* entry = reinterpret_cast<const uchar*>(data.constData()) + headerSize + 12 * c;
                const quint32 pixel = qFromBigEndian<quint32>(entry);
                // For example, an entry whose pixel has a red part of 64 and whose red is 0x8080
                // sets red[64] to 128.
                red[int(((pixel & redMask) >> shift(redMask)) & 255)] = qFromBigEndian<quint16>(entry + 4) >> 8;
                green[int(((pixel & greenMask) >> shift(greenMask)) & 255)] = qFromBigEndian<quint16>(entry + 6) >> 8;
                blue[int(((pixel & blueMask) >> shift(blueMask)) & 255)] = qFromBigEndian<quint16>(entry + 8) >> 8;
            }
        }
        QImage image(int(width), int(height), QImage::Format_RGB32);
        const uchar* bits = reinterpret_cast<const uchar*>(data.constData()) + offset;
        // Three bytes per pixel for 24 bits and four for 32. Row starts come from bytesPerLine, so
        // any padding at the end of a line is skipped.
        const int bytes = int(bitsPerPixel / 8);
        for (quint32 y = 0; y < height; ++y) {
            for (quint32 x = 0; x < width; ++x) {
                const uchar* p = bits + qint64(y) * bytesPerLine + qint64(x) * bytes;
                quint32 pixel = 0;
                for (int b = 0; b < bytes; ++b)
                    pixel |= quint32(p[b]) << (8 * (byteOrder == 0 ? b : bytes - 1 - b));
                image.setPixel(int(x), int(y),
                               qRgb(red[int(((pixel & redMask) >> shift(redMask)) & 255)],
                                    green[int(((pixel & greenMask) >> shift(greenMask)) & 255)],
                                    blue[int(((pixel & blueMask) >> shift(blueMask)) & 255)]));
            }
        }
        return image;
    }

private slots:
    void mapOnScreen()
    {
        const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        const QString xwd = QStandardPaths::findExecutable(QStringLiteral("xwd"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        // Without these tools the test is skipped rather than failed.
        if (xvfbRun.isEmpty() || xwd.isEmpty() || xdotool.isEmpty())
            QSKIP("xvfb-run, xwd or xdotool is missing (Debian packages xvfb, xauth, x11-apps and xdotool; run.sh "
                  "installs them)");

        // Holds the log, both dumps, the marker and pointer files, and the host's config folder,
        // all removed with it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString log = dir.filePath(QStringLiteral("host.log"));
        const QString dump = dir.filePath(QStringLiteral("screen.xwd"));
        const QString dumpAfterClick = dir.filePath(QStringLiteral("clicked.xwd"));
        // The script creates this marker only after the first dump is complete. The test writes
        // the target cell's screen position into the pointer file.
        const QString dumped = dir.filePath(QStringLiteral("dumped"));
        const QString pointer = dir.filePath(QStringLiteral("pointer"));
        // The host prints "map ready" once the map reached the screen; the script waits for that
        // line (or the host's end) and dumps the screen. The test then names the screen position
        // of a cell; the script moves the pointer there and waits for the host's read-out line.
        const QString script = QStringLiteral("\"$HOST\" --verbose \"$DATASET\" >\"$LOG\" 2>&1 &\n"
                                              "pid=$!\n"
                                              "i=0\n"
                                              "until grep -q 'map ready' \"$LOG\"; do\n"
                                              "  kill -0 $pid 2>/dev/null || exit 4\n"
                                              "  i=$((i + 1)); if [ $i -gt 1200 ]; then kill $pid; exit 3; fi\n"
                                              "  sleep 0.1\n"
                                              "done\n"
                                              "xwd -root -silent -out \"$DUMP\" || { kill $pid; exit 5; }\n"
                                              "touch \"$DUMPED\"\n"
                                              "i=0\n"
                                              "until [ -f \"$POINTER\" ]; do\n"
                                              "  i=$((i + 1)); if [ $i -gt 1200 ]; then kill $pid; exit 6; fi\n"
                                              "  sleep 0.1\n"
                                              "done\n"
                                              "xdotool mousemove $(cat \"$POINTER\") || { kill $pid; exit 7; }\n"
                                              "i=0\n"
                                              "until grep -q '^pointer .*cell' \"$LOG\"; do\n"
                                              "  i=$((i + 1)); if [ $i -gt 300 ]; then kill $pid; exit 8; fi\n"
                                              "  sleep 0.1\n"
                                              "done\n"
                                              "xdotool click 1 || { kill $pid; exit 9; }\n"
                                              "i=0\n"
                                              "until grep -q '^spectrum ' \"$LOG\"; do\n"
                                              "  i=$((i + 1)); if [ $i -gt 300 ]; then kill $pid; exit 10; fi\n"
                                              "  sleep 0.1\n"
                                              "done\n"
                                              "xwd -root -silent -out \"$DUMP2\" || { kill $pid; exit 11; }\n"
                                              "kill $pid\n"
                                              "wait $pid\n"
                                              "exit 0\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the real X platform this time
        environment.insert(QStringLiteral("HOST"), TestPaths::hostBinary());
        environment.insert(QStringLiteral("DATASET"), TestPaths::sourceFile(QStringLiteral("examples/map.csv")));
        environment.insert(QStringLiteral("LOG"), log);
        environment.insert(QStringLiteral("DUMP"), dump);
        environment.insert(QStringLiteral("DUMP2"), dumpAfterClick);
        environment.insert(QStringLiteral("DUMPED"), dumped);
        environment.insert(QStringLiteral("POINTER"), pointer);
        // The host's settings go under the temporary folder, so it starts from none, as the
        // opening without options needs.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        QProcess xvfb;
        xvfb.setProcessEnvironment(environment);
        // Merged channels let output() show xvfb-run's messages together with the host's log.
        xvfb.setProcessChannelMode(QProcess::MergedChannels);
        // -a picks a free display, and -s gives the server a 1280x1024 screen at depth 24, the
        // size checked below. The script's exit codes 3 to 11 each name the step that failed or
        // timed out.
        xvfb.start(xvfbRun, {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script});
        // If the log cannot be opened yet, readAll on the closed file adds nothing and only the
        // process output is returned.
        const auto output = [&] {
            QFile logFile(log);
            logFile.open(QIODevice::ReadOnly);
            return QString::fromUtf8(xvfb.readAll() + logFile.readAll());
        };
        // The script's own end (a failure) also ends the wait for the dump.
        QDeadlineTimer deadline(180000);
        // Polls every 100 ms for up to 180 s. The loop ends on the marker, on the script's end or
        // on the deadline.
        while (!QFile::exists(dumped) && xvfb.state() != QProcess::NotRunning && !deadline.hasExpired())
            xvfb.waitForFinished(100);
        QVERIFY2(QFile::exists(dumped), qPrintable(QStringLiteral("exit %1: %2").arg(xvfb.exitCode()).arg(output())));

        QFile file(dump);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const QImage screen = readXwd(file.readAll(), &error);
        QVERIFY2(!screen.isNull(), qPrintable(error));
        QCOMPARE(screen.size(), QSize(1280, 1024));
        const Matrix example = DatasetReader::read(TestPaths::sourceFile(QStringLiteral("examples/map.csv")));
        // Coloured by intensity although no option named it.
        const MapPicture picture(screen);
        const QString mismatch = picture.compare(example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch + QLatin1Char('\n') + output()));

        // The centre of cell (12, 11) on the screen.
        const double w = double(picture.raster.width()) / 40, h = double(picture.raster.height()) / 30;
        // Screen y grows downward, so row 11's centre lies 11.5 cell heights above the raster's
        // bottom. With h = 20, that is bottom - 230.
        const QPoint centre(picture.raster.left() + int(12.5 * w), picture.raster.bottom() - int(11.5 * h));
        {
            // The position is written to a .part file and then renamed, so the script's [ -f ]
            // test never sees a half-written file.
            QFile position(pointer + QStringLiteral(".part"));
            QVERIFY(position.open(QIODevice::WriteOnly));
            position.write(QByteArray::number(centre.x()) + ' ' + QByteArray::number(centre.y()) + '\n');
        }
        QVERIFY(QFile::rename(pointer + QStringLiteral(".part"), pointer));
        // After the pointer file appears, the script still moves the pointer, waits, clicks and
        // dumps again.
        QVERIFY(xvfb.waitForFinished(60000));
        const QString all = output();
        QVERIFY2(xvfb.exitCode() == 0, qPrintable(QStringLiteral("exit %1: %2").arg(xvfb.exitCode()).arg(all)));

        const QRegularExpression line(
            QStringLiteral("^pointer x ([-0-9.e]+), y ([-0-9.e]+)  cell \\(12, 11\\)  intensity (\\S+)$"),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(all);
        QVERIFY2(match.hasMatch(), qPrintable(all));
        // The pointer's data coordinates must lie within half a cell of 12 and 11, which confirms
        // that the centre computed above hit that cell.
        QVERIFY2(std::abs(match.captured(1).toDouble() - 12) <= 0.5, qPrintable(match.captured(0)));
        QVERIFY2(std::abs(match.captured(2).toDouble() - 11) <= 0.5, qPrintable(match.captured(0)));
        // Cells are stored row by row, 40 to a row, so cell (12, 11) is index 11 * 40 + 12 = 452.
        // The status bar shows the value with 8 significant digits.
        QCOMPARE(match.captured(3),
                 QString::number(example.metadata().value(11 * 40 + 12, "intensity").toDouble(), 'g', 8));

        // The click showed the cell's row, and its line is drawn in the panel's chart (in the
        // blue of the spectrum shown now), where nothing of that colour was before the click.
        const QRegularExpressionMatch spectrum = QRegularExpression(
                                                     QStringLiteral("^spectrum (\\d+) (\\d+) (\\d+) (\\d+): (.*)$"),
                                                     QRegularExpression::MultilineOption)
                                                     .match(all);
        QVERIFY2(spectrum.hasMatch(), qPrintable(all));
        // The row is named one-based: 452 + 1 = 453.
        QCOMPARE(spectrum.captured(5), QStringLiteral("row %1 at (12, 11)").arg(11 * 40 + 12 + 1));
        // The four numbers are the panel's x, y, width and height on the screen.
        const QRect panel(spectrum.captured(1).toInt(), spectrum.captured(2).toInt(), spectrum.captured(3).toInt(),
                          spectrum.captured(4).toInt());
        QVERIFY2(panel.width() > 100 && panel.height() > 60 && screen.rect().contains(panel),
                 qPrintable(spectrum.captured(0)));
        QFile clickedFile(dumpAfterClick);
        QVERIFY(clickedFile.open(QIODevice::ReadOnly));
        const QImage clicked = readXwd(clickedFile.readAll(), &error);
        QVERIFY2(!clicked.isNull(), qPrintable(error));
        const auto linePixels = [&panel](const QImage& image) {
            int count = 0;
            for (int y = panel.top(); y <= panel.bottom(); ++y) {
                for (int x = panel.left(); x <= panel.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // A pixel counts when its three channel differences from the line colour add
                    // up to less than 40.
                    count += std::abs(c.red() - 31) + std::abs(c.green() - 119) + std::abs(c.blue() - 180) < 40;
                }
            }
            return count;
        };
        // Before the click no pixel of the panel has that colour, so any count afterwards comes
        // from the drawn line.
        QCOMPARE(linePixels(screen), 0);
        QVERIFY2(linePixels(clicked) > 100, qPrintable(QString::number(linePixels(clicked))));
    }
};

QTEST_GUILESS_MAIN(tst_XvfbSmoke)
#include "tst_XvfbSmoke.moc"
