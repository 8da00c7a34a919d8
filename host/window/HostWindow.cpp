/*
 * Runs the application's main window. It loads a dataset in the background, chooses its X, Y and
 * colour columns and hands it to a mapping node made by a loaded plug-in, then follows the node's
 * progress, maps and errors. Around this it coordinates band colouring, grid inference on a thread
 * of its own, selection and map-data export, and settings kept in QSettings. m_dataset, m_session,
 * m_mapRunning, m_mapAfterBand, m_mapIfGridFails and m_autoChosen are shared by these paths, and
 * most handlers end in updateActions so the menus and status widgets follow the state.
 */
#include "host/window/HostWindow.h"

#include "data/CommonException.h"
#include "data/MappingCheck.h"
#include "data/MetadataTable.h"
#include "data/MetadataValues.h"
#include "host/analysis/GridInference.h"
#include "host/icons/IconFontService.h"
#include "host/reading/DatasetLoader.h"
#include "host/session/NodeSession.h"
#include "host/session/SelectionExport.h"
#include "host/session/SettingsFile.h"
#include "host/session/SettingsValidator.h"
#include "host/window/BandColouring.h"
#include "host/window/BandDialog.h"
#include "host/window/MapDataSaver.h"
#include "host/window/MapNotice.h"
#include "host/window/MapPicker.h"
#include "host/window/NodeView.h"
#include "host/window/ProfilePanel.h"
#include "host/window/ViewControls.h"
#include "plugin/Toolkit.h"
#include "plugin/static_string.h"
#include "widgets/DialogSequenceGenerator.h"
#include "widgets/QtAwesome.h"
#include "widgets/TableView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString mappingNodeType = QStringLiteral("MappingNode");
const QString recentFilesKey = QStringLiteral("recentFiles");
const QString lastSettingsKey = QStringLiteral("lastSettings");
const QString lastFolderKey = QStringLiteral("lastFolder");
const QString geometryKey = QStringLiteral("window/geometry");
const QString splitterKey = QStringLiteral("window/splitter");
const QString spectrumSplitterKey = QStringLiteral("window/spectrumSplitter");
const QString appearanceKey = QStringLiteral("window/chart");
const QStringList columnKeys{QStringLiteral("xAxis"), QStringLiteral("yAxis"), QStringLiteral("zAxis")};
const QString openHint = QStringLiteral("Open a dataset (File > Open dataset...) or drop a CSV file here.");
const QString datasetFilter = QStringLiteral("Datasets (*.csv *.tsv *.txt);;All files (*)");
const QString settingsFilter = QStringLiteral("Settings (*.json);;All files (*)");

} // namespace

HostWindow::HostWindow(const QString& pluginPath, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Mapping host"));
    setAcceptDrops(true);
    resize(1200, 800);
    // showError and addSequenceColumn call through these function members instead of opening
    // dialogs themselves; assigning other functions changes how errors are shown and how a
    // sequence is asked for.
    m_presentError = [this](const QString& title, const QString& text) {
        QMessageBox::critical(this, title, text, QMessageBox::Ok);
    };
    m_askSequence = [this](qint64 rows, QString* name, QVector<QVariant>* cells) {
        return askSequence(rows, name, cells);
    };

    m_datasetLoader = new DatasetLoader(this);
    connect(m_datasetLoader, &DatasetLoader::loaded, this, &HostWindow::onLoaded);
    connect(m_datasetLoader, &DatasetLoader::failed, this, &HostWindow::onLoadFailed);
    connect(m_datasetLoader, &DatasetLoader::progressChanged, this, &HostWindow::onLoadProgress);
    connect(m_datasetLoader, &DatasetLoader::cancelled, this, [this](const QString& fileName) {
        statusBar()->showMessage(QStringLiteral("Loading %1 cancelled").arg(fileName), 5000);
        updateActions();
    });

    m_bandColouring = new BandColouring(this);
    connect(m_bandColouring, &BandColouring::progressChanged, this, [this](double progress) {
        // While a dataset loads, the progress bar shows the loader's progress, so band progress is
        // not written to it.
        if (!m_datasetLoader->isLoading()) {
            m_progress->setRange(0, 100);
            m_progress->setValue(int(progress * 100.0));
        }
        updateActions();
    });
    connect(m_bandColouring, &BandColouring::finished, this,
            [this](const Matrix& dataset, const Band& band, const QString& message) {
                m_mapAfterBand = false;
                // A column of a dataset opened before this one is not mapped.
                if (dataset == m_dataset && m_session) {
                    // Setting zAxis through restore and then markChosenByUser makes the band
                    // column a user's choice, so chooseColumns will not replace it.
                    const SettingsFile::Values colour{{QStringLiteral("zAxis"), band.columnName()}};
                    m_session->restore(colour);
                    markChosenByUser(colour);
                    // A grid being inferred maps by the new column once it is ready.
                    if (!m_gridWorker.joinable())
                        startMap();
                    statusBar()->showMessage(message);
                }
                updateActions();
            });
    // Common ending for a band run that produced no column. An alert keeps the message on the
    // status bar with no timeout and opens an error dialog, and a first map that waited for the
    // band is started without it.
    const auto bandEnded = [this](const QString& message, bool alert) {
        statusBar()->showMessage(message, alert ? 0 : 5000);
        if (alert)
            showError(QStringLiteral("Cannot colour by band"), message);
        // std::exchange clears the flag as it reads it, so a map waiting for the band starts at
        // most once.
        if (std::exchange(m_mapAfterBand, false))
            startMap();
        updateActions();
    };
    // A band from the command line is said aloud; one dragged or typed is said on the status line.
    connect(m_bandColouring, &BandColouring::refused, this,
            [this, bandEnded](const QString& message) { bandEnded(message, m_mapAfterBand); });
    connect(m_bandColouring, &BandColouring::failed, this,
            [bandEnded](const QString& message) { bandEnded(message, true); });
    connect(m_bandColouring, &BandColouring::stopped, this,
            [bandEnded] { bandEnded(QStringLiteral("Band column stopped"), false); });

    m_selectionExport = new SelectionExport(this);
    connect(m_selectionExport, &SelectionExport::finished, this, [this](const QString& fileName, qint64 rows) {
        statusBar()->showMessage(QStringLiteral("%1 rows exported to %2").arg(rows).arg(fileName), 10000);
    });
    connect(m_selectionExport, &SelectionExport::failed, this, [this](const QString& message) {
        statusBar()->showMessage(QStringLiteral("Selection not exported"), 10000);
        showError(QStringLiteral("Cannot export the selection"), message);
    });

    // This order is required. buildMenus connects actions to the picker that buildTabs creates,
    // and buildStatusBar connects the cancel button to the band colouring made above. loadPlugin
    // sets the select action's icon and registers the view controls made in buildMenus. Restoring
    // the last settings needs the session that loadPlugin made.
    buildTabs();
    buildMenus();
    buildStatusBar();
    loadPlugin(pluginPath);
    restoreLastSettings();
    rebuildRecentMenu();
    restoreWindowState();
    updateActions();
}

