// The host window driven offscreen: opening datasets (menu slot, drag and drop on the window and
// on the chart, cancel), the columns chosen from the data, the map drawn by the node, the notice
// over the previous file's map, changing the colour column, settings saved, loaded and kept across
// runs, a bad file that leaves everything as it was, a dataset without coordinates, columns from
// sequences, grid inference, Map > Stop, the pointer read-out, tool tips and the Save dialog.

#include "data/MetadataTable.h"
#include "host/reading/DatasetReader.h"
#include "host/session/NodeSession.h"
#include "host/window/HostWindow.h"
#include "host/window/MapNotice.h"
#include "host/window/NodeView.h"
#include "host/window/ViewControls.h"
#include "tests/host/MapPicture.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowSteps.h"
#include "widgets/TableView.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsObject>
#include <QGraphicsView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <cmath>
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

    void makeWindow() { m_window = WindowSteps::makeWindow(&m_errors); }

    static bool settled(bool ready) { return WindowSteps::settled(ready); }

    // Opens a file and waits until its map is drawn.
    bool openAndMap(const QString& fileName) { return WindowSteps::openAndMap(m_window.get(), fileName); }

    bool waitForMap(const std::function<void()>& action)
    {
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        action();
        return settled(mapped.count() > 0 || mapped.wait(60000));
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
        WindowSteps::keepSettingsIn(m_dir.path(), QStringLiteral("tst_HostWindow"));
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
        QCOMPARE(m_window->tabs()->tabText(0), QStringLiteral("Map"));
        QCOMPARE(m_window->mapPage(), m_window->session()->widget());
        QCOMPARE(m_window->tabs()->tabText(1), QStringLiteral("Metadata"));
        QCOMPARE(m_window->metadataView()->model()->rowCount(), 1200);
        QCOMPARE(m_window->recentFiles(), QStringList{example()});
        // No colour column given: the first number column beside X and Y.
        QString mismatch = MapPicture(mapImage()).compare(m_example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        auto* colour = nodeChild<QComboBox>("comboBox_zValues");
        QVERIFY(colour);
        QVERIFY(waitForMap([colour] { colour->setCurrentText(QStringLiteral("temperature")); }));
        mismatch = MapPicture(mapImage()).compare(m_example, QStringLiteral("temperature"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(m_errors.isEmpty());
    }

    // File > Export map data writes the cells of the map shown, on a worker thread, with the
    // node's columns; one export at a time.
    void exportsTheMapData()
    {
        QVERIFY(openAndMap(example()));
        const QString name = m_dir.filePath(QStringLiteral("cells.csv"));
        QSignalSpy exported(m_window.get(), &HostWindow::mapDataExported);
        QVERIFY(m_window->exportMapData(name));
        // Busy until the end has come back to the window, which needs its event loop.
        QVERIFY(!m_window->exportMapData(name));
        QVERIFY(exported.wait(60000));
        QCOMPARE(exported.first().at(1).toString(), QString());
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + 1200);
        QCOMPARE(lines.first(), QByteArray("x,y,value"));
        // Raster order, the colour column chosen for the map (intensity).
        QCOMPARE(lines.at(1), QByteArray("0,0,0.224"));
        QCOMPARE(lines.at(2), QByteArray("1,0,0.899"));

        QVERIFY(m_window->exportMapData(m_dir.filePath(QStringLiteral("no/such/folder/cells.csv"))));
        exported.clear();
        QVERIFY(exported.wait(60000));
        QVERIFY(!exported.first().at(1).toString().isEmpty());
        QCOMPARE(m_errors.size(), 1);
    }

    // File > Transparent background in saved pictures reaches the chart's Save.
    void savedPicturesWithoutBackground()
    {
        QVERIFY(openAndMap(example()));
        auto* transparent = m_window->findChild<QAction*>(QStringLiteral("transparentPicturesAction"));
        QVERIFY(transparent && transparent->isCheckable() && !transparent->isChecked());
        auto* container = nodeChild<QWidget>("paintingSurfaceContainer");
        QVERIFY(container);
        const auto save = [container](const QString& name) {
            bool written = false;
            QString message;
            return QMetaObject::invokeMethod(container, "exportTo", Qt::DirectConnection, Q_RETURN_ARG(bool, written),
                                             Q_ARG(QString, name), Q_ARG(QString*, &message))
                   && written;
        };
        QVERIFY(save(m_dir.filePath("white.png")));
        QCOMPARE(QImage(m_dir.filePath("white.png")).pixelColor(1, 1), QColor(Qt::white));
        transparent->trigger();
        QVERIFY(save(m_dir.filePath("clear.png")));
        const QImage clear(m_dir.filePath("clear.png"));
        QCOMPARE(qAlpha(clear.pixel(1, 1)), 0);
        const QString mismatch = MapPicture(clear).compare(m_example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void settingsSavedLoadedAndKept()
    {
        QVERIFY(openAndMap(example()));
        auto* colour = nodeChild<QComboBox>("comboBox_zValues");
        QVERIFY(waitForMap([colour] { colour->setCurrentText(QStringLiteral("temperature")); }));
        const QString file = m_dir.filePath(QStringLiteral("settings.json"));
        QVERIFY(m_window->saveSettings(file));

        QVERIFY(waitForMap([colour] { colour->setCurrentText(QStringLiteral("intensity")); }));
        QVERIFY(!MapPicture(mapImage()).compare(m_example, QStringLiteral("temperature"), 40, 30, 2).isEmpty());
        QVERIFY(waitForMap([this, file] { QVERIFY(m_window->loadSettings(file)); }));
        QCOMPARE(m_window->session()->value(QStringLiteral("zAxis")).toString(), QStringLiteral("temperature"));
        QCOMPARE(colour->currentText(), QStringLiteral("temperature"));
        // The same map as before; compared by its cells, since the status bar may move it.
        const QString mismatch = MapPicture(mapImage()).compare(m_example, QStringLiteral("temperature"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // The next start restores the last settings before any dataset arrives, and they win
        // over the window's own choice.
        m_window->close();
        makeWindow();
        QCOMPARE(m_window->session()->value(QStringLiteral("zAxis")).toString(), QStringLiteral("temperature"));
        QVERIFY(openAndMap(example()));
        QCOMPARE(m_window->session()->value(QStringLiteral("zAxis")).toString(), QStringLiteral("temperature"));
        QCOMPARE(m_window->recentFiles(), QStringList{example()});

        QVERIFY(!m_window->loadSettings(m_dir.filePath(QStringLiteral("missing.json"))));
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains("missing.json: cannot read the settings"), qPrintable(m_errors.first()));
    }

    void hostileSettingsKeepThePreviousValues()
    {
        QVERIFY(openAndMap(example()));
        const QString file = write(QStringLiteral("hostile.json"), R"({"node": "MappingNode", "properties": [
            {"name": "xScale", "value": "nan"}, {"name": "yScale", "value": 1e308},
            {"name": "smooth", "value": "yes"}, {"name": "zAxis", "value": "intensity"}]})");
        QVERIFY(waitForMap([this, file] { QVERIFY(!m_window->loadSettings(file)); }));
        // The sound value applies, the refused ones leave the node as it was.
        NodeSession* session = m_window->session();
        QCOMPARE(session->value(QStringLiteral("zAxis")).toString(), QStringLiteral("intensity"));
        QCOMPARE(session->value(QStringLiteral("xScale")).toString(), QStringLiteral("1"));
        QCOMPARE(session->value(QStringLiteral("yScale")).toString(), QStringLiteral("1"));
        QCOMPARE(session->value(QStringLiteral("smooth")).toString(), QStringLiteral("false"));
        QCOMPARE(m_errors.size(), 1);
        for (const char* refused : {"setting \"xScale\" = \"nan\" refused", "setting \"yScale\" = 1e+308 refused",
                                    "setting \"smooth\" = \"yes\" refused"})
            QVERIFY2(m_errors.first().contains(QLatin1String(refused)), qPrintable(m_errors.first()));
        const QString mismatch = MapPicture(mapImage()).compare(m_example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // Kept settings that went bad meanwhile are checked at the next start like a file.
        m_window.reset();
        QSettings().setValue(QStringLiteral("lastSettings"), QStringLiteral(R"({"node": "MappingNode", "properties": [
            {"name": "title", "value": "kept"}, {"name": "xScale", "value": "-1"}]})"));
        makeWindow();
        QCOMPARE(m_window->session()->value(QStringLiteral("title")).toString(), QStringLiteral("kept"));
        QCOMPARE(m_window->session()->value(QStringLiteral("xScale")).toString(), QStringLiteral("1"));
        QVERIFY2(m_window->statusBar()->currentMessage().contains("setting \"xScale\" = \"-1\" refused"),
                 qPrintable(m_window->statusBar()->currentMessage()));
    }

    void missingColumnIsNamedWithItsReplacement()
    {
        // The window picks columns the data has; a session fed by anyone else names the node's
        // silent replacement of a column the dataset lacks.
        NodeSession* session = m_window->session();
        session->restore(
            {{QStringLiteral("xAxis"), QStringLiteral("x")}, {QStringLiteral("yAxis"), QStringLiteral("b")}});
        QSignalSpy warnings(session, &NodeSession::warning);
        session->map(DatasetReader::read(write(QStringLiteral("ab.csv"), "a,b,v\n0,0,1\n1,0,2\n0,1,3\n")));
        QCOMPARE(warnings.count(), 1);
        QCOMPARE(warnings.first().first().toString(),
                 QStringLiteral("The dataset has no column 'x': the X values come from 'a' instead"));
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
        QVERIFY(!m_window->nodeView()->isNoticeShown());
        const QString mismatch = MapPicture(mapImage()).compare(m_example, QStringLiteral("intensity"), 40, 30, 2);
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

    void sequenceColumnsMapARasterOrderedDataset_data()
    {
        QTest::addColumn<bool>("spectra");
        QTest::newRow("one metadata column") << false;
        QTest::newRow("spectra and no metadata") << true;
    }

    void sequenceColumnsMapARasterOrderedDataset()
    {
        QFETCH(bool, spectra);
        // 1200 rows in raster order and no coordinates: a value column, or spectra only.
        QByteArray csv(spectra ? "1001.5,1050\n" : "value\n");
        for (int row = 0; row < 1200; ++row) {
            const QByteArray value = QByteArray::number(m_example.metadata().value(row, "intensity").toDouble());
            csv += spectra ? value + ',' + QByteArray::number(row) + '\n' : value + '\n';
        }
        QSignalSpy loaded(m_window.get(), &HostWindow::datasetLoaded);
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        m_window->openDataset(write(QStringLiteral("raster.csv"), csv));
        QVERIFY(loaded.wait(60000));
        // Nothing to map yet: the Map tab says why and offers the two ways out; no map comes.
        QCOMPARE(m_window->mapPage(), m_window->mapNotice());
        const QString notice = m_window->mapNotice()->text();
        QVERIFY2(notice.contains(spectra ? "no metadata columns" : "no column of whole numbers"), qPrintable(notice));
        QVERIFY2(notice.contains("1200 rows"), qPrintable(notice));
        QStringList offered;
        for (QPushButton* button : m_window->mapNotice()->findChildren<QPushButton*>()) {
            if (button->isVisibleTo(m_window->mapNotice()))
                offered << button->text();
        }
        QCOMPARE(offered, (QStringList{"Add column from sequence...", "Infer grid"}));
        QVERIFY(!m_window->stopAction()->isEnabled());
        QTest::qWait(50);
        QCOMPARE(mapped.count(), 0);

        int asked = 0;
        m_window->setSequenceProvider([&asked](qint64 rows, QString* name, QVector<QVariant>* cells) {
            ++asked;
            *name = asked == 1 ? QStringLiteral("x") : QStringLiteral("y");
            for (qint64 i = 0; i < rows; ++i)
                cells->append(asked == 1 ? i % 40 : i / 40);
            return true;
        });
        QVERIFY(m_window->addSequenceColumn());
        QCOMPARE(m_window->mapPage(), m_window->mapNotice());
        // The second column completes the pair: the window maps it without being asked.
        QVERIFY(waitForMap([this] { QVERIFY(m_window->addSequenceColumn()); }));
        QCOMPARE(m_window->session()->value(QStringLiteral("xAxis")).toString(), QStringLiteral("x"));
        QCOMPARE(m_window->session()->value(QStringLiteral("yAxis")).toString(), QStringLiteral("y"));
        // The Metadata tab shows every row with the new columns.
        QAbstractItemModel* model = m_window->metadataView()->model();
        QCOMPARE(model->rowCount(), 1200);
        QCOMPARE(model->columnCount(), spectra ? 2 : 3);
        QCOMPARE(model->index(1199, spectra ? 1 : 2).data().toInt(), 29);
        m_window->metadataView()->resize(400, 300);
        QVERIFY(m_window->metadataView()->rowAt(10) >= 0);
        if (!spectra) {
            const QString mismatch =
                MapPicture(mapImage()).compare(m_window->dataset(), QStringLiteral("value"), 40, 30, 2);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }

        // A wrong length is refused with a message and adds nothing.
        const Matrix raster = m_window->dataset();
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
        // One column for both axes: the node asks; the grid is still inferred from two columns.
        m_window->applyValues({{"xAxis", "x_um"}, {"yAxis", "x_um"}});
        QSignalSpy loaded(m_window.get(), &HostWindow::datasetLoaded);
        m_window->openDataset(write(QStringLiteral("stage.csv"), csv));
        QVERIFY(loaded.wait(60000));
        QVERIFY(m_window->session()->awaitingConfirmation());
        QVERIFY(m_window->nodeView()->isNoticeShown());
        QVERIFY(!m_window->stopAction()->isEnabled());
        QCOMPARE(m_window->session()->value(QStringLiteral("zAxis")).toString(), QStringLiteral("value"));

        QVERIFY(waitForMap([this] { QVERIFY(m_window->inferGrid()); }));
        QCOMPARE(m_window->session()->value(QStringLiteral("xAxis")).toString(), QStringLiteral("x_um index"));
        QCOMPARE(m_window->session()->value(QStringLiteral("yAxis")).toString(), QStringLiteral("y_um index"));
        // Cells keep the positions' unit and the axes the positions' names.
        QCOMPARE(m_window->session()->value(QStringLiteral("xScale")).toDouble(), 1.25);
        QCOMPARE(m_window->session()->value(QStringLiteral("yScale")).toDouble(), 2.5);
        QCOMPARE(axisTitles(), (QStringList{"x_um", "y_um"}));
        // The report stays in the status bar after the map is ready.
        const QString report = m_window->statusBar()->currentMessage();
        QVERIFY2(report.contains("x_um: step 1.25") && report.contains("y_um: step 2.5"), qPrintable(report));
        // The cells, compared where the grid lines of unit scales leave them free.
        nodeChild<QDoubleSpinBox>("spinBox_xScale")->setValue(1.0);
        nodeChild<QDoubleSpinBox>("spinBox_yScale")->setValue(1.0);
        nodeChild<QWidget>("paintingSurfaceContainer")
            ->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)
            .first()
            ->trigger();
        const QString mismatch =
            MapPicture(mapImage()).compare(m_window->dataset(), QStringLiteral("value"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(m_errors.isEmpty());
    }

    void columnsChosenFromTheData_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("expected"); // x, y, colour

        QTest::newRow("named positions, text and numbers")
            << QByteArray("sample,Y position,X position,counts\ns1,0,0,5\ns2,0,1,6\ns3,1,0,7\ns4,1,1,8\n")
            << QStringList{"X position", "Y position", "counts"};
        QTest::newRow("unnamed whole numbers, a text colour")
            << QByteArray("row,col,phase\n0,0,a\n0,1,b\n1,0,a\n1,1,c\n") << QStringList{"row", "col", "phase"};
    }

    void columnsChosenFromTheData()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, expected);
        QVERIFY(openAndMap(write(QStringLiteral("chosen.csv"), csv)));
        const QStringList chosen{m_window->session()->value(QStringLiteral("xAxis")).toString(),
                                 m_window->session()->value(QStringLiteral("yAxis")).toString(),
                                 m_window->session()->value(QStringLiteral("zAxis")).toString()};
        QCOMPARE(chosen, expected);
        QCOMPARE(nodeChild<QComboBox>("comboBox_zValues")->currentText(), expected.at(2));
    }

    void secondFileIsChosenForAndNeverShowsTheFirstMap()
    {
        QVERIFY(openAndMap(example()));
        // The user's colour, which the second file also has; its coordinates have other names.
        auto* colour = nodeChild<QComboBox>("comboBox_zValues");
        QVERIFY(waitForMap([colour] { colour->setCurrentText(QStringLiteral("temperature")); }));
        QByteArray csv("i,j,intensity,temperature\n");
        for (int row = 0; row < 1200; ++row)
            csv += QByteArray::number(row % 40) + ',' + QByteArray::number(row / 40) + ",1,"
                   + QByteArray::number(m_example.metadata().value(row, "temperature").toDouble()) + '\n';
        const QString second = write(QStringLiteral("second.csv"), csv);

        // Until the new map is ready a notice covers the chart; the first file's map is not seen.
        bool coveredOnArrival = false;
        QString noticeText;
        connect(m_window.get(), &HostWindow::datasetLoaded, this, [&] {
            coveredOnArrival = m_window->nodeView()->isNoticeShown();
            noticeText = m_window->nodeView()->notice()->text();
        });
        QVERIFY(openAndMap(second));
        QVERIFY(coveredOnArrival);
        QCOMPARE(noticeText, QStringLiteral("Computing the map of second.csv..."));
        QVERIFY(!m_window->nodeView()->isNoticeShown());
        QCOMPARE(m_window->session()->value(QStringLiteral("xAxis")).toString(), QStringLiteral("i"));
        QCOMPARE(m_window->session()->value(QStringLiteral("yAxis")).toString(), QStringLiteral("j"));
        QCOMPARE(m_window->session()->value(QStringLiteral("zAxis")).toString(), QStringLiteral("temperature"));
        const QString mismatch = MapPicture(mapImage()).compare(m_example, QStringLiteral("temperature"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // A third file the node refuses to map without confirmation keeps the notice up.
        QSignalSpy loaded(m_window.get(), &HostWindow::datasetLoaded);
        m_window->openDataset(write(QStringLiteral("half.csv"), "x,y,v\n0.5,0,1\n1.5,0,2\n"));
        QVERIFY(loaded.wait(60000));
        QVERIFY(m_window->session()->awaitingConfirmation());
        QVERIFY(m_window->nodeView()->isNoticeShown());
        QVERIFY2(m_window->nodeView()->notice()->text().contains("half.csv waits for your confirmation"),
                 qPrintable(m_window->nodeView()->notice()->text()));
    }

    void stopIsEnabledWhileTheFormComputes()
    {
        QVERIFY(openAndMap(example()));
        QVERIFY(!m_window->stopAction()->isEnabled());
        auto* colour = nodeChild<QComboBox>("comboBox_zValues");
        // The form starts the computation; its end comes through the event loop, after this check.
        colour->setCurrentText(QStringLiteral("class"));
        QVERIFY(m_window->isMapping());
        QVERIFY(m_window->stopAction()->isEnabled());
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        QVERIFY(mapped.wait(60000));
        QVERIFY(!m_window->stopAction()->isEnabled());

        // Stopping one ends it for the window too.
        colour->setCurrentText(QStringLiteral("intensity"));
        QVERIFY(m_window->stopAction()->isEnabled());
        m_window->stopAction()->trigger();
        QVERIFY(!m_window->stopAction()->isEnabled());
        QTest::qWait(100);
        QVERIFY(!m_window->stopAction()->isEnabled());
    }

    void pointerReadoutAtAKnownCell_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<double>("xScale");
        QTest::addColumn<QString>("value");
        const int row = 11 * 40 + 12;
        QTest::newRow("numbers") << "intensity" << 1.0
                                 << QString::number(m_example.metadata().value(row, "intensity").toDouble(), 'g', 8);
        QTest::newRow("numbers, scaled x")
            << "intensity" << 2.0 << QString::number(m_example.metadata().value(row, "intensity").toDouble(), 'g', 8);
        QTest::newRow("categories") << "class" << 1.0 << m_example.metadata().value(row, "class").toString();
    }

    void pointerReadoutAtAKnownCell()
    {
        QFETCH(QString, colour);
        QFETCH(double, xScale);
        QFETCH(QString, value);
        m_window->applyValues({{"xScale", QString::number(xScale)}});
        QVERIFY(openAndMap(example()));
        QGraphicsView* surface = m_window->nodeView()->surface();
        auto* colourBox = nodeChild<QComboBox>("comboBox_zValues");
        if (colourBox->currentText() != colour)
            QVERIFY(waitForMap([&] { colourBox->setCurrentText(colour); }));
        // The centre of cell (12, 11) in the surface's pixels, where the chart draws it now: a
        // legend of another width may have moved the cells.
        NodeView* view = m_window->nodeView();
        const QPoint centre = surface->mapFromScene(
            view->viewport()->mapToScene(view->areaPointAt(QPointF(12 * xScale, 11))));
        QVERIFY(surface->viewport()->rect().contains(centre));
        QTest::mouseMove(surface->viewport(), centre);
        const QString text = m_window->pointerReadout()->text();
        const QRegularExpression pattern(
            QStringLiteral("^x ([-0-9.e]+), y ([-0-9.e]+)  cell \\(12, 11\\)  (\\w+) (.+)$"));
        const QRegularExpressionMatch match = pattern.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        // Chart units: the scale applied.
        QVERIFY2(std::abs(match.captured(1).toDouble() - 12 * xScale) <= 0.5 * xScale, qPrintable(text));
        QVERIFY2(std::abs(match.captured(2).toDouble() - 11) <= 0.5, qPrintable(text));
        QCOMPARE(match.captured(3), colour);
        QCOMPARE(match.captured(4), value);
        // The label is as wide as its text, whatever the status bar's messages.
        m_window->statusBar()->showMessage(QString(300, QLatin1Char('m')));
        QApplication::processEvents();
        QLabel* readout = m_window->pointerReadout();
        QVERIFY(readout->width() >= readout->fontMetrics().horizontalAdvance(text));

        QTest::mouseMove(surface->viewport(), QPoint(2, 2));
        QVERIFY2(!m_window->pointerReadout()->text().contains("cell"), qPrintable(m_window->pointerReadout()->text()));
    }

    void equalScaleByTheMapsColumns()
    {
        // Whole-number X and Y: square cells, 40 x 30 of them.
        QVERIFY(openAndMap(example()));
        QVERIFY(m_window->viewControls()->options()->values().equalScale);
        const QRect square = MapPicture(mapImage()).raster;
        QVERIFY2(std::abs(square.width() / 40.0 - square.height() / 30.0) <= 0.2,
                 qPrintable(QStringLiteral("%1 x %2").arg(square.width()).arg(square.height())));

        // Switched off in the View menu, the map stretches, and stays so for the next dataset.
        QAction* equal = nullptr;
        for (QAction* action : m_window->findChildren<QAction*>())
            if (action->text() == QLatin1String("&Equal scale"))
                equal = action;
        QVERIFY(equal && equal->isChecked());
        equal->trigger();
        QVERIFY(openAndMap(example()));
        QVERIFY(!m_window->viewControls()->options()->values().equalScale);
        const QRect stretched = MapPicture(mapImage()).raster;
        QVERIFY2(std::abs(stretched.width() / 40.0 - stretched.height() / 30.0) > 2,
                 qPrintable(QStringLiteral("%1 x %2").arg(stretched.width()).arg(stretched.height())));
    }

    void shiftDragZoomsAndDoubleClickFits()
    {
        // The band's corner lands on the plotting area's corner when the map may stretch.
        ViewOptions::Values stretched = m_window->viewControls()->options()->values();
        stretched.equalScale = false;
        stretched.equalScaleChosen = true;
        QVERIFY(m_window->viewControls()->options()->setValues(stretched));
        QVERIFY(openAndMap(example()));
        QWidget* target = m_window->nodeView()->surface()->viewport();
        const QRect fitted = MapPicture(mapImage()).raster;
        QVERIFY(fitted.width() > 100);
        // Shift + left drag over the middle half of the map zooms to it: the map grows.
        const QPoint from = fitted.topLeft() + QPoint(fitted.width() / 4, fitted.height() / 4);
        const QPoint to = fitted.bottomRight() - QPoint(fitted.width() / 4, fitted.height() / 4);
        const QPointF corner = valueAt(target, from);
        // Mouse events as a window system delivers them: the move carries the held button.
        const auto send = [target](QEvent::Type type, const QPoint& at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::ShiftModifier);
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        // The map now fills the plotting area, whose top left corner shows the band's.
        const MapPicture zoomed(mapImage());
        QVERIFY(zoomed.found());
        QVERIFY2(zoomed.raster.width() > fitted.width(), qPrintable(QString::number(zoomed.raster.width())));
        const QPointF zoomedCorner = valueAt(target, zoomed.raster.topLeft() + QPoint(1, 1));
        QVERIFY2(std::abs(zoomedCorner.x() - corner.x()) < 0.5 && std::abs(zoomedCorner.y() - corner.y()) < 0.5,
                 qPrintable(QStringLiteral("(%1, %2) instead of (%3, %4)")
                                .arg(zoomedCorner.x())
                                .arg(zoomedCorner.y())
                                .arg(corner.x())
                                .arg(corner.y())));
        // A double click fits the map again.
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        const QRect refitted = MapPicture(mapImage()).raster;
        QVERIFY2(std::abs(refitted.width() - fitted.width()) <= 2 && std::abs(refitted.left() - fitted.left()) <= 2,
                 qPrintable(QStringLiteral("%1 px wide at %2").arg(refitted.width()).arg(refitted.left())));
    }

    void longTitleShowsWholeInATooltip()
    {
        const QString title = QStringLiteral("A title far longer than the chart is wide: ")
                              + QString(200, QLatin1Char('w'));
        m_window->applyValues({{"title", title}});
        QVERIFY(openAndMap(example()));
        QGraphicsView* surface = m_window->nodeView()->surface();
        QGraphicsItem* shown = nullptr;
        for (QGraphicsItem* item : surface->scene()->items()) {
            if (item->toGraphicsObject() && item->toGraphicsObject()->inherits("Charts::GraphicsTextWidget")
                && item->toolTip() == title)
                shown = item;
        }
        QVERIFY2(shown, "no elided title carries the whole title as its tool tip");
        QVERIFY(shown->sceneBoundingRect().width() <= surface->width());
        // Hovering the title shows it whole.
        const QPoint at = surface->mapFromScene(shown->sceneBoundingRect().center());
        QHelpEvent help(QEvent::ToolTip, at, surface->viewport()->mapToGlobal(at));
        QApplication::sendEvent(surface->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), title);
        QToolTip::hideText();
    }

    void dropOnTheChartOpens()
    {
        QVERIFY(openAndMap(example()));
        const QString small = write(QStringLiteral("dropped.csv"), "x,y,v\n0,0,1\n1,0,2\n0,1,3\n1,1,4\n");
        QWidget* target = m_window->nodeView()->surface()->viewport();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(small)});
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QVERIFY(move.isAccepted());
        QSignalSpy loaded(m_window.get(), &HostWindow::datasetLoaded);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.first().first().toString(), small);
    }

    void everyControlHasATooltip()
    {
        QVERIFY(openAndMap(example()));
        // The container is the plug-in's: reached by name, as the host reaches it.
        auto* container = nodeChild<QWidget>("paintingSurfaceContainer");
        QVERIFY(container);
        const QList<QAction*> actions = container->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(actions.size(), 9);
        // The host switches Save's PNG-first dialog on.
        QCOMPARE(container->property("preferredImageSuffix").toString(), QStringLiteral("png"));
        for (QAction* action : actions) {
            // An action without a tool tip of its own shows its text.
            QVERIFY2(action->toolTip() != action->text() && !action->toolTip().isEmpty(), qPrintable(action->text()));
        }
        // The settings panel beside the chart.
        QWidget* panel = nodeChild<QWidget>("widget");
        QVERIFY(panel);
        const QList<QWidget*> controls = panel->findChildren<QWidget*>();
        int checked = 0;
        for (QWidget* control : controls) {
            if (qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control)
                || qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QAbstractButton*>(control)
                || qobject_cast<QProgressBar*>(control)) {
                if (qobject_cast<QLineEdit*>(control) && qobject_cast<QAbstractSpinBox*>(control->parent()))
                    continue; // a spin box's own editor
                ++checked;
                QVERIFY2(!control->toolTip().isEmpty(), qPrintable(control->objectName()));
            }
        }
        QVERIFY(checked >= 9);
    }

    void windowStateKeptBetweenStarts()
    {
        QVERIFY(openAndMap(example()));
        QCOMPARE(m_window->lastFolder(), QFileInfo(example()).absolutePath());
        m_window->resize(1000, 700);
        QSplitter* splitter = m_window->nodeView()->splitter();
        QVERIFY(splitter);
        splitter->setSizes({500, 300});
        const QList<int> sizes = splitter->sizes();
        // As the chart settings dialog leaves them: a larger axis title, the grid layer hidden.
        QVariantMap appearance = m_window->nodeView()->chartAppearance();
        QFont font = appearance.value("xTitleFont").value<QFont>();
        font.setPointSize(17);
        appearance.insert("xTitleFont", font);
        QVariantList layers = appearance.value("layers").toList();
        QCOMPARE(layers.size(), 2);
        QVariantMap grid = layers.at(1).toMap();
        grid.insert("visible", false);
        layers[1] = grid;
        appearance.insert("layers", layers);
        m_window->nodeView()->setChartAppearance(appearance);
        m_window->close();

        makeWindow();
        QCOMPARE(m_window->size(), QSize(1000, 700));
        QCOMPARE(m_window->lastFolder(), QFileInfo(example()).absolutePath());
        QVERIFY(openAndMap(example()));
        QCOMPARE(m_window->nodeView()->splitter()->sizes(), sizes);
        const QVariantMap kept = m_window->nodeView()->chartAppearance();
        QCOMPARE(kept.value("xTitleFont").value<QFont>().pointSize(), 17);
        QCOMPARE(kept.value("layers").toList().at(1).toMap().value("visible").toBool(), false);
        QCOMPARE(kept.value("layers").toList().at(0).toMap().value("visible").toBool(), true);
    }

private:
    // The chart units under a pixel of the chart surface, as the pointer's read-out gives them.
    QPointF valueAt(QWidget* surfaceViewport, const QPoint& pixel) const
    {
        QTest::mouseMove(surfaceViewport, pixel);
        static const QRegularExpression pattern(QStringLiteral("^x ([-0-9.e]+), y ([-0-9.e]+)"));
        const QRegularExpressionMatch match = pattern.match(m_window->pointerReadout()->text());
        return match.hasMatch() ? QPointF(match.captured(1).toDouble(), match.captured(2).toDouble())
                                : QPointF(qQNaN(), qQNaN());
    }

    // The titles of the chart's axes, as the host reaches them.
    QStringList axisTitles() const
    {
        QStringList titles;
        for (QGraphicsItem* item : m_window->nodeView()->surface()->scene()->items()) {
            QGraphicsObject* object = item->toGraphicsObject();
            QString title;
            if (object && object->inherits("Charts::AxisGraphicsWidget")
                && QMetaObject::invokeMethod(object, "title", Q_RETURN_ARG(QString, title)) && !title.isEmpty())
                titles << title;
        }
        titles.sort();
        return titles;
    }
};

QTEST_MAIN(tst_HostWindow)
#include "tst_HostWindow.moc"
