#include "host/window/HostWindow.h"

#include "data/CommonException.h"
#include "data/MappingCheck.h"
#include "data/MetadataTable.h"
#include "host/analysis/GridInference.h"
#include "host/icons/IconFontService.h"
#include "host/reading/DatasetLoader.h"
#include "host/session/NodeSession.h"
#include "host/session/SettingsFile.h"
#include "plugin/Toolkit.h"
#include "plugin/static_string.h"
#include "widgets/DialogSequenceGenerator.h"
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
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString mappingNodeType = QStringLiteral("MappingNode");
const QString recentFilesKey = QStringLiteral("recentFiles");
const QString lastSettingsKey = QStringLiteral("lastSettings");
const QString datasetFilter = QStringLiteral("Datasets (*.csv *.tsv *.txt);;All files (*)");
const QString settingsFilter = QStringLiteral("Settings (*.json);;All files (*)");

} // namespace

HostWindow::HostWindow(const QString& pluginPath, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Mapping host"));
    setAcceptDrops(true);
    resize(1200, 800);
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

    buildTabs();
    buildMenus();
    buildStatusBar();
    loadPlugin(pluginPath);
    restoreLastSettings();
    rebuildRecentMenu();
    updateActions();
}

HostWindow::~HostWindow()
{
    if (m_gridWorker.joinable())
        m_gridWorker.join();
    m_metadataView->setModel(nullptr);
    // The node goes first: it owns the widget shown in the map tab.
    m_session.reset();
}

void HostWindow::loadPlugin(const QString& pluginPath)
{
    Toolkit* toolkit = m_loader.load(pluginPath);
    nodeweft::AbstractNodeFactory* factory = nullptr;
    if (toolkit) {
        toolkit->registerNodes();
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
    if (!m_icons->isLoaded())
        statusBar()->showMessage(QStringLiteral("Icons without glyphs: %1").arg(m_icons->errorString()));
    // Rows without a readable X or Y are left out (and counted), never placed at 0.
    m_mappingOptions.leaveOutUnreadable = true;
    m_container.entry(type_name<MappingOptions>(), true).object = &m_mappingOptions;
    m_session = std::make_unique<NodeSession>(factory, mappingNodeType, &m_container);
    NodeSession* session = m_session.get();
    connect(session, &NodeSession::refused, this, [this](const QString& reason) {
        updateActions();
        statusBar()->showMessage(QStringLiteral("The node asks for confirmation before mapping: %1").arg(reason));
    });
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
    auto* placeholder = new QLabel(QStringLiteral("Open a dataset (File > Open dataset...) or drop a CSV file here."),
                                   m_tabs);
    placeholder->setAlignment(Qt::AlignCenter);
    m_mapPlaceholder = placeholder;
    m_tabs->addTab(placeholder, QStringLiteral("Map"));

    auto* metadata = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(metadata);
    auto* buttons = new QHBoxLayout;
    m_addSequenceButton = new QPushButton(QStringLiteral("Add column from sequence..."), metadata);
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
        const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Open dataset"), QString(),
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
    QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* map = menuBar()->addMenu(QStringLiteral("&Map"));
    m_inferGridAction = map->addAction(QStringLiteral("&Infer grid from X and Y positions"), this,
                                       &HostWindow::inferGrid);
    m_stopAction = map->addAction(QStringLiteral("S&top"), this, &HostWindow::stopMapping);
}

void HostWindow::buildStatusBar()
{
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setMaximumWidth(200);
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);
    m_cancelButton = new QToolButton(this);
    m_cancelButton->setText(QStringLiteral("Cancel"));
    m_cancelButton->setToolTip(QStringLiteral("Cancel loading the dataset"));
    m_cancelButton->hide();
    connect(m_cancelButton, &QToolButton::clicked, this, &HostWindow::cancelLoading);
    statusBar()->addPermanentWidget(m_cancelButton);
}

void HostWindow::updateActions()
{
    const bool loading = m_datasetLoader->isLoading();
    const bool mapping = m_session && m_session->isMapping();
    m_saveSettingsAction->setEnabled(m_session != nullptr);
    m_loadSettingsAction->setEnabled(m_session != nullptr);
    m_inferGridAction->setEnabled(m_session && !m_dataset.isNull() && !m_gridWorker.joinable());
    m_stopAction->setEnabled(mapping);
    m_addSequenceButton->setEnabled(!m_dataset.isNull());
    m_cancelButton->setVisible(loading);
    m_progress->setVisible(loading || mapping || m_gridWorker.joinable());
}