HostWindow::~HostWindow()
{
    // The grid thread writes members of this window, so it is joined before any of them are
    // destroyed.
    if (m_gridWorker.joinable())
        m_gridWorker.join();
    delete m_picker; // waits for its index or mean under way
    m_picker = nullptr;
    // The metadata view is detached from the dataset's table and the view is deleted before the
    // session and the dataset go.
    m_metadataView->setModel(nullptr);
    delete m_view;
    m_view = nullptr;
    // The node goes first: it owns the widget shown in the map tab.
    m_session.reset();
}

void HostWindow::loadPlugin(const QString& pluginPath)
{
    // A null toolkit means loading failed, and m_loader.errorString() gives the reason.
    Toolkit* toolkit = m_loader.load(pluginPath);
    nodeweft::AbstractNodeFactory* factory = nullptr;
    if (toolkit) {
        toolkit->registerNodes();
        // If several factories carry the mapping node type's name, the last one is used; a plug-in
        // without such a factory leaves factory null.
        for (const nodeweft::FactoryInfo& info : toolkit->nodeFactories()) {
            if (info.name == mappingNodeType)
                factory = info.factory;
        }
        if (!factory)
            m_pluginError = QStringLiteral("%1 offers no node type '%2'").arg(m_loader.fileName(), mappingNodeType);
    } else {
        m_pluginError = m_loader.errorString();
    }
    if (!factory) {
        statusBar()->showMessage(QStringLiteral("No mapping node: %1").arg(m_pluginError));
        // After construction, so that whoever made the window sees the message.
        QTimer::singleShot(0, this, [this] { showError(QStringLiteral("Plug-in problem"), m_pluginError); });
        return;
    }

    // The node's chart settings dialog draws its icons with this service; its font comes with
    // the loaded plug-in.
    m_icons = std::make_unique<IconFontService>();
    m_icons->registerIn(m_container);
    m_selectAction->setIcon(m_icons->awesome()->iconNamed(QStringLiteral("crop")));
    m_viewControls->registerIn(m_container);
    if (!m_icons->isLoaded())
        statusBar()->showMessage(QStringLiteral("Icons without glyphs: %1").arg(m_icons->errorString()));
    // Rows without a readable X or Y are left out (and counted), never placed at 0.
    m_mappingOptions.leaveOutUnreadable = true;
    // The node reaches the mapping options and the icon service through m_container by type name.
    // m_mappingOptions is a member, so the pointer stays valid as long as the window does.
    m_container.entry(type_name<MappingOptions>(), true).object = &m_mappingOptions;
    m_session = std::make_unique<NodeSession>(factory, mappingNodeType, &m_container);
    NodeSession* session = m_session.get();
    // The node's own defaults are nobody's choice: the first dataset has its columns chosen.
    for (const QString& key : columnKeys)
        m_autoChosen.insert(key, session->value(key).toString());
    connect(session, &NodeSession::refused, this, [this](const QString& reason) {
        updateActions();
        statusBar()->showMessage(QStringLiteral("The node asks for confirmation before mapping: %1").arg(reason));
    });
    // Every session signal is handled on this window; a missing session (no factory) leaves all of
    // them unconnected and the map actions disabled.
    connect(session, &NodeSession::widgetShown, this, &HostWindow::onNodeWidget);
    connect(session, &NodeSession::progressChanged, this, &HostWindow::onMapProgress);
    connect(session, &NodeSession::mapReady, this, &HostWindow::onMapReady);
    connect(session, &NodeSession::failed, this, &HostWindow::onNodeError);
    connect(session, &NodeSession::warning, this, [this](const QString& text) { statusBar()->showMessage(text); });
    connect(session, &NodeSession::info, this, [this](const QString& text) { statusBar()->showMessage(text, 10000); });
}

