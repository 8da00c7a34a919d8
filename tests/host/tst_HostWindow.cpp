// The host window driven offscreen: opening datasets (menu slot, drag and drop, cancel), the map
// drawn by the node, changing the colour column, settings saved, loaded and kept across runs,
// a bad file that leaves everything as it was, columns from sequences and grid inference.

#include "data/MetadataTable.h"
#include "host/reading/DatasetReader.h"
#include "host/session/NodeSession.h"
#include "host/window/HostWindow.h"
#include "tests/host/MapPicture.h"
#include "tests/support/TestPaths.h"
#include "widgets/TableView.h"

#include <QComboBox>
#include <QFile>
#include <QGraphicsView>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

class tst_HostWindow : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    Matrix m_example;
    std::unique_ptr<HostWindow> m_window;
    QStringList m_errors;

    static QString example() { return TestPaths::sourceFile(QStringLiteral("examples/map.csv")); }

    QString write(const QString& name, const QByteArray& content)
    {
        return TestPaths::writeFile(QDir(m_dir.path()), name, content);
    }

    void makeWindow()
    {
        m_window = std::make_unique<HostWindow>(TestPaths::pluginDir());
        m_window->setErrorPresenter([this](const QString&, const QString& text) { m_errors << text; });
        m_window->show();
    }

    // Opens a file and waits until its map is drawn.
    bool openAndMap(const QString& fileName)
    {
        QSignalSpy loaded(m_window.get(), &HostWindow::datasetLoaded);
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        m_window->openDataset(fileName);
        return loaded.wait(60000) && (mapped.count() > 0 || mapped.wait(60000));
    }

    bool waitForMap(const std::function<void()>& action)
    {
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        action();
        return mapped.count() > 0 || mapped.wait(60000);
    }

    template <typename T>
    T* nodeChild(const char* name) const
    {
        QWidget* widget = m_window->session()->widget();
        return widget ? widget->findChild<T*>(QLatin1String(name)) : nullptr;
    }

    QImage mapImage() const
    {
        auto* container = nodeChild<QWidget>("paintingSurfaceContainer");
        return container ? container->findChild<QGraphicsView*>()->grab().toImage() : QImage();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Recent files and last settings go to a folder of this run.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QCoreApplication::setOrganizationName(QStringLiteral("mapping-plot-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_HostWindow"));
        m_example = DatasetReader::read(example());
    }

    void init()
    {
        QSettings().clear();
        m_errors.clear();
        makeWindow();
        QVERIFY2(m_window->session(), qPrintable(m_window->pluginError()));
    }

    void cleanup() { m_window.reset(); }

    void opensAndChangesTheColourColumn()
    {
        QVERIFY(openAndMap(example()));
        QCOMPARE(m_window->tabs()->widget(0), m_window->session()->widget());
        QCOMPARE(m_window->tabs()->tabText(1), QStringLiteral("Metadata"));
        QCOMPARE(m_window->metadataView()->model()->rowCount(), 1200);
        QCOMPARE(m_window->recentFiles(), QStringList{example()});
        // No colour column chosen: the node falls back to the first column.
        QString mismatch = MapPicture(mapImage()).compare(m_example, QStringLiteral("x"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        auto* colour = nodeChild<QComboBox>("comboBox_zValues");
        QVERIFY(colour);
        QVERIFY(waitForMap([colour] { colour->setCurrentText(QStringLiteral("intensity")); }));
        mismatch = MapPicture(mapImage()).compare(m_example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(m_errors.isEmpty());
    }

    void settingsSavedLoadedAndKept()
    {
        QVERIFY(openAndMap(example()));
        auto* colour = nodeChild<QComboBox>("comboBox_zValues");
        QVERIFY(waitForMap([colour] { colour->setCurrentText(QStringLiteral("intensity")); }));
        const QString file = m_dir.filePath(QStringLiteral("settings.json"));
        QVERIFY(m_window->saveSettings(file));

        QVERIFY(waitForMap([colour] { colour->setCurrentText(QStringLiteral("temperature")); }));
        QVERIFY(!MapPicture(mapImage()).compare(m_example, QStringLiteral("intensity"), 40, 30, 2).isEmpty());
        QVERIFY(waitForMap([this, file] { QVERIFY(m_window->loadSettings(file)); }));
        QCOMPARE(m_window->session()->value(QStringLiteral("zAxis")).toString(), QStringLiteral("intensity"));
        QCOMPARE(colour->currentText(), QStringLiteral("intensity"));
        // The same map as before; compared by its cells, since the status bar may move it.
        const QString mismatch = MapPicture(mapImage()).compare(m_example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // The next start restores the last settings before any dataset arrives.
        m_window->close();
        makeWindow();
        QCOMPARE(m_window->session()->value(QStringLiteral("zAxis")).toString(), QStringLiteral("intensity"));
        QCOMPARE(m_window->recentFiles(), QStringList{example()});

        QVERIFY(!m_window->loadSettings(m_dir.filePath(QStringLiteral("missing.json"))));
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains("missing.json: cannot read the settings"), qPrintable(m_errors.first()));
    }

    void badFileKeepsDatasetAndMap()
    {
        QVERIFY(openAndMap(example()));
        const Matrix before = m_window->dataset();
        const QString ragged = write(QStringLiteral("ragged.csv"), "x,y,v\n1,2,3\n4,5\n");

        QSignalSpy failed(m_window.get(), &HostWindow::loadFailed);
        m_window->openDataset(ragged);
        QVERIFY(failed.wait(60000));
        QCOMPARE(m_errors, QStringList{ragged + ": line 3: expected 3 fields as in the header, found 2"});
        QVERIFY(m_window->dataset() == before);
        QCOMPARE(m_window->datasetFile(), example());
        QCOMPARE(m_window->metadataView()->model(), &before.metadata());
        // The status bar may have changed the map's size, not what it shows.
        const QString mismatch = MapPicture(mapImage()).compare(m_example, QStringLiteral("x"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(m_window->recentFiles(), QStringList{example()});
    }

    void cancelledLoadNeverArrivesAndDropOpens()
    {
        const QString small = write(QStringLiteral("small.csv"), "x,y,v\n0,0,1\n1,0,2\n0,1,3\n1,1,4\n");
        QSignalSpy loaded(m_window.get(), &HostWindow::datasetLoaded);
        m_window->openDataset(example());
        m_window->cancelLoading();

        // The loader works in order, so the cancelled file would arrive before this one.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(small)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &drop);
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().first().toString(), small);
        QCOMPARE(m_window->dataset().rows(), quint64(4));
    }

    void sequenceColumnsMapARasterOrderedDataset()
    {
        // 1200 values in raster order and no coordinates.
        QByteArray csv("value\n");
        for (int row = 0; row < 1200; ++row)
            csv += QByteArray::number(m_example.metadata().value(row, "intensity").toDouble()) + '\n';
        QSignalSpy loaded(m_window.get(), &HostWindow::datasetLoaded);
        m_window->openDataset(write(QStringLiteral("raster.csv"), csv));
        QVERIFY(loaded.wait(60000));
        // X and Y fall back to the same column: the node waits for confirmation.
        QVERIFY(m_window->session()->awaitingConfirmation());

        int asked = 0;
        m_window->setSequenceProvider([&asked](qint64 rows, QString* name, QVector<QVariant>* cells) {
            ++asked;
            *name = asked == 1 ? QStringLiteral("x") : QStringLiteral("y");
            for (qint64 i = 0; i < rows; ++i)
                cells->append(asked == 1 ? i % 40 : i / 40);
            return true;
        });
        QVERIFY(m_window->addSequenceColumn());
        QVERIFY(m_window->addSequenceColumn());
        // The node offers the new columns; the user picks them as X and Y.
        auto* xBox = nodeChild<QComboBox>("comboBox_xValues");
        auto* yBox = nodeChild<QComboBox>("comboBox_yValues");
        QVERIFY(xBox->findText(QStringLiteral("y")) >= 0);
        xBox->setCurrentText(QStringLiteral("x"));
        QVERIFY(waitForMap([yBox] { yBox->setCurrentText(QStringLiteral("y")); }));
        QCOMPARE(m_window->metadataView()->model()->columnCount(), 3);
        const Matrix raster = m_window->dataset();
        const QString mismatch = MapPicture(mapImage()).compare(raster, QStringLiteral("value"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // A wrong length is refused with a message and adds nothing.
        m_window->setSequenceProvider([](qint64, QString* name, QVector<QVariant>* cells) {
            *name = QStringLiteral("short");
            cells->append(1);
            return true;
        });
        QVERIFY(!m_window->addSequenceColumn());
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(!raster.metadata().hasColumn(QStringLiteral("short")));
    }

    void gridInferenceMapsStagePositions()
    {
        QByteArray csv("x_um,y_um,value\n");
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const double jx = 0.05 * ((x * 7 + y * 3) % 5 - 2);
                csv += QByteArray::number(1.25 * (x + jx), 'f', 4) + ',' + QByteArray::number(2.5 * y + 0.5, 'f', 4)
                       + ',' + QByteArray::number(m_example.metadata().value(y * 40 + x, "temperature").toDouble())
                       + '\n';
            }
        }
        m_window->applyValues({{"xAxis", "x_um"}, {"yAxis", "y_um"}, {"zAxis", "value"}});
        QSignalSpy loaded(m_window.get(), &HostWindow::datasetLoaded);
        m_window->openDataset(write(QStringLiteral("stage.csv"), csv));
        QVERIFY(loaded.wait(60000));
        QVERIFY(m_window->session()->awaitingConfirmation());

        QVERIFY(waitForMap([this] { QVERIFY(m_window->inferGrid()); }));
        QCOMPARE(m_window->session()->value(QStringLiteral("xAxis")).toString(), QStringLiteral("x_um index"));
        QCOMPARE(m_window->session()->value(QStringLiteral("yAxis")).toString(), QStringLiteral("y_um index"));
        const QString mismatch =
            MapPicture(mapImage()).compare(m_window->dataset(), QStringLiteral("value"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(m_errors.isEmpty());
    }
};

QTEST_MAIN(tst_HostWindow)
#include "tst_HostWindow.moc"
