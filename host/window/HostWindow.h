#pragma once

#include "data/MappingOptions.h"
#include "data/Matrix.h"
#include "host/analysis/Band.h"
#include "host/analysis/ColumnChoice.h"
#include "host/analysis/GridInference.h"
#include "host/session/SettingsFile.h"
#include "host/session/ToolkitLoader.h"
#include "host/window/PointerReadout.h"
#include "plugin/DIContainer.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class BandColouring;
class DatasetLoader;
class IconFontService;
class MapDataSaver;
class MapNotice;
class MapPicker;
class QSplitter;
class ProfilePanel;
class NodeSession;
class NodeView;
class QAction;
class SelectionExport;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class TableView;
class ViewControls;
class QToolButton;

// The host's main window: one mapping node fed with datasets the user opens (menu, command line,
// drag and drop on the window or the chart), loaded on a worker thread; the node's window as the
// "Map" tab, the dataset's metadata as the "Metadata" tab; node messages, progress and the pointer
// read-out in the status bar; node settings saved to and loaded from JSON files, the last ones
// kept across runs with QSettings together with the window's geometry and last folder. The map's
// columns are chosen from each dataset (ColumnChoice) unless the user or the settings named them.
class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Shows an error to the user; a message box unless a test replaces it.
    using ErrorPresenter = std::function<void(const QString& title, const QString& text)>;
    // Asks the user for a new metadata column of `rows` cells: its name and cells; false when
    // cancelled. The sequence dialog unless a test replaces it.
    using SequenceProvider = std::function<bool(qint64 rows, QString* name, QVector<QVariant>* cells)>;

    explicit HostWindow(const QString& pluginPath, QWidget* parent = nullptr);
    ~HostWindow() override;

    void setErrorPresenter(ErrorPresenter presenter) { m_presentError = std::move(presenter); }
    void setSequenceProvider(SequenceProvider provider) { m_askSequence = std::move(provider); }

    // Null when the plug-in could not be loaded (pluginError() says why).
    NodeSession* session() const { return m_session.get(); }
    QString pluginError() const { return m_pluginError; }
    Matrix dataset() const { return m_dataset; }
    QString datasetFile() const { return m_datasetFile; }
    QTabWidget* tabs() const { return m_tabs; }
    TableView* metadataView() const { return m_metadataView; }
    // The Map tab's page: the node's window, or the notice of a dataset that cannot be mapped.
    QWidget* mapPage() const;
    MapNotice* mapNotice() const { return m_mapNotice; }
    // Null until the node showed its window.
    NodeView* nodeView() const { return m_view; }
    QLabel* pointerReadout() const { return m_readout; }
    QAction* stopAction() const { return m_stopAction; }
    // A computation of the node runs (started by the window or by the node's own form).
    bool isMapping() const;
    // The folder File > Open starts in: the last dataset's.
    QString lastFolder() const;
    QStringList recentFiles() const;
    // The spectra of the map's cells below the map, and what links them to the map.
    ProfilePanel* profilePanel() const { return m_profilePanel; }
    MapPicker* mapPicker() const { return m_picker; }
    QAction* selectAction() const { return m_selectAction; }
    // The view options the node finds in its container, their menu and dialog.
    ViewControls* viewControls() const { return m_viewControls; }
    // Colouring the map by a band of the spectra (Map > Colour by band...).
    BandColouring* bandColouring() const { return m_bandColouring; }
    QAction* bandAction() const { return m_bandAction; }
    // The rows File > Export selection... writes; the action is off without any.
    void setSelectedRows(std::vector<qint64> rows);
    QAction* exportSelectionAction() const { return m_exportSelectionAction; }
    SelectionExport* selectionExport() const { return m_selectionExport; }

    static constexpr int maxRecentFiles = 8;

    // Node settings to restore before the next dataset (the command line's).
    void applyValues(const SettingsFile::Values& values);
    // Runs inferGrid() on every dataset that loads.
    void setInferGridOnLoad(bool infer) { m_inferGridOnLoad = infer; }
    // Colours the first map of the next dataset that loads by this band.
    void setBandOnLoad(const std::optional<Band>& band) { m_bandOnLoad = band; }

public slots:
    // Adds a metadata column from a generated sequence (for datasets in raster order without
    // coordinates) and maps again.
    bool addSequenceColumn();
    void openDataset(const QString& fileName);
    void cancelLoading();
    // Both report failures through the error presenter and return false.
    bool saveSettings(const QString& fileName);
    bool loadSettings(const QString& fileName);
    // Starts adding "<x> index" and "<y> index" columns from the node's X and Y columns on a
    // worker thread; gridInferred() follows, and the node maps the new columns. False when
    // there is nothing to do or an inference is running.
    bool inferGrid();
    void stopMapping();
    // Computes the band's column of the dataset on the pool and, once added to the metadata,
    // maps by it; a band without a spectral column is refused on the status line.
    void colourByBand(const Band& band);
    // The same for a range of wavenumbers (dragged over a spectrum), by the last band's method.
    void colourByBand(double from, double to);
    // Writes the selected rows with the dataset file's columns on a worker thread; the status
    // line tells how it ended.
    void exportSelection(const QString& fileName);
    // Writes the cells of the map now shown into a CSV file (x, y, value) on a worker thread;
    // mapDataExported() follows. False when there is no map or a file is being written.
    bool exportMapData(const QString& fileName);