void HostWindow::buildTabs()
{
    m_tabs = new QTabWidget(this);
    // The map stack starts with the notice page only; onNodeWidget adds the node's own widget to
    // it.
    m_mapStack = new QStackedWidget(m_tabs);
    m_mapNotice = new MapNotice(m_mapStack);
    m_mapNotice->setText(openHint);
    m_noticeSequenceButton = m_mapNotice->addButton(
        QStringLiteral("Add column from sequence..."),
        QStringLiteral("Give rows stored in raster order an X or Y column of generated numbers"));
    connect(m_noticeSequenceButton, &QPushButton::clicked, this, &HostWindow::addSequenceColumn);
    m_noticeGridButton = m_mapNotice->addButton(
        QStringLiteral("Infer grid"),
        QStringLiteral("Turn two columns of stage positions into whole-number X and Y indices"));
    connect(m_noticeGridButton, &QPushButton::clicked, this, &HostWindow::inferGrid);
    // Both notice buttons stay hidden until showNoPair shows them.
    m_noticeSequenceButton->hide();
    m_noticeGridButton->hide();
    m_mapStack->addWidget(m_mapNotice);
    // The map above, the spectra of its cells below.
    m_mapSplitter = new QSplitter(Qt::Vertical, m_tabs);
    m_mapSplitter->setObjectName(QStringLiteral("mapSplitter"));
    m_mapSplitter->addWidget(m_mapStack);
    m_profilePanel = new ProfilePanel(m_mapSplitter);
    m_mapSplitter->addWidget(m_profilePanel);
    m_mapSplitter->setStretchFactor(0, 3);
    m_mapSplitter->setStretchFactor(1, 1);
    m_mapSplitter->setSizes({520, 260}); // the map keeps most of the room until the user says
    m_tabs->addTab(m_mapSplitter, QStringLiteral("Map"));
    m_picker = new MapPicker(m_profilePanel, this);
    connect(m_picker, &MapPicker::message, this,
            [this](const QString& text) { statusBar()->showMessage(text, 10000); });
    connect(m_picker, &MapPicker::spectrumShown, this, &HostWindow::spectrumShown);
    connect(m_picker, &MapPicker::selectedRowsChanged, this, &HostWindow::setSelectedRows);
    // The read-out finds a cell's row through the picker's index once it serves the map shown.
    m_pointer.setRowLookup([this](qint64 x, qint64 y) -> std::optional<qint64> {
        // Until the picker's index is ready, the lookup answers with no row.
        if (!m_picker || !m_picker->isIndexReady())
            return std::nullopt;
        return m_picker->index().rowAt(x, y);
    });
    // A band dragged on the profile panel goes through the overload that keeps the method of the
    // last band.
    connect(m_profilePanel, &ProfilePanel::bandDragged, this, qOverload<double, double>(&HostWindow::colourByBand));

    auto* metadata = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(metadata);
    auto* buttons = new QHBoxLayout;
    m_addSequenceButton = new QPushButton(QStringLiteral("Add column from sequence..."), metadata);
    m_addSequenceButton->setToolTip(QStringLiteral("Add a metadata column of generated numbers, one per row"));
    connect(m_addSequenceButton, &QPushButton::clicked, this, &HostWindow::addSequenceColumn);
    buttons->addWidget(m_addSequenceButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_metadataView = new TableView(metadata);
    layout->addWidget(m_metadataView);
    m_tabs->addTab(metadata, QStringLiteral("Metadata"));
    setCentralWidget(m_tabs);
}

void HostWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open dataset..."), this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Open dataset"), lastFolder(),
                                                          datasetFilter);
        if (!name.isEmpty())
            openDataset(name);
    });
    open->setShortcut(QKeySequence::Open);
    m_recentMenu = file->addMenu(QStringLiteral("&Recent files"));
    file->addSeparator();
    m_saveSettingsAction = file->addAction(QStringLiteral("&Save settings..."), this, [this] {
        QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Save settings"), QString(), settingsFilter);
        if (name.isEmpty())
            return;
        // A name without a suffix gets .json, while a name with any other suffix is kept as it is.
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".json");
        saveSettings(name);
    });
    m_loadSettingsAction = file->addAction(QStringLiteral("&Load settings..."), this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Load settings"), QString(),
                                                          settingsFilter);
        if (!name.isEmpty())
            loadSettings(name);
    });
    file->addSeparator();
    m_exportMapDataAction = file->addAction(QStringLiteral("Export &map data..."), this, [this] {
        QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Export map data"), lastFolder(),
                                                    QStringLiteral("Comma-separated values (*.csv)"));
        if (name.isEmpty())
            return;
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".csv");
        exportMapData(name);
    });
    m_exportMapDataAction->setToolTip(
        QStringLiteral("The map's cells as CSV: x and y as the axes show them, and the colour column's value"));
    m_transparentAction = file->addAction(QStringLiteral("&Transparent background in saved pictures"));
    m_transparentAction->setObjectName(QStringLiteral("transparentPicturesAction"));
    m_transparentAction->setCheckable(true);
    m_transparentAction->setToolTip(QStringLiteral(
        "The chart's Save leaves the white background out of PNG and SVG files: transparent where nothing is drawn"));
    // applyPictureOptions writes each toggle into the current chart's widget, and onNodeWidget
    // repeats this for every new chart.
    connect(m_transparentAction, &QAction::toggled, this, &HostWindow::applyPictureOptions);
    m_mapDataSaver = new MapDataSaver(this);
    connect(m_mapDataSaver, &MapDataSaver::finished, this, [this](const QString& fileName, const QString& error) {
        updateActions();
        if (error.isEmpty()) {
            statusBar()->showMessage(QStringLiteral("Map data written to %1").arg(fileName), 5000);
        } else {
            statusBar()->showMessage(QStringLiteral("Map data not written: %1").arg(error));
            showError(QStringLiteral("Cannot export map data"), error);
        }
        // Emitted for both outcomes; error is empty on success.
        emit mapDataExported(fileName, error);
    });
    m_exportSelectionAction = file->addAction(QStringLiteral("&Export selection..."), this, [this] {
        QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Export selection"), lastFolder(),
                                                    datasetFilter);
        if (name.isEmpty())
            return;
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".csv");
        exportSelection(name);
    });
    m_exportSelectionAction->setStatusTip(
        QStringLiteral("Write the selected rows to a CSV file with the columns of the dataset's file"));
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    m_viewControls = new ViewControls(this);
    m_viewControls->fillMenu(menuBar()->addMenu(QStringLiteral("&View")), this);
    // Gives the view controls the colour column's values, read as reals for every row. The result
    // is empty when there is no dataset, no session, no such column, or even one cell that is not
    // numeric. For example, three rows of which one holds text yield nothing for the whole column.
    m_viewControls->setValueSource([this] {
        std::vector<double> values;
        if (m_dataset.isNull() || !m_session)
            return values;
        const MetadataTable& table = m_dataset.metadata();
        const int column = MetadataValues::existingColumn(table, m_session->value(QStringLiteral("zAxis")).toString());
        if (column < 0)
            return values;
        values.resize(static_cast<std::size_t>(m_dataset.rows()));
        // readReals sets one flag per row, telling whether that cell converted to a number.
        std::unique_ptr<bool[]> converted(new bool[values.size()]);
        table.readReals(column, 0, static_cast<qint64>(values.size()), values.data(), converted.get());
        // Only a numeric column has a colour range: text cells leave it out.
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!converted[i])
                return std::vector<double>();
        return values;
    });
    // Each map's columns decide its equal scale, unless the user chose it: a shared unit or
    // whole-number positions make square cells.
    connect(m_viewControls->options(), &ViewOptions::axesReported, this, [this](const QString& x, const QString& y) {
        if (m_session && !m_session->dataset().isNull())
            m_viewControls->decideEqualScale(ColumnChoice::sameScale(m_session->dataset().metadata(), x, y));
    });

    QMenu* map = menuBar()->addMenu(QStringLiteral("&Map"));
    m_inferGridAction = map->addAction(QStringLiteral("&Infer grid from X and Y positions"), this,
                                       &HostWindow::inferGrid);
    m_inferGridAction->setStatusTip(
        QStringLiteral("Turn the X and Y stage positions into whole-number indices and map them"));
    m_bandAction = map->addAction(QStringLiteral("Colour by &band..."), this, [this] {
        // The dialog opens on the last band computed when there is one, and otherwise on its own
        // default.
        BandDialog dialog(m_dataset, this);
        if (const Band* last = m_bandColouring->lastBand())
            dialog.setBand(*last);
        if (dialog.exec() == QDialog::Accepted)
            colourByBand(dialog.band());
    });
    m_bandAction->setStatusTip(
        QStringLiteral("Colour the map by the integral, peak height or peak position of a band of the spectra"));
    m_stopAction = map->addAction(QStringLiteral("S&top"), this, &HostWindow::stopMapping);
    m_stopAction->setStatusTip(QStringLiteral("Stop the map's computation"));
    map->addSeparator();
    // The action's checked state is passed straight to the picker's select mode.
    m_selectAction = map->addAction(QStringLiteral("&Select cells"), m_picker, &MapPicker::setSelectMode);
    m_selectAction->setObjectName(QStringLiteral("selectCellsAction"));
    m_selectAction->setCheckable(true);
    m_selectAction->setToolTip(QStringLiteral("Select mode: drag a rectangle of cells to see their mean spectrum "
                                              "(Ctrl + drag adds one, a click outside clears)"));
    m_selectAction->setStatusTip(m_selectAction->toolTip());
    QAction* clearPins = map->addAction(QStringLiteral("&Clear pinned spectra"), m_picker, &MapPicker::clearPins);
    clearPins->setShortcut(Qt::Key_Escape);
    clearPins->setStatusTip(QStringLiteral("Remove the spectra pinned with Ctrl + click"));
    QToolBar* tools = addToolBar(QStringLiteral("Map tools"));
    tools->setObjectName(QStringLiteral("mapTools"));
    tools->addAction(m_selectAction);
}

