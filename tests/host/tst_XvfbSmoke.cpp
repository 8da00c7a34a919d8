// The real window on a real X server: under xvfb-run the host opens the example, and a dump of
// the screen (xwd) shows the map's colours. Skipped where xvfb-run or xwd is missing.

#include "host/reading/DatasetReader.h"
#include "tests/host/MapPicture.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

class tst_XvfbSmoke : public QObject
{
    Q_OBJECT
private:
    // A screen dump in X Window Dump format, 24 or 32 bits per pixel, true or direct colour (the
    // latter through the dump's colour map, as Xvfb's default visual needs).
    static QImage readXwd(const QByteArray& data, QString* error)
    {
        const auto field = [&data](int index) {
            return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data.constData()) + 4 * index);
        };
        if (data.size() < 100 || field(1) != 7) {
            *error = QStringLiteral("not an X Window Dump of version 7");
            return QImage();
        }
        const quint32 headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
        const quint32 bitsPerPixel = field(11), bytesPerLine = field(12), visualClass = field(13);
        const quint32 redMask = field(14), greenMask = field(15), blueMask = field(16), colours = field(19);
        const qint64 offset = qint64(headerSize) + 12 * qint64(colours);
        if ((bitsPerPixel != 32 && bitsPerPixel != 24) || (visualClass != 4 && visualClass != 5) /* True, DirectColor */
            || offset + qint64(bytesPerLine) * height > data.size()) {
            *error = QStringLiteral("unexpected dump: %1 bits per pixel, visual class %2")
                         .arg(bitsPerPixel)
                         .arg(visualClass);
            return QImage();
        }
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
        if (visualClass == 5) {
            for (quint32 c = 0; c < colours; ++c) {
                const uchar* entry = reinterpret_cast<const uchar*>(data.constData()) + headerSize + 12 * c;
                const quint32 pixel = qFromBigEndian<quint32>(entry);
                red[int(((pixel & redMask) >> shift(redMask)) & 255)] = qFromBigEndian<quint16>(entry + 4) >> 8;
                green[int(((pixel & greenMask) >> shift(greenMask)) & 255)] = qFromBigEndian<quint16>(entry + 6) >> 8;
                blue[int(((pixel & blueMask) >> shift(blueMask)) & 255)] = qFromBigEndian<quint16>(entry + 8) >> 8;
            }
        }
        QImage image(int(width), int(height), QImage::Format_RGB32);
        const uchar* bits = reinterpret_cast<const uchar*>(data.constData()) + offset;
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
        if (xvfbRun.isEmpty() || xwd.isEmpty())
            QSKIP("xvfb-run or xwd is missing (Debian packages xvfb, xauth and x11-apps; run.sh installs them)");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString log = dir.filePath(QStringLiteral("host.log"));
        const QString dump = dir.filePath(QStringLiteral("screen.xwd"));
        // The host prints "map ready" once the map reached the screen; the script waits for that
        // line (or the host's end), dumps the screen and quits the host.
        const QString script = QStringLiteral("\"$HOST\" --verbose --color intensity \"$DATASET\" >\"$LOG\" 2>&1 &\n"
                                              "pid=$!\n"
                                              "i=0\n"
                                              "until grep -q 'map ready' \"$LOG\"; do\n"
                                              "  kill -0 $pid 2>/dev/null || exit 4\n"
                                              "  i=$((i + 1)); if [ $i -gt 1200 ]; then kill $pid; exit 3; fi\n"
                                              "  sleep 0.1\n"
                                              "done\n"
                                              "xwd -root -silent -out \"$DUMP\" || { kill $pid; exit 5; }\n"
                                              "kill $pid\n"
                                              "wait $pid\n"
                                              "exit 0\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the real X platform this time
        environment.insert(QStringLiteral("HOST"), TestPaths::hostBinary());
        environment.insert(QStringLiteral("DATASET"), TestPaths::sourceFile(QStringLiteral("examples/map.csv")));
        environment.insert(QStringLiteral("LOG"), log);
        environment.insert(QStringLiteral("DUMP"), dump);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        QProcess xvfb;
        xvfb.setProcessEnvironment(environment);
        xvfb.setProcessChannelMode(QProcess::MergedChannels);
        xvfb.start(xvfbRun, {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script});
        QVERIFY(xvfb.waitForFinished(180000));
        QFile logFile(log);
        logFile.open(QIODevice::ReadOnly);
        const QString output = QString::fromUtf8(xvfb.readAll() + logFile.readAll());
        QVERIFY2(xvfb.exitCode() == 0, qPrintable(QStringLiteral("exit %1: %2").arg(xvfb.exitCode()).arg(output)));

        QFile file(dump);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const QImage screen = readXwd(file.readAll(), &error);
        QVERIFY2(!screen.isNull(), qPrintable(error));
        QCOMPARE(screen.size(), QSize(1280, 1024));
        const Matrix example = DatasetReader::read(TestPaths::sourceFile(QStringLiteral("examples/map.csv")));
        const QString mismatch = MapPicture(screen).compare(example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch + QLatin1Char('\n') + output));
    }
};

QTEST_GUILESS_MAIN(tst_XvfbSmoke)
#include "tst_XvfbSmoke.moc"