signals:
    void datasetLoaded(const QString& fileName);
    void loadFailed(const QString& message);
    void mapReady();
    // The status bar's read-out of the pointer over the map changed (empty: off the map).
    void pointerReadoutChanged(const QString& text);
    // A map data export ended: written, or the message shown to the user.
    void mapDataExported(const QString& fileName, const QString& error);
    // The grid inference ended: ok, or the message shown to the user.
    void gridInferred(bool ok, const QString& message);
    // The spectrum panel shows a cell's spectrum or a selection's mean under this title.
    void spectrumShown(const QString& title);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onLoaded(const QString& fileName, Matrix dataset);
    void onLoadFailed(const QString& fileName, const QString& message);
    void onLoadProgress(double progress);
    void onNodeWidget(QWidget* widget);
    void onMapProgress(double progress);
    void onMapReady();
    void onNodeError(const QString& message);
    void onGridFitted();
    void onConfirmationChanged(bool asked);
    void onPointerMoved(QPointF value, QPointF cell, double cellValue);
    bool askSequence(qint64 rows, QString* name, QVector<QVariant>* cells);

private:
    void buildMenus();
    void buildTabs();
    void buildStatusBar();
    void loadPlugin(const QString& pluginPath);
    void rememberRecentFile(const QString& fileName);
    void rebuildRecentMenu();
    void storeLastSettings();
    void restoreLastSettings();
    void showError(const QString& title, const QString& text);
    void updateActions();
    // Gives the chart's Save the window's choices (File > Transparent background...).
    void applyPictureOptions();
    // The node's columns the user or the settings chose (empty where the window chose).
    ColumnChoice::Columns preferredColumns() const;
    // Chooses the columns for the dataset and gives them to the node; false when it has no X
    // and Y to map (nothing is given then).
    bool chooseColumns(const Matrix& dataset);
    // Values set from outside the window's choice count as the user's.
    void markChosenByUser(const SettingsFile::Values& values);
    // Feeds the node, with the chart covered until the new map is ready.
    void startMap();
    void showNoPair();
    // Lays the notice over the chart when it shows another dataset's map (or a notice already).
    void coverOtherFilesMap(const QString& text);
    void storeWindowState();
    void restoreWindowState();
    QString datasetName() const;

    // Says why there is no map, in the map tab and the status bar.
    void showNothingToMap(const QString& reason);

    ToolkitLoader m_loader;
    QString m_pluginError;
    std::unique_ptr<IconFontService> m_icons; // registered in m_container
    MappingOptions m_mappingOptions;          // registered in m_container
    ViewControls* m_viewControls = nullptr;   // child; registered in m_container
    DIContainer m_container;                  // the services the node looks up; outlives the session
    std::unique_ptr<NodeSession> m_session;
    DatasetLoader* m_datasetLoader = nullptr;
    Matrix m_dataset;
    QString m_datasetFile;
    QString m_loadingFile;

    QTabWidget* m_tabs = nullptr;
    QStackedWidget* m_mapStack = nullptr;
    MapNotice* m_mapNotice = nullptr;
    QPushButton* m_noticeSequenceButton = nullptr;
    QPushButton* m_noticeGridButton = nullptr;
    NodeView* m_view = nullptr; // a child; made when the node shows its window
    QLabel* m_readout = nullptr;
    PointerReadout m_pointer;
    // A computation runs; the session knows only those it started.
    bool m_mapRunning = false;
    // What the window chose for each column key; a node value equal to it is no user's choice.
    QMap<QString, QString> m_autoChosen;
    // The grid inference's report and the titles it gives the axes (index column -> source).
    QString m_gridReport;
    QMap<QString, QString> m_gridTitles;
    // The chart's kept fonts and layers are given back once the first map has its legend.
    bool m_appearanceRestored = false;
    TableView* m_metadataView = nullptr;
    QPushButton* m_addSequenceButton = nullptr;
    QSplitter* m_mapSplitter = nullptr;
    ProfilePanel* m_profilePanel = nullptr;
    MapPicker* m_picker = nullptr; // a child; deleted first, as it waits for its work
    QAction* m_selectAction = nullptr;
    QMenu* m_recentMenu = nullptr;
    QAction* m_saveSettingsAction = nullptr;
    QAction* m_loadSettingsAction = nullptr;
    QAction* m_inferGridAction = nullptr;
    QAction* m_stopAction = nullptr;
    QAction* m_exportMapDataAction = nullptr;
    QAction* m_transparentAction = nullptr;
    MapDataSaver* m_mapDataSaver = nullptr; // child
    QProgressBar* m_progress = nullptr;
    QToolButton* m_cancelButton = nullptr;
    ErrorPresenter m_presentError;
    SequenceProvider m_askSequence;
    bool m_inferGridOnLoad = false;
    BandColouring* m_bandColouring = nullptr; // child
    QAction* m_bandAction = nullptr;
    std::optional<Band> m_bandOnLoad;
    std::vector<qint64> m_selectedRows; // of m_dataset
    QAction* m_exportSelectionAction = nullptr;
    SelectionExport* m_selectionExport = nullptr; // child
    // The dataset's first map waits for its band column: made however the band ends.
    bool m_mapAfterBand = false;

    // The grid inference's worker and what it hands back under the mutex.
    std::thread m_gridWorker;
    std::mutex m_gridMutex; // guards the two below
    QVector<GridInference::Axis> m_gridAxes;
    QString m_gridError;
    Matrix m_gridDataset; // the dataset being fitted; the GUI thread's
    bool m_mapIfGridFails = false;
};