void HostWindow::buildStatusBar()
{
    // The pointer's read-out, kept wide enough for its text: temporary messages give way to it.
    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("pointerReadout"));
    m_readout->setToolTip(QStringLiteral("The pointer over the map: x and y in chart units, the cell and its value"));
    statusBar()->addPermanentWidget(m_readout);
    m_progress = new QProgressBar(this);
    m_progress->setToolTip(QStringLiteral("Loading or mapping progress"));
    m_progress->setRange(0, 100);
    m_progress->setMaximumWidth(200);
    // Hidden until updateActions finds loading, mapping, grid inference or band colouring under
    // way.
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);
    m_cancelButton = new QToolButton(this);
    m_cancelButton->setText(QStringLiteral("Cancel"));
    m_cancelButton->setToolTip(QStringLiteral("Cancel loading the dataset or computing a band column"));
    m_cancelButton->hide();
    connect(m_cancelButton, &QToolButton::clicked, this, &HostWindow::cancelLoading);
    // The one Cancel button stops both the loader and the band colouring.
    connect(m_cancelButton, &QToolButton::clicked, m_bandColouring, &BandColouring::stop);
    statusBar()->addPermanentWidget(m_cancelButton);
}

void HostWindow::updateActions()
{
    // Each action is set from the current state alone, so this can run after any change. Settings
    // need a session. Grid inference, band colouring and map export also need a dataset; grid
    // inference needs no running grid thread, and band colouring needs spectral columns. Stop
    // serves a map or a band run.
    const bool loading = m_datasetLoader->isLoading();
    const bool mapping = isMapping();
    m_saveSettingsAction->setEnabled(m_session != nullptr);
    m_loadSettingsAction->setEnabled(m_session != nullptr);
    m_inferGridAction->setEnabled(m_session && !m_dataset.isNull() && !m_gridWorker.joinable());
    const bool banding = m_bandColouring->isRunning();
    m_stopAction->setEnabled(mapping || banding);
    m_bandAction->setEnabled(m_session && !m_dataset.isNull() && m_dataset.columns() > 0);
    m_exportMapDataAction->setEnabled(m_session && !m_dataset.isNull() && !m_mapDataSaver->isRunning());
    m_addSequenceButton->setEnabled(!m_dataset.isNull());
    m_exportSelectionAction->setEnabled(!m_dataset.isNull() && !m_selectedRows.empty());
    m_cancelButton->setVisible(loading || banding);
    m_progress->setVisible(loading || mapping || m_gridWorker.joinable() || banding);
}

void HostWindow::openDataset(const QString& fileName)
{
    // An empty name starts nothing.
    if (fileName.isEmpty())
        return;
    // Kept while the loader runs; onLoaded receives the name again from the loader.
    m_loadingFile = fileName;
    statusBar()->showMessage(QStringLiteral("Loading %1...").arg(fileName));
    m_datasetLoader->load(fileName);
    updateActions();
}

void HostWindow::cancelLoading()
{
    m_datasetLoader->cancel();
}

void HostWindow::onLoadProgress(double progress)
{
    // A negative progress means the loader cannot tell how far it has come, so a 0..0 range turns
    // the bar into a busy indicator.
    if (progress < 0.0) {
        m_progress->setRange(0, 0); // busy
    } else {
        m_progress->setRange(0, 100);
        m_progress->setValue(int(progress * 100.0));
    }
}

void HostWindow::onLoaded(const QString& fileName, Matrix dataset)
{
    // A band column of the previous dataset is of no use now.
    m_mapAfterBand = false;
    m_bandColouring->stop();
    // The metadata view and the picker are given the new dataset along with the member.
    m_metadataView->setModel(&dataset.metadata());
    m_dataset = dataset;
    m_selectedRows.clear();
    m_picker->setDataset(dataset);
    m_datasetFile = fileName;
    // Grid results belong to the previous dataset, and its report or retitled axes would be wrong
    // for this one.
    m_gridReport.clear();
    m_gridTitles.clear();
    setWindowTitle(QStringLiteral("%1 - Mapping host").arg(QFileInfo(fileName).fileName()));
    rememberRecentFile(fileName);
    // The folder of the last opened file becomes the starting folder of later file dialogs.
    QSettings().setValue(lastFolderKey, QFileInfo(fileName).absolutePath());
    statusBar()->showMessage(QStringLiteral("%1: %2 rows, %3 metadata columns")
                                 .arg(fileName)
                                 .arg(dataset.rows())
                                 .arg(dataset.metadata().columnNames().size()),
                             10000);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    if (m_session) {
        // chooseColumns sets the node's X, Y and colour columns from this dataset; false means no
        // X and Y pair was found.
        const bool mappable = chooseColumns(dataset);
        // The node's columns now hold what this dataset is mapped by.
        const QString nothing = mappable
                                    ? MappingCheck::nothingToMap(dataset,
                                                                 m_session->value(QStringLiteral("xAxis")).toString(),
                                                                 m_session->value(QStringLiteral("yAxis")).toString(),
                                                                 m_session->value(QStringLiteral("zAxis")).toString(),
                                                                 m_mappingOptions.leaveOutUnreadable)
                                    : QString();
        // A band requested for loading is taken once, so the next dataset opens without it.
        const std::optional<Band> band = std::exchange(m_bandOnLoad, std::nullopt);
        // The first case that holds decides: nothing to map, a grid to infer first, a band whose
        // column the first map waits for, a plain map, or the notice that there is no X and Y
        // pair.
        if (!nothing.isEmpty()) {
            showNothingToMap(nothing);
        } else if (m_inferGridOnLoad && inferGrid()) {
            // A grid that cannot be inferred was reported; the node then maps the columns as
            // they are, or the Map tab says why it cannot.
            m_mapIfGridFails = true;
            if (band)
                colourByBand(*band);
        } else if (mappable && band) {
            // The first map is coloured by the band: it is made once the column is there.
            const QString computing =
                QStringLiteral("Computing the band column '%1' of %2...").arg(band->columnName(), datasetName());
            m_mapNotice->setText(computing);
            coverOtherFilesMap(computing);
            // Every band outcome clears this flag. finished maps by the new column (unless a grid
            // is being inferred), while refused, failed and stopped map without it.
            m_mapAfterBand = true;
            colourByBand(*band);
        } else if (mappable) {
            startMap();
        } else {
            showNoPair();
        }
    }
    updateActions();
    emit datasetLoaded(fileName);
}