void HostWindow::openDataset(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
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
    if (progress < 0.0) {
        m_progress->setRange(0, 0); // busy
    } else {
        m_progress->setRange(0, 100);
        m_progress->setValue(int(progress * 100.0));
    }
}

void HostWindow::onLoaded(const QString& fileName, Matrix dataset)
{
    m_metadataView->setModel(&dataset.metadata());
    m_dataset = dataset;
    m_datasetFile = fileName;
    setWindowTitle(QStringLiteral("%1 - Mapping host").arg(QFileInfo(fileName).fileName()));
    rememberRecentFile(fileName);
    statusBar()->showMessage(QStringLiteral("%1: %2 rows, %3 metadata columns")
                                 .arg(fileName)
                                 .arg(dataset.rows())
                                 .arg(dataset.metadata().columnNames().size()),
                             10000);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    if (m_session) {
        // A grid that cannot be inferred was reported; the node then maps the columns as they are.
        const QString nothing = MappingCheck::nothingToMap(
            dataset, m_session->value(QStringLiteral("xAxis")).toString(),
            m_session->value(QStringLiteral("yAxis")).toString(), m_session->value(QStringLiteral("zAxis")).toString(),
            m_mappingOptions.leaveOutUnreadable);
        if (!nothing.isEmpty())
            showNothingToMap(nothing);
        else if (m_inferGridOnLoad && inferGrid())
            m_mapIfGridFails = true;
        else
            m_session->map(dataset);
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
    const int current = m_tabs->currentIndex();
    if (m_session && m_session->widget()) {
        const int index = m_tabs->indexOf(m_session->widget());
        if (index >= 0)
            m_tabs->removeTab(index);
    }
    if (!m_mapPlaceholder) {
        auto* placeholder = new QLabel(m_tabs);
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setWordWrap(true);
        m_mapPlaceholder = placeholder;
        m_tabs->insertTab(0, placeholder, QStringLiteral("Map"));
    }
    if (auto* label = qobject_cast<QLabel*>(m_mapPlaceholder.data()))
        label->setText(text);
    m_tabs->setCurrentIndex(current < 0 ? 0 : current);
}

void HostWindow::onNodeWidget(QWidget* widget)
{
    const int index = m_tabs->indexOf(widget);
    if (index >= 0)
        return;
    const int current = m_tabs->currentIndex();
    m_tabs->insertTab(0, widget, QStringLiteral("Map"));
    if (m_mapPlaceholder) {
        m_tabs->removeTab(m_tabs->indexOf(m_mapPlaceholder));
        delete m_mapPlaceholder.data();
    }
    m_tabs->setCurrentIndex(current <= 0 ? 0 : current);
}

void HostWindow::onMapProgress(double progress)
{
    if (m_datasetLoader->isLoading())
        return;
    m_progress->setRange(0, 100);
    m_progress->setValue(int(progress * 100.0));
    updateActions();
}

void HostWindow::onMapReady()
{
    updateActions();
    storeLastSettings();
    statusBar()->showMessage(QStringLiteral("Map ready"), 5000);
    emit mapReady();
}

void HostWindow::onNodeError(const QString& message)
{
    updateActions();
    statusBar()->showMessage(message);
    showError(QStringLiteral("Mapping failed"), message);
}

void HostWindow::stopMapping()
{
    if (m_session)
        m_session->stop();
    statusBar()->showMessage(QStringLiteral("Mapping stopped"), 5000);
    updateActions();
}

bool HostWindow::saveSettings(const QString& fileName)
{
    if (!m_session)
        return false;
    try {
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
    SettingsFile::Values values;
    try {
        values = SettingsFile::read(fileName);
    } catch (const CommonException& e) {
        showError(QStringLiteral("Cannot load settings"), e.message());
        return false;
    }
    m_session->restore(values);
    m_session->remap();
    storeLastSettings();
    statusBar()->showMessage(QStringLiteral("Settings loaded from %1").arg(fileName), 5000);
    updateActions();
    return true;
}

void HostWindow::applyValues(const SettingsFile::Values& values)
{
    if (m_session)
        m_session->restore(values);
}

bool HostWindow::inferGrid()
{
    if (!m_session || m_dataset.isNull() || m_gridWorker.joinable())
        return false;
    const QString x = m_session->value(QStringLiteral("xAxis")).toString();
    const QString y = m_session->value(QStringLiteral("yAxis")).toString();
    m_gridDataset = m_dataset;
    m_mapIfGridFails = false;
    statusBar()->showMessage(QStringLiteral("Inferring the grid of '%1' and '%2'...").arg(x, y));
    m_progress->setRange(0, 0);
    m_progress->show();
    m_inferGridAction->setEnabled(false);
    const Matrix dataset = m_dataset;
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

void HostWindow::onGridFitted()
{
    if (m_gridWorker.joinable())
        m_gridWorker.join();
    QVector<GridInference::Axis> axes;
    QString error;
    {
        std::lock_guard<std::mutex> lock(m_gridMutex);
        axes.swap(m_gridAxes);
        error = m_gridError;
    }
    const Matrix dataset = m_gridDataset;
    m_gridDataset = Matrix();
    m_progress->setRange(0, 100);
    updateActions();
    // A dataset opened meanwhile is not the one that was fitted: the result is dropped.
    if (dataset != m_dataset || !m_session)
        return;
    if (!error.isEmpty()) {
        statusBar()->showMessage(QStringLiteral("No grid: %1").arg(error));
        if (m_mapIfGridFails)
            m_session->map(m_dataset); // the node maps the columns as they are, or asks
        showError(QStringLiteral("Cannot infer the grid"), error);
        emit gridInferred(false, error);
        return;
    }
    GridInference::addIndexColumns(m_dataset, axes);
    m_session->setValue(QStringLiteral("xAxis"), axes[0].indexColumn);
    m_session->setValue(QStringLiteral("yAxis"), axes[1].indexColumn);
    m_session->map(m_dataset);
    const QString summary = GridInference::summary(axes[0]) + QStringLiteral("; ") + GridInference::summary(axes[1]);
    statusBar()->showMessage(summary);
    updateActions();
    emit gridInferred(true, summary);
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
    if (name.isEmpty() || cells.size() != rows) {
        showError(QStringLiteral("Cannot add the column"),
                  QStringLiteral("A column needs a name and %1 values, one per row.").arg(rows));
        return false;
    }
    m_dataset.metadata().setColumn(name, std::vector<QVariant>(cells.begin(), cells.end()));
    statusBar()->showMessage(QStringLiteral("Column '%1' added").arg(name), 5000);
    // The node offers the new column among its choices the next time it reads the dataset.
    if (m_session)
        m_session->map(m_dataset);
    updateActions();
    return true;
}

bool HostWindow::askSequence(qint64 rows, QString* name, QVector<QVariant>* cells)
{
    // The first of the node's usual coordinate names that the dataset lacks.
    QString suggestion = QStringLiteral("x");
    const MetadataTable& table = m_dataset.metadata();
    for (int i = 1; table.hasColumn(suggestion); ++i)
        suggestion = i == 1 ? QStringLiteral("y") : QStringLiteral("sequence %1").arg(i - 1);
    bool ok = false;
    *name = QInputDialog::getText(this, QStringLiteral("Add column from sequence"), QStringLiteral("Column name:"),
                                  QLineEdit::Normal, suggestion, &ok);
    if (!ok || name->trimmed().isEmpty())
        return false;
    DialogSequenceGenerator dialog(this);
    dialog.setWindowTitle(QStringLiteral("Values of '%1' (%2 rows)").arg(name->trimmed()).arg(rows));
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
    try {
        m_session->restore(SettingsFile::fromJson(json.toUtf8()));
    } catch (const CommonException& e) {
        statusBar()->showMessage(QStringLiteral("Last settings not restored: %1").arg(e.message()), 10000);
    }
}

void HostWindow::showError(const QString& title, const QString& text)
{
    if (m_presentError)
        m_presentError(title, text);
}

void HostWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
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
    storeLastSettings();
    m_datasetLoader->cancel();
    event->accept();
}
