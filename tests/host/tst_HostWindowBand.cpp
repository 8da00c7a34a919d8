// The window coloured by a band of the spectra: Map > Colour by band... run end to end (the
// band's column in the Metadata tab, the node's colour column, the map redrawn by it, rows with
// NaN values reported), a band without spectral columns refused before anything changes,
// cancelling in the dialog or while computing, a second band superseding the first, --band
// colouring the first map of the dataset, and File > Export selection....

#include "data/MetadataTable.h"
#include "host/reading/DatasetReader.h"
#include "host/session/NodeSession.h"
#include "host/session/SelectionExport.h"
#include "host/window/BandColouring.h"
#include "host/window/BandDialog.h"
#include "host/window/HostWindow.h"
#include "tests/host/MapPicture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TestDatasets.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowSteps.h"
#include "widgets/TableView.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace {

constexpr int columns = 40;
constexpr int rows = 30;

// A 40 x 30 map whose spectra carry a Gaussian peak at 1050 growing with x over a sloping
// background, with one NaN inside the band 1000-1100 in the row of cell (3, 4).
QByteArray peakMap()
{
    return TestDatasets::peakMapCsv(columns, rows, 0.01, 0.0);
}

} // namespace

class tst_HostWindowBand : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_dataset;
    std::unique_ptr<HostWindow> m_window;
    QStringList m_errors;

    void makeWindow() { m_window = WindowSteps::makeWindow(&m_errors); }

    static bool settled(bool ready) { return WindowSteps::settled(ready); }

    bool openAndMap(const QString& fileName) { return WindowSteps::openAndMap(m_window.get(), fileName); }

    QString colourColumn() const { return m_window->session()->value(QStringLiteral("zAxis")).toString(); }

    // The columns the Metadata tab shows, as its header has heard of them.
    QStringList metadataHeader() const
    {
        QStringList names;
        const QHeaderView* header = m_window->metadataView()->horizontalHeader();
        for (int c = 0; c < header->count(); ++c)
            names << header->model()->headerData(c, Qt::Horizontal).toString();
        return names;
    }

    QImage mapImage() const
    {
        QWidget* container = m_window->session()->widget()->findChild<QWidget*>(
            QStringLiteral("paintingSurfaceContainer"));
        return container ? container->findChild<QGraphicsView*>()->grab().toImage() : QImage();
    }

    // The runs of the pool have ended and what they posted has arrived.
    static bool poolDrained()
    {
        const bool done = QThreadPool::globalInstance()->waitForDone(60000);
        QCoreApplication::processEvents();
        return done;
    }

    // Opens Map > Colour by band..., lets `act` fill in the dialog and close it.
    void runDialog(const std::function<void(BandDialog*)>& act)
    {
        ModalDriver driver([&act](QWidget* widget) {
            auto* dialog = qobject_cast<BandDialog*>(widget);
            QVERIFY(dialog);
            act(dialog);
        });
        m_window->bandAction()->trigger();
        QVERIFY(driver.handled());
        QCOMPARE(driver.className(), QStringLiteral("BandDialog"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        WindowSteps::keepSettingsIn(m_dir.path(), QStringLiteral("tst_HostWindowBand"));
        m_dataset = TestPaths::writeFile(QDir(m_dir.path()), QStringLiteral("peaks.csv"), peakMap());
    }

    void init()
    {
        QSettings().clear();
        m_errors.clear();
        makeWindow();
        QVERIFY2(m_window->session(), qPrintable(m_window->pluginError()));
    }

    void cleanup() { m_window.reset(); }

    void dialogColoursTheMapByTheBand()
    {
        QVERIFY(openAndMap(m_dataset));
        QVERIFY(m_window->bandAction()->isEnabled());
        const QString before = colourColumn();
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        runDialog([](BandDialog* dialog) {
            // Bounded by the spectra and prefilled with a band that holds columns.
            auto* from = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spinBox_from"));
            auto* to = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spinBox_to"));
            QCOMPARE(from->minimum(), 900.0);
            QCOMPARE(to->maximum(), 1200.0);
            QVERIFY(dialog->columnsInBand() > 0);
            from->setValue(1000);
            to->setValue(1100);
            auto* method = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_method"));
            method->setCurrentText(QStringLiteral("peak height"));
            QCOMPARE(dialog->columnsInBand(), 21);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(settled(mapped.wait(60000)));

        const QString name = QStringLiteral("1000-1100 peak");
        QVERIFY(before != name);
        QVERIFY2(metadataHeader().contains(name), qPrintable(metadataHeader().join(", ")));
        QCOMPARE(colourColumn(), name);
        // The map is drawn by the band's values: the peak grows with x.
        const Matrix dataset = m_window->dataset();
        const QString mismatch = MapPicture(mapImage()).compare(dataset, name, columns, rows, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        const double left = dataset.metadata().value(0, name).toDouble();
        const double right = dataset.metadata().value(columns - 1, name).toDouble();
        QVERIFY2(right > 30 * left, qPrintable(QStringLiteral("%1 .. %2").arg(left).arg(right)));
        // The row with a NaN inside the band is told of, and stays told once the map is ready.
        QCOMPARE(m_window->statusBar()->currentMessage(),
                 QStringLiteral("Map ready. 1 row had values that are not numbers inside the band; they were "
                                "left out of that row"));
        QVERIFY(m_errors.isEmpty());

        // The dialog starts from the last band, and a range dragged over a spectrum takes its method.
        runDialog([](BandDialog* dialog) {
            QCOMPARE(dialog->band().columnName(), QStringLiteral("1000-1100 peak"));
            dialog->reject();
        });
        m_window->colourByBand(1150.0, 950.0);
        QVERIFY(settled(mapped.wait(60000)));
        QCOMPARE(colourColumn(), QStringLiteral("950-1150 peak"));
    }

    void bandWithoutSpectralColumnsIsRefused()
    {
        QVERIFY(openAndMap(m_dataset));
        const QString colour = colourColumn();
        const QStringList header = metadataHeader();
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        QSignalSpy refused(m_window->bandColouring(), &BandColouring::refused);

        // Between two columns (1000 and 1005), and beyond the spectra.
        for (const Band& band : {Band(1001, 1004), Band(2000, 2100, Band::MaxPosition)}) {
            m_window->colourByBand(band);
            QVERIFY(!m_window->bandColouring()->isRunning());
            QVERIFY(poolDrained());
            QVERIFY2(
                m_window->statusBar()->currentMessage().contains(QLatin1String("no spectral column lies in the band")),
                qPrintable(m_window->statusBar()->currentMessage()));
        }
        QCOMPARE(refused.count(), 2);
        QCOMPARE(metadataHeader(), header);
        QCOMPARE(colourColumn(), colour);
        QCOMPARE(mapped.count(), 0);
        QVERIFY(m_errors.isEmpty());

        // The dialog says so before Ok.
        runDialog([](BandDialog* dialog) {
            dialog->setBand(Band(1001, 1004));
            QCOMPARE(dialog->columnsInBand(), 0);
            QVERIFY(!dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
            QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("label_columns"))
                        ->text()
                        .startsWith(QLatin1String("No spectral column lies in the band")));
            dialog->reject();
        });
        QVERIFY(!m_window->bandColouring()->isRunning());
    }

    void cancelAddsNothing()
    {
        QVERIFY(openAndMap(m_dataset));
        const QStringList header = metadataHeader();
        const QString colour = colourColumn();
        QSignalSpy finished(m_window->bandColouring(), &BandColouring::finished);
        QSignalSpy stopped(m_window->bandColouring(), &BandColouring::stopped);

        // Cancel in the dialog starts nothing.
        runDialog([](BandDialog* dialog) {
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        QVERIFY(!m_window->bandColouring()->isRunning());

        // Cancel in the status bar while it computes: whenever the computation ends, its column
        // is not added.
        m_window->colourByBand(Band(1000, 1100));
        QVERIFY(m_window->bandColouring()->isRunning());
        QVERIFY(m_window->stopAction()->isEnabled());
        QToolButton* cancel = nullptr;
        for (QToolButton* button : m_window->statusBar()->findChildren<QToolButton*>()) {
            if (button->text() == QLatin1String("Cancel"))
                cancel = button;
        }
        QVERIFY(cancel && cancel->isVisible());
        auto* progress = m_window->statusBar()->findChild<QProgressBar*>();
        QVERIFY(progress && progress->isVisible());
        cancel->click();
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!cancel->isVisible());
        QVERIFY(poolDrained());
        // Map > Stop likewise.
        m_window->colourByBand(Band(1000, 1100, Band::Peak));
        m_window->stopAction()->trigger();
        QVERIFY(poolDrained());

        // Closing the window likewise.
        m_window->colourByBand(Band(1000, 1100, Band::MaxPosition));
        m_window->close();
        QVERIFY(poolDrained());

        QCOMPARE(stopped.count(), 3);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(metadataHeader(), header);
        QCOMPARE(colourColumn(), colour);
        QVERIFY(m_window->bandColouring()->takeNote().isEmpty());

        // A window destroyed while its band computes waits for it, and nothing arrives later.
        const Matrix dataset = m_window->dataset();
        m_window->colourByBand(Band(900, 1200));
        m_window.reset();
        QVERIFY(poolDrained());
        QVERIFY(!dataset.metadata().hasColumn(QStringLiteral("900-1200 integral")));
    }

    void secondBandSupersedesTheFirst()
    {
        QVERIFY(openAndMap(m_dataset));
        QSignalSpy finished(m_window->bandColouring(), &BandColouring::finished);
        QSignalSpy stopped(m_window->bandColouring(), &BandColouring::stopped);
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        m_window->colourByBand(Band(1000, 1100));
        m_window->colourByBand(Band(950, 1150, Band::MaxPosition));
        QVERIFY(finished.wait(60000));
        QVERIFY(settled(mapped.wait(60000)));
        QVERIFY(poolDrained());
        // Only the second ends, said once; the first is never added.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(stopped.count(), 0);
        QVERIFY(!metadataHeader().contains(QStringLiteral("1000-1100 integral")));
        QCOMPARE(colourColumn(), QStringLiteral("950-1150 max-position"));
        // The peak lies at 1050 wherever it rises above the slope.
        QCOMPARE(m_window->dataset().metadata().value(columns - 1, colourColumn()).toDouble(), 1050.0);
        // The NaN at 1040 lies inside this band too.
        QVERIFY(m_window->statusBar()->currentMessage().contains(QLatin1String("1 row had values")));
    }

    void bandOnLoadColoursTheFirstMap()
    {
        m_window->setBandOnLoad(Band(1000, 1100));
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        QVERIFY(openAndMap(m_dataset));
        QVERIFY(poolDrained());
        // One map, already by the band.
        QCOMPARE(mapped.count(), 1);
        QCOMPARE(colourColumn(), QStringLiteral("1000-1100 integral"));
        const QString mismatch = MapPicture(mapImage()).compare(m_window->dataset(), colourColumn(), columns, rows, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // Only the first dataset: the next one maps by the column it has.
        QVERIFY(openAndMap(m_dataset));
        QVERIFY(!metadataHeader().contains(QStringLiteral("1000-1100 integral")));
    }

    void bandFromTheCommandLine()
    {
        // The host itself: its first map is by the band, as the settings it keeps say.
        const QString config = m_dir.filePath(QStringLiteral("process-config"));
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        host.setProcessEnvironment(environment);
        host.start(TestPaths::hostBinary(), {"--verbose", "--band", "1000:1100:peak", m_dataset});
        QDeadlineTimer deadline(60000);
        QByteArray output;
        while (!output.contains("map ready") && host.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            host.waitForReadyRead(100);
            output += host.readAllStandardOutput();
        }
        host.kill();
        host.waitForFinished(10000);
        QVERIFY2(output.count("map ready") == 1, output.constData());
        QSettings kept(config + QStringLiteral("/mapping-plot/mapping-host.conf"), QSettings::IniFormat);
        const QString settings = kept.value(QStringLiteral("lastSettings")).toString();
        QVERIFY2(settings.contains(QLatin1String("\"1000-1100 peak\"")), qPrintable(settings));
    }

    void refusedBandOnLoadStillMaps()
    {
        m_window->setBandOnLoad(Band(2000, 2100));
        QVERIFY(openAndMap(m_dataset));
        // Said aloud, since nobody watched it start; the map is made all the same.
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains(QLatin1String("no spectral column lies in the band 2000 to 2100")),
                 qPrintable(m_errors.first()));
        QVERIFY(!metadataHeader().contains(QStringLiteral("2000-2100 integral")));
        QVERIFY(m_window->mapPage() == m_window->session()->widget());
    }

    void exportSelectionWritesTheRows()
    {
        QVERIFY(openAndMap(m_dataset));
        // Nothing selected: nothing to export.
        QVERIFY(!m_window->exportSelectionAction()->isEnabled());
        m_window->setSelectedRows({5, 6, 41});
        QVERIFY(m_window->exportSelectionAction()->isEnabled());
        const QString out = m_dir.filePath(QStringLiteral("selection.csv"));
        QSignalSpy exported(m_window->selectionExport(), &SelectionExport::finished);
        m_window->exportSelection(out);
        QVERIFY(exported.wait(60000));
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("3 rows exported to %1").arg(out));
        const Matrix written = DatasetReader::read(out);
        QCOMPARE(written.rows(), quint64(3));
        QCOMPARE(written.columns(), m_window->dataset().columns());
        QCOMPARE(written.metadata().value(2, QStringLiteral("x")).toLongLong(), 1);
        QCOMPARE(written.metadata().value(2, QStringLiteral("y")).toLongLong(), 1);

        // A file that cannot be written is told, and the last export's file stays as it was.
        QSignalSpy failed(m_window->selectionExport(), &SelectionExport::failed);
        m_window->exportSelection(m_dir.filePath(QStringLiteral("no/such/folder/selection.csv")));
        QVERIFY(failed.wait(60000));
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains(QLatin1String("no/such/folder/selection.csv")),
                 qPrintable(m_errors.first()));
        QCOMPARE(DatasetReader::read(out).rows(), quint64(3));

        // A new dataset drops the selection.
        QVERIFY(openAndMap(m_dataset));
        QVERIFY(!m_window->exportSelectionAction()->isEnabled());
    }
};

QTEST_MAIN(tst_HostWindowBand)
#include "tst_HostWindowBand.moc"