void HostWindow::onLoadFailed(const QString& fileName, const QString& message)
{
    statusBar()->showMessage(QStringLiteral("Cannot open %1").arg(fileName), 10000);
    // A recent file that is gone leaves the list; one that failed to parse stays to be retried.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (!QFileInfo::exists(path) && recentFiles().contains(path)) {
        QStringList files = recentFiles();
        files.removeAll(path);
        QSettings().setValue(recentFilesKey, files);
        rebuildRecentMenu();
    }
    updateActions();
    showError(QStringLiteral("Cannot open dataset"), message);
    emit loadFailed(message);
}

void HostWindow::showNothingToMap(const QString& reason)
{
    const QString text = QStringLiteral("Nothing to map: %1").arg(reason);
    statusBar()->showMessage(text);
    // Said in the chart's place; the node's window comes back with the next map it shows.
    m_mapNotice->setText(text);
    // These buttons belong only to the case with no X and Y pair.
    m_noticeSequenceButton->hide();
    m_noticeGridButton->hide();
    m_mapStack->setCurrentWidget(m_mapNotice);
}

void HostWindow::onNodeWidget(QWidget* widget)
{
    // A widget already in the stack is the node's current one, so nothing is rebuilt.
    if (m_mapStack->indexOf(widget) >= 0)
        return;
    m_mapStack->addWidget(widget);
    m_mapStack->setCurrentWidget(widget);
    // The old NodeView is deleted and a new one wraps the node's widget; the picker, the scale
    // source and the pointer signals move to the new view.
    delete m_view;
    m_view = new NodeView(widget, this);
    connect(m_view, &NodeView::fileDropped, this, &HostWindow::openDataset);
    connect(m_view, &NodeView::confirmationChanged, this, &HostWindow::onConfirmationChanged);
    connect(m_view, &NodeView::pointerMoved, this, &HostWindow::onPointerMoved);
    m_picker->setView(m_view);
    m_picker->setScaleSource([this] {
        const QSizeF cell = m_view ? m_view->cellSize() : QSizeF();
        return QPointF(cell.width(), cell.height());
    });
    connect(m_view, &NodeView::pointerLeft, this, [this] {
        m_readout->clear();
        emit pointerReadoutChanged(QString());
    });
    // The splitter state saved by storeWindowState is put back into each new view.
    if (QSplitter* splitter = m_view->splitter())
        splitter->restoreState(QSettings().value(splitterKey).toByteArray());
    applyPictureOptions();
    // The node shows its window once it has started (or refused) the first map.
    if (m_mapRunning)
        m_view->showNotice(QStringLiteral("Computing the map of %1...").arg(datasetName()));
}

void HostWindow::onMapProgress(double progress)
{
    // The node's form starts computations of its own (a new column): each starts by reporting
    // 0, unless the node then only asks for confirmation, which it decides right after. Later
    // reports of a computation that was stopped meanwhile start nothing.
    if (progress == 0.0)
        m_mapRunning = true;
    // Deferred one turn of the event loop so the actions also follow the confirmation decision the
    // node makes right after this report; the call below updates them at once as well.
    QTimer::singleShot(0, this, &HostWindow::updateActions);
    // While a dataset loads, the bar shows the loader's progress instead.
    if (m_datasetLoader->isLoading())
        return;
    m_progress->setRange(0, 100);
    m_progress->setValue(int(progress * 100.0));
    updateActions();
}

void HostWindow::onMapReady()
{
    m_mapRunning = false;
    if (m_view) {
        m_view->hideNotice();
        // The kept chart appearance is applied once per window, to the first chart that shows a
        // map; storeWindowState saves it only after that.
        if (!m_appearanceRestored) {
            m_appearanceRestored = true;
            const QVariant kept = QSettings().value(appearanceKey);
            // Anything but a map, a missing key included, is ignored.
            if (kept.userType() == QMetaType::QVariantMap)
                m_view->setChartAppearance(kept.toMap());
        }
        // The node titles its axes after the index columns; the grid's come from positions.
        for (auto it = m_gridTitles.cbegin(); it != m_gridTitles.cend(); ++it)
            m_view->retitleAxis(it.key(), it.value());
    }
    if (m_session) {
        // The pointer read-out and the picker learn the node's current columns only when a map is
        // ready, so they describe the map shown.
        m_pointer.setMap(m_dataset, m_session->value(QStringLiteral("xAxis")).toString(),
                         m_session->value(QStringLiteral("yAxis")).toString(),
                         m_session->value(QStringLiteral("zAxis")).toString());
        m_picker->setMap(m_session->value(QStringLiteral("xAxis")).toString(),
                         m_session->value(QStringLiteral("yAxis")).toString(),
                         m_session->value(QStringLiteral("zAxis")).toString(), m_mappingOptions.leaveOutUnreadable);
    }
    updateActions();
    // Every finished map stores the node's settings as the last settings for the next start.
    storeLastSettings();
    // Only one note reaches the status bar, in this order of precedence: the band note, then the
    // grid report, then rows without a finite value.
    const qint64 withoutValue = m_viewControls->options()->rowsWithoutFiniteValue();
    const QString bandNote = m_bandColouring->takeNote();
    // What the band column left out stays in view: it says what the colours leave out.
    if (!bandNote.isEmpty())
        statusBar()->showMessage(QStringLiteral("Map ready. %1").arg(bandNote));
    // The grid's report stays readable: it says how the map's cells were made.
    else if (!m_gridReport.isEmpty())
        statusBar()->showMessage(QStringLiteral("Map ready. Grid %1").arg(m_gridReport));
    // Rows that the map cannot show by value stay in view until the next message.
    else if (withoutValue > 0)
        statusBar()->showMessage(QStringLiteral("Map ready; %1").arg(ViewOptions::noFiniteValueText(withoutValue)));
    else
        statusBar()->showMessage(QStringLiteral("Map ready"), 5000);
    emit mapReady();
}

void HostWindow::onNodeError(const QString& message)
{
    m_mapRunning = false;
    updateActions();
    // The notice is reworded only where it covers the chart; a chart showing a map keeps its map.
    if (m_view && m_view->isNoticeShown())
        m_view->showNotice(QStringLiteral("No map of %1: %2").arg(datasetName(), message));
    statusBar()->showMessage(message);
    showError(QStringLiteral("Mapping failed"), message);
}

void HostWindow::stopMapping()
{
    // Stopping the map also stops a band run and drops a map that was waiting for it.
    m_mapAfterBand = false;
    m_bandColouring->stop();
    if (m_session)
        m_session->stop();
    m_mapRunning = false;
    if (m_view && m_view->isNoticeShown())
        m_view->showNotice(QStringLiteral("Mapping of %1 stopped.").arg(datasetName()));
    statusBar()->showMessage(QStringLiteral("Mapping stopped"), 5000);
    updateActions();
}

bool HostWindow::saveSettings(const QString& fileName)
{
    if (!m_session)
        return false;
    try {
        // SettingsFile::write reports failure by throwing CommonException.
        SettingsFile::write(fileName, m_session->nodeType(), m_session->properties());
    } catch (const CommonException& e) {
        showError(QStringLiteral("Cannot save settings"), e.message());
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Settings saved to %1").arg(fileName), 5000);
    return true;
}

bool HostWindow::loadSettings(const QString& fileName)
{
    if (!m_session)
        return false;
    const SettingsValidator::Outcome checked = SettingsValidator::checkFile(fileName);
    // A document error means nothing was read, and the node keeps all its values.
    if (!checked.documentError.isEmpty()) {
        showError(QStringLiteral("Cannot load settings"), checked.documentError);
        return false;
    }
    // The values that passed apply; a refused one never reaches the node, which keeps its
    // previous value, so only sound values are ever kept for the next start.
    m_session->restore(checked.accepted);
    // Loaded values count as the user's, so choosing columns for a dataset keeps them.
    markChosenByUser(checked.accepted);
    if (!m_dataset.isNull()) {
        if (chooseColumns(m_dataset))
            startMap();
        else
            showNoPair();
    }
    updateActions();
    // When partly refused, the accepted values stay applied, but false is returned and they are
    // not stored as the last settings.
    if (!checked.ok()) {
        statusBar()->showMessage(QStringLiteral("Settings from %1 partly refused").arg(fileName), 5000);
        showError(QStringLiteral("Settings refused"), checked.refusals.join(QLatin1Char('\n')));
        return false;
    }
    storeLastSettings();
    statusBar()->showMessage(QStringLiteral("Settings loaded from %1").arg(fileName), 5000);
    return true;
}

void HostWindow::applyValues(const SettingsFile::Values& values)
{
    // Without a session the values are dropped.
    if (m_session) {
        m_session->restore(values);
        markChosenByUser(values);
    }
}

bool HostWindow::inferGrid()
{
    // Returns false when there is no session or dataset, or while a fit is still running. true
    // means a worker thread started and onGridFitted will report its result.
    if (!m_session || m_dataset.isNull() || m_gridWorker.joinable())
        return false;
    // The node's columns when they are two different columns of numbers, else the first two
    // numeric columns: never one column for both axes.
    const ColumnChoice::Columns positions = ColumnChoice::positions(
        m_dataset.metadata(), {m_session->value(QStringLiteral("xAxis")).toString(),
                               m_session->value(QStringLiteral("yAxis")).toString(), QString()});
    if (!positions.hasPair()) {
        const QString message =
            QStringLiteral("%1 has no two columns of positions to infer a grid from (its columns: %2)")
                .arg(datasetName(),
                     QStringList(m_dataset.metadata().columnNames().toList()).join(QStringLiteral(", ")));
        statusBar()->showMessage(message);
        showError(QStringLiteral("Cannot infer the grid"), message);
        emit gridInferred(false, message);
        return false;
    }
    const QString x = positions.x;
    const QString y = positions.y;
    // Remembers which dataset is being fitted; onGridFitted drops the result if another dataset
    // was opened meanwhile.
    m_gridDataset = m_dataset;
    // onLoaded sets the flag back to true after this returns, so only a grid asked for on load
    // still maps the columns as they are when the fit fails.
    m_mapIfGridFails = false;
    coverOtherFilesMap(QStringLiteral("Inferring the grid of %1...").arg(datasetName()));
    statusBar()->showMessage(QStringLiteral("Inferring the grid of '%1' and '%2'...").arg(x, y));
    // A 0..0 range shows a busy indicator, because the fit reports no progress.
    m_progress->setRange(0, 0);
    m_progress->show();
    m_inferGridAction->setEnabled(false);
    const Matrix dataset = m_dataset;
    // The thread works on its own copies of the dataset and the column names. Only the result
    // members are shared, under m_gridMutex, and onGridFitted is queued to run on this object's
    // thread.
    m_gridWorker = std::thread([this, dataset, x, y] {
        QVector<GridInference::Axis> axes;
        QString error;
        try {
            axes = GridInference::fitColumns(dataset, x, y);
        } catch (const CommonException& e) {
            error = e.message();
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("not enough memory to infer the grid");
        }
        {
            std::lock_guard<std::mutex> lock(m_gridMutex);
            m_gridAxes = std::move(axes);
            m_gridError = error;
        }
        QMetaObject::invokeMethod(this, "onGridFitted", Qt::QueuedConnection);
    });
    return true;
}

void HostWindow::applyPictureOptions()
{
    // The chart's own export reads it when Save writes a file.
    QWidget* widget = m_session ? m_session->widget() : nullptr;
    // The property goes to a child found by its object name; a chart without that child gets
    // nothing.
    if (QWidget* container = widget ? widget->findChild<QWidget*>(QStringLiteral("paintingSurfaceContainer")) : nullptr)
        container->setProperty("exportTransparent", m_transparentAction->isChecked());
}

bool HostWindow::exportMapData(const QString& fileName)
{
    if (!m_session || m_dataset.isNull() || m_mapDataSaver->isRunning())
        return false;
    // The export takes the node's columns and scales as they are now.
    MapDataExport::Columns columns;
    columns.x = m_session->value(QStringLiteral("xAxis")).toString();
    columns.y = m_session->value(QStringLiteral("yAxis")).toString();
    columns.color = m_session->value(QStringLiteral("zAxis")).toString();
    columns.xScale = m_session->value(QStringLiteral("xScale")).toDouble();
    columns.yScale = m_session->value(QStringLiteral("yScale")).toDouble();
    // false when the saver does not start; otherwise its finished signal reports the outcome.
    if (!m_mapDataSaver->start(m_dataset, columns, fileName))
        return false;
    statusBar()->showMessage(QStringLiteral("Writing the map data to %1...").arg(fileName));
    updateActions();
    return true;
}

void HostWindow::onGridFitted()
{
    // The worker has stored its result before queuing this call, so join only waits for the thread
    // to end.
    if (m_gridWorker.joinable())
        m_gridWorker.join();
    QVector<GridInference::Axis> axes;
    QString error;
    {
        std::lock_guard<std::mutex> lock(m_gridMutex);
        // Swapped out under the lock, which leaves the member empty for the next fit.
        axes.swap(m_gridAxes);
        error = m_gridError;
    }
    const Matrix dataset = m_gridDataset;
    m_gridDataset = Matrix();
    // Returns the bar to a determinate range after the busy indicator.
    m_progress->setRange(0, 100);
    updateActions();
    // A dataset opened meanwhile is not the one that was fitted: the result is dropped.
    if (dataset != m_dataset || !m_session)
        return;
    if (!error.isEmpty()) {
        statusBar()->showMessage(QStringLiteral("No grid: %1").arg(error));
        // Only a grid asked for on load maps anyway; one asked for from the menu just reports the
        // error.
        if (m_mapIfGridFails) {
            if (chooseColumns(m_dataset))
                startMap(); // the node maps the columns as they are, or asks
            else
                showNoPair();
        }
        showError(QStringLiteral("Cannot infer the grid"), error);
        emit gridInferred(false, error);
        return;
    }
    // The index columns are added to m_dataset itself before the node is pointed at them.
    GridInference::addIndexColumns(m_dataset, axes);
    const QString summary = GridInference::summary(axes[0]) + QStringLiteral("; ") + GridInference::summary(axes[1]);
    // The cells keep the positions' unit: one index is one step, and the axes are titled after
    // the position columns.
    SettingsFile::Values values{{QStringLiteral("xAxis"), axes[0].indexColumn},
                                {QStringLiteral("yAxis"), axes[1].indexColumn}};
    const char* scaleKeys[] = {"xScale", "yScale"};
    for (int i = 0; i < 2; ++i) {
        // Example: a step of 0.5 gives the scale 0.5, so one index is half a position unit. A step
        // of 2500 or 0.00005 falls outside 0.0001..1000, and the scale becomes 1.
        if (axes[i].step >= 0.0001 && axes[i].step <= 1000.0)
            values.append({QLatin1String(scaleKeys[i]), QString::number(axes[i].step, 'g', 6)});
        else
            values.append({QLatin1String(scaleKeys[i]), QStringLiteral("1")});
        // Remembered so that onMapReady titles each index axis after its position column.
        m_gridTitles.insert(axes[i].indexColumn, axes[i].column);
    }
    m_session->restore(values);
    // The index columns and scales count as chosen, so chooseColumns keeps them.
    markChosenByUser(values);
    m_gridReport = summary;
    statusBar()->showMessage(summary);
    startMap();
    updateActions();
    emit gridInferred(true, summary);
}

void HostWindow::setSelectedRows(std::vector<qint64> rows)
{
    m_selectedRows = std::move(rows);
    updateActions();
}

void HostWindow::exportSelection(const QString& fileName)
{
    // Nothing is written without a dataset or selected rows; the export's signals report the
    // outcome.
    if (m_dataset.isNull() || m_selectedRows.empty())
        return;
    statusBar()->showMessage(QStringLiteral("Exporting %1 rows to %2...").arg(m_selectedRows.size()).arg(fileName));
    m_selectionExport->start(m_dataset, m_selectedRows, fileName);
}

void HostWindow::colourByBand(const Band& band)
{
    if (!m_session || m_dataset.isNull())
        return;
    // The status line announces the column only when the run has started.
    if (m_bandColouring->start(m_dataset, band))
        statusBar()->showMessage(QStringLiteral("Computing the band column '%1'...").arg(band.columnName()));
    updateActions();
}

void HostWindow::colourByBand(double from, double to)
{
    const Band* last = m_bandColouring->lastBand();
    // A dragged band uses the method of the last band, or the integral when there has been none.
    colourByBand(Band(from, to, last ? last->method() : Band::Integral));
}

bool HostWindow::addSequenceColumn()
{
    if (m_dataset.isNull() || !m_askSequence)
        return false;
    const qint64 rows = qint64(m_dataset.rows());
    QString name;
    QVector<QVariant> cells;
    if (!m_askSequence(rows, &name, &cells))
        return false;
    name = name.trimmed();
    // The name is checked again after trimming, and the number of cells must equal the number of
    // rows exactly.
    if (name.isEmpty() || cells.size() != rows) {
        showError(QStringLiteral("Cannot add the column"),
                  QStringLiteral("A column needs a name and %1 values, one per row.").arg(rows));
        return false;
    }
    // The column goes into the dataset's own metadata, so the metadata tab and later maps see it.
    m_dataset.metadata().setColumn(name, std::vector<QVariant>(cells.begin(), cells.end()));
    statusBar()->showMessage(QStringLiteral("Column '%1' added").arg(name), 5000);
    // The node offers the new column among its choices the next time it reads the dataset; it
    // may be the X or Y that the dataset lacked.
    if (m_session) {
        if (chooseColumns(m_dataset))
            startMap();
        else
            showNoPair();
    }
    updateActions();
    return true;
}

bool HostWindow::askSequence(qint64 rows, QString* name, QVector<QVariant>* cells)
{
    // The first of the node's usual coordinate names that the dataset lacks.
    QString suggestion = QStringLiteral("x");
    const MetadataTable& table = m_dataset.metadata();
    // Example: a dataset with x but no y suggests y. With both, i reaches 2 and suggests sequence
    // 1, then sequence 2, and so on.
    for (int i = 1; table.hasColumn(suggestion); ++i)
        suggestion = i == 1 ? QStringLiteral("y") : QStringLiteral("sequence %1").arg(i - 1);
    bool ok = false;
    *name = QInputDialog::getText(this, QStringLiteral("Add column from sequence"), QStringLiteral("Column name:"),
                                  QLineEdit::Normal, suggestion, &ok);
    if (!ok || name->trimmed().isEmpty())
        return false;
    DialogSequenceGenerator dialog(this);
    dialog.setWindowTitle(QStringLiteral("Values of '%1' (%2 rows)").arg(name->trimmed()).arg(rows));
    // The generator must give exactly one value per row.
    dialog.setRequiredCount(rows);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *cells = dialog.cells();
    return true;
}

QStringList HostWindow::recentFiles() const
{
    return QSettings().value(recentFilesKey).toStringList();
}

void HostWindow::rememberRecentFile(const QString& fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    QStringList files = recentFiles();
    // Removing the path first moves a reopened file to the front instead of listing it twice; the
    // list then keeps at most maxRecentFiles entries.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > maxRecentFiles)
        files.removeLast();
    QSettings().setValue(recentFilesKey, files);
    rebuildRecentMenu();
}

void HostWindow::rebuildRecentMenu()
{
    m_recentMenu->clear();
    const QStringList files = recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files.at(i);
        // The & before the number makes that digit the entry's keyboard accelerator.
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()),
                                                  this, [this, path] { openDataset(path); });
        action->setToolTip(path);
        action->setStatusTip(path);
    }
    if (!files.isEmpty()) {
        m_recentMenu->addSeparator();
        m_recentMenu->addAction(QStringLiteral("Clear list"), this, [this] {
            QSettings().remove(recentFilesKey);
            rebuildRecentMenu();
        });
    }
    m_recentMenu->setEnabled(!files.isEmpty());
}

void HostWindow::storeLastSettings()
{
    if (m_session)
        QSettings().setValue(lastSettingsKey,
                             QString::fromUtf8(SettingsFile::toJson(m_session->nodeType(), m_session->properties())));
}

void HostWindow::restoreLastSettings()
{
    const QString json = QSettings().value(lastSettingsKey).toString();
    if (!m_session || json.isEmpty())
        return;
    const SettingsValidator::Outcome checked = SettingsValidator::checkDocument(json.toUtf8(),
                                                                                QStringLiteral("last settings"));
    // Values that pass are applied even when others are refused, and they count as chosen by the
    // user.
    m_session->restore(checked.accepted);
    markChosenByUser(checked.accepted);
    if (!checked.ok())
        statusBar()->showMessage(QStringLiteral("Not restored: %1").arg(checked.message()), 10000);
}

void HostWindow::showError(const QString& title, const QString& text)
{
    if (m_presentError)
        m_presentError(title, text);
}

void HostWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first dropped URL counts, and only when it is a local file.
    if (!urls.isEmpty() && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void HostWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    openDataset(urls.first().toLocalFile());
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // Settings and window state are saved before the running jobs are cancelled.
    storeLastSettings();
    storeWindowState();
    m_datasetLoader->cancel();
    m_mapAfterBand = false;
    m_bandColouring->stop();
    event->accept();
}

QWidget* HostWindow::mapPage() const
{
    return m_mapStack->currentWidget();
}

bool HostWindow::isMapping() const
{
    // A node waiting for confirmation does not count as mapping, so Stop and the progress bar
    // follow only a computation that is under way.
    return m_mapRunning && m_session && !m_session->awaitingConfirmation();
}

QString HostWindow::lastFolder() const
{
    return QSettings().value(lastFolderKey).toString();
}

QString HostWindow::datasetName() const
{
    return QFileInfo(m_datasetFile).fileName();
}

ColumnChoice::Columns HostWindow::preferredColumns() const
{
    QStringList chosen;
    for (const QString& key : columnKeys) {
        const QString value = m_session->value(key).toString();
        const auto autoChosen = m_autoChosen.constFind(key);
        // A value equal to the one recorded as chosen automatically is passed on as empty, so
        // ColumnChoice::choose may pick again for this dataset. A value the user chose was removed
        // from m_autoChosen and passes as it stands. Example: a node default zAxis that nobody
        // changed gives an empty colour preference.
        chosen << (autoChosen != m_autoChosen.cend() && *autoChosen == value ? QString() : value);
    }
    return {chosen.at(0), chosen.at(1), chosen.at(2)};
}

void HostWindow::markChosenByUser(const SettingsFile::Values& values)
{
    // Removing the keys turns these values into preferences that preferredColumns passes on.
    for (const auto& entry : values)
        m_autoChosen.remove(entry.first);
}

bool HostWindow::chooseColumns(const Matrix& dataset)
{
    const ColumnChoice::Columns preferred = preferredColumns();
    const ColumnChoice::Columns chosen = ColumnChoice::choose(dataset.metadata(), preferred);
    // Without both an X and a Y, the node's values stay untouched.
    if (chosen.x.isEmpty() || chosen.y.isEmpty())
        return false;
    const QString wanted[] = {preferred.x, preferred.y, preferred.color};
    const QString values[] = {chosen.x, chosen.y, chosen.color};
    for (int i = 0; i < 3; ++i) {
        // A colour nobody chose and the data does not offer is left to the node.
        if (values[i].isEmpty() || values[i] == wanted[i])
            continue;
        // Each value set here is recorded as chosen automatically, so the next dataset may replace
        // it.
        m_session->setValue(columnKeys.at(i), values[i]);
        m_autoChosen.insert(columnKeys.at(i), values[i]);
    }
    return true;
}

void HostWindow::startMap()
{
    if (!m_session || m_dataset.isNull())
        return;
    coverOtherFilesMap(QStringLiteral("Computing the map of %1...").arg(datasetName()));
    // Brings the node's widget back in front of the notice page.
    if (m_view)
        m_mapStack->setCurrentWidget(m_view->widget());
    // Set before mapping; if the node asks for confirmation instead, onConfirmationChanged clears
    // it.
    m_mapRunning = true;
    m_session->map(m_dataset);
    if (m_session->awaitingConfirmation())
        onConfirmationChanged(true);
    updateActions();
}

void HostWindow::coverOtherFilesMap(const QString& text)
{
    // Until the new map is ready the chart would show the previous file's; a map of this
    // dataset (new settings, a new column) is the node's to clear.
    if (m_view && (m_session->dataset() != m_dataset || m_view->isNoticeShown()))
        m_view->showNotice(text);
}

void HostWindow::onConfirmationChanged(bool asked)
{
    if (asked) {
        m_mapRunning = false;
        // The status bar says why (the session's refusal); the notice says where to answer.
        if (m_view && m_view->isNoticeShown()) {
            const QString reason = m_session ? m_session->confirmationReason() : QString();
            m_view->showNotice(
                QStringLiteral("The map of %1 waits for your confirmation: see the warning on the right.%2")
                    .arg(datasetName(), reason.isEmpty() ? QString() : QStringLiteral("\n") + reason));
        }
    } else if (m_session && m_session->widget()) {
        // Compute anyway was pressed, or a new setting passed the node's checks.
        m_mapRunning = true;
        if (m_view && m_view->isNoticeShown())
            m_view->showNotice(QStringLiteral("Computing the map of %1...").arg(datasetName()));
    }
    updateActions();
}

void HostWindow::showNoPair()
{
    const QString why = ColumnChoice::whyNoPair(m_dataset.metadata());
    m_mapNotice->setText(QStringLiteral("%1 holds %2 rows with %3 spectral values each, but %4.\n\n"
                                        "Rows stored in raster order can get X and Y columns from a sequence; "
                                        "stage positions can be turned into a grid.")
                             .arg(datasetName())
                             .arg(m_dataset.rows())
                             .arg(m_dataset.columns())
                             .arg(why));
    m_noticeSequenceButton->show();
    m_noticeGridButton->show();
    // Infer grid is enabled only when two position columns exist.
    m_noticeGridButton->setEnabled(ColumnChoice::positions(m_dataset.metadata()).hasPair());
    m_mapStack->setCurrentWidget(m_mapNotice);
    statusBar()->showMessage(QStringLiteral("%1: nothing to map yet: %2").arg(datasetName(), why));
}

void HostWindow::onPointerMoved(QPointF value, QPointF cell, double cellValue)
{
    const QString text = m_pointer.text(value, cell, cellValue);
    m_readout->setText(text);
    // Never clipped: the label claims the width of its text and the messages give way.
    m_readout->setMinimumWidth(m_readout->fontMetrics().horizontalAdvance(text) + 8);
    emit pointerReadoutChanged(text);
}

void HostWindow::storeWindowState()
{
    QSettings settings;
    settings.setValue(geometryKey, saveGeometry());
    settings.setValue(spectrumSplitterKey, m_mapSplitter->saveState());
    // The node's splitter state and the chart's appearance are saved only when a view exists.
    if (m_view && m_view->splitter())
        settings.setValue(splitterKey, m_view->splitter()->saveState());
    // Only a chart that showed a map (and so was given back what was kept) replaces it.
    if (m_view && m_appearanceRestored)
        settings.setValue(appearanceKey, m_view->chartAppearance());
}

void HostWindow::restoreWindowState()
{
    const QByteArray geometry = QSettings().value(geometryKey).toByteArray();
    // An empty value, as on the first start, leaves the size set in the constructor.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    m_mapSplitter->restoreState(QSettings().value(spectrumSplitterKey).toByteArray());
}
