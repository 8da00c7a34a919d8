#include "host/session/RenderJob.h"

#include "data/AxisUnit.h"
#include "data/CommonException.h"
#include "data/MappingCheck.h"
#include "data/MappingOptions.h"
#include "data/ViewOptions.h"
#include "host/analysis/BandColumn.h"
#include "host/analysis/ColumnChoice.h"
#include "host/analysis/GridInference.h"
#include "host/analysis/MapDataExport.h"
#include "host/icons/IconFontService.h"
#include "host/reading/DatasetReader.h"
#include "host/session/NodeSession.h"
#include "host/session/SettingsFile.h"
#include "host/session/SettingsValidator.h"
#include "host/session/ToolkitLoader.h"
#include "host/window/NodeView.h"
#include "plugin/DIContainer.h"
#include "plugin/Toolkit.h"
#include "plugin/static_string.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGraphicsView>
#include <QTextStream>
#include <QWidget>

#include <exception>

namespace {

const QString mappingNodeType = QStringLiteral("MappingNode");

QString seconds(const QElapsedTimer& timer)
{
    return QString::number(double(timer.nsecsElapsed()) / 1e9, 'f', 3) + QStringLiteral(" s");
}

// The offscreen platform warns about every shown window; the batch job shows one on purpose.
QtMessageHandler previousHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    previousHandler(type, context, message);
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Appends the columns that `values` leave open, as ColumnChoice picks them; false when the
// dataset offers no X and Y to map.
// With `positions`, any two number columns will do (the grid inference makes them whole).
bool chooseColumns(const Matrix& dataset, bool positions, SettingsFile::Values* values, QString* xColumn,
                   QString* yColumn)
{
    ColumnChoice::Columns given;
    for (const auto& entry : *values) {
        if (entry.first == QLatin1String("xAxis"))
            given.x = entry.second.toString();
        else if (entry.first == QLatin1String("yAxis"))
            given.y = entry.second.toString();
        else if (entry.first == QLatin1String("zAxis"))
            given.color = entry.second.toString();
    }
    ColumnChoice::Columns chosen = ColumnChoice::choose(dataset.metadata(), given);
    if (positions && !chosen.hasPair())
        chosen = ColumnChoice::positions(dataset.metadata(), given);
    if (chosen.x.isEmpty() || chosen.y.isEmpty())
        return false;
    if (given.x.isEmpty())
        values->append({QStringLiteral("xAxis"), chosen.x});
    if (given.y.isEmpty())
        values->append({QStringLiteral("yAxis"), chosen.y});
    if (given.color.isEmpty() && !chosen.color.isEmpty())
        values->append({QStringLiteral("zAxis"), chosen.color});
    *xColumn = chosen.x;
    *yColumn = chosen.y;
    return true;
}

} // namespace

RenderJob::RenderJob(HostOptions options)
    : m_options(std::move(options))
{
}

QString RenderJob::exportChart(QWidget* nodeWidget, const QString& fileName, const QSize& size, int dotsPerInch,
                               bool transparent)
{
    QWidget* container = nodeWidget->findChild<QWidget*>(QStringLiteral("paintingSurfaceContainer"));
    if (!container)
        return QStringLiteral("the node's window has no chart surface");
    auto* surface = container->findChild<QGraphicsView*>();
    // The chart alone where the surface can leave its tool bar out; the plain export otherwise.
    const char* exporter = container->metaObject()->indexOfMethod("exportChartTo(QString,QString*)") >= 0
                               ? "exportChartTo"
                               : "exportTo";
    if (!surface || container->metaObject()->indexOfMethod("exportTo(QString,QString*)") < 0)
        return QStringLiteral("the chart surface offers no export");

    // Set for this export only; a container without the properties cannot honour them.
    if (dotsPerInch > 0 || transparent) {
        const QMetaObject* meta = container->metaObject();
        if (meta->indexOfProperty("exportDotsPerInch") < 0 || meta->indexOfProperty("exportTransparent") < 0)
            return QStringLiteral("the chart surface cannot export at another resolution or without background");
        container->setProperty("exportDotsPerInch", dotsPerInch);
        container->setProperty("exportTransparent", transparent);
    }

    // Only the chart goes into the file: the settings panel beside it is hidden, so the
    // splitter gives the chart the whole window, and the window is sized until the surface is.
    if (QWidget* panel = nodeWidget->findChild<QWidget*>(QStringLiteral("widget")))
        panel->hide();
    nodeWidget->setAttribute(Qt::WA_DontShowOnScreen);
    nodeWidget->resize(size);
    previousHandler = qInstallMessageHandler(quietOffscreen);
    nodeWidget->show();
    qInstallMessageHandler(previousHandler);
    settle();
    for (int attempt = 0; attempt < 3 && surface->size() != size; ++attempt) {
        nodeWidget->resize(nodeWidget->size() + size - surface->size());
        settle();
    }

    bool written = false;
    QString message;
    if (!QMetaObject::invokeMethod(container, exporter, Qt::DirectConnection, Q_RETURN_ARG(bool, written),
                                   Q_ARG(QString, fileName), Q_ARG(QString*, &message)))
        return QStringLiteral("the chart surface's export could not be called");
    if (!written)
        return message.isEmpty() ? QStringLiteral("the export failed") : message;
    return QString();
}

int RenderJob::run(QTextStream& out, QTextStream& err)
{
    const auto fail = [&err](int code, const QString& message) {
        err << "mapping-host: " << message << Qt::endl;
        return code;
    };
    QElapsedTimer timer;
    timer.start();

    // Refuse an output we cannot write before spending time on the map.
    const QFileInfo target(m_options.renderFile);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir() || !folder.isWritable() || (target.exists() && (!target.isFile() || !target.isWritable())))
        return fail(
            HostOptions::WriteProblem,
            QStringLiteral("cannot write %1: the file or its folder is not writable").arg(m_options.renderFile));

    ToolkitLoader loader;
    Toolkit* toolkit = loader.load(m_options.pluginPath);
    if (!toolkit)
        return fail(HostOptions::PluginProblem, loader.errorString());
    toolkit->registerNodes();
    nodeweft::AbstractNodeFactory* factory = nullptr;
    for (const nodeweft::FactoryInfo& info : toolkit->nodeFactories()) {
        if (info.name == mappingNodeType)
            factory = info.factory;
    }
    if (!factory)
        return fail(HostOptions::PluginProblem,
                    QStringLiteral("%1 offers no node type '%2'").arg(loader.fileName(), mappingNodeType));

    // Any refused value ends the job: a map made without it would not be the one asked for.
    SettingsFile::Values settings;
    if (!m_options.settingsFile.isEmpty()) {
        const SettingsValidator::Outcome checked = SettingsValidator::checkFile(m_options.settingsFile);
        if (!checked.ok())
            return fail(HostOptions::UsageProblem, checked.message());
        settings = checked.accepted;
    }

    Matrix dataset;
    try {
        dataset = DatasetReader::read(m_options.dataset);
    } catch (const CommonException& e) {
        return fail(HostOptions::DatasetProblem, e.message());
    } catch (const std::exception& e) {
        return fail(HostOptions::DatasetProblem,
                    QStringLiteral("%1: %2").arg(m_options.dataset, QString::fromUtf8(e.what())));
    }
    if (m_options.verbose)
        err << "mapping-host: loading " << seconds(timer) << " (" << dataset.rows() << " rows)" << Qt::endl;

    // Settings from the file first, the command line's on top of them.
    SettingsFile::Values values = settings + m_options.nodeValues();
    const auto given = [&values](const char* key, const QVariant& value) {
        values.append({QLatin1String(key), value});
    };

    if (m_options.band) {
        // The band's column joins the metadata and colours the map, over any colour column
        // from the settings file.
        timer.restart();
        const Band& band = *m_options.band;
        try {
            const BandColumn::Result result = BandColumn::compute(dataset, band);
            BandColumn::addColumn(dataset, result);
            const QString report = BandColumn::report(result);
            if (!report.isEmpty())
                err << "mapping-host: " << band.columnName() << ": " << report << Qt::endl;
        } catch (const CommonException& e) {
            return fail(HostOptions::UsageProblem, QStringLiteral("--band %1: %2").arg(band.columnName(), e.message()));
        } catch (const std::exception& e) {
            return fail(HostOptions::DatasetProblem,
                        QStringLiteral("%1: %2").arg(m_options.dataset, QString::fromUtf8(e.what())));
        }
        given("zAxis", band.columnName());
        if (m_options.verbose)
            err << "mapping-host: band column " << seconds(timer) << Qt::endl;
    }

    // A column the node does not find would silently become the first one: name it instead.
    QString xColumn, yColumn;
    for (auto& entry : values) {
        const bool column = entry.first == QLatin1String("xAxis") || entry.first == QLatin1String("yAxis")
                            || entry.first == QLatin1String("zAxis");
        if (column && !dataset.metadata().hasColumn(entry.second.toString())) {
            return fail(HostOptions::DatasetProblem,
                        QStringLiteral("%1 has no column '%2' (its columns: %3)")
                            .arg(m_options.dataset, entry.second.toString(),
                                 QStringList(dataset.metadata().columnNames().toList()).join(QStringLiteral(", "))));
        }
        if (entry.first == QLatin1String("xAxis"))
            xColumn = entry.second.toString();
        if (entry.first == QLatin1String("yAxis"))
            yColumn = entry.second.toString();
    }
    // Columns nobody named are chosen from the data, as the window chooses them.
    if (!chooseColumns(dataset, m_options.gridAuto, &values, &xColumn, &yColumn))
        return fail(HostOptions::MapProblem,
                    QStringLiteral("%1: %2 (add X and Y columns, or name two position columns with --x and --y "
                                   "and --grid auto)")
                        .arg(m_options.dataset, ColumnChoice::whyNoPair(dataset.metadata())));

    // Index columns shown in the positions' unit, and the position columns they are titled after.
    QVector<QPair<QString, QString>> positionTitles;
    if (m_options.gridAuto) {
        timer.restart();
        QVector<GridInference::Axis> axes;
        try {
            axes = GridInference::apply(dataset, xColumn, yColumn);
            for (const GridInference::Axis& axis : qAsConst(axes))
                err << "mapping-host: grid " << GridInference::summary(axis) << Qt::endl;
        } catch (const CommonException& e) {
            return fail(HostOptions::DatasetProblem, QStringLiteral("%1: %2").arg(m_options.dataset, e.message()));
        }
        given("xAxis", GridInference::indexColumnName(xColumn));
        given("yAxis", GridInference::indexColumnName(yColumn));
        // As in the window, one index is one step: the axes keep the positions' unit (which a
        // scale bar is labelled with), unless the command line gives a scale.
        const char* scaleKeys[] = {"xScale", "yScale"};
        const double scales[] = {m_options.xScale, m_options.yScale};
        for (int i = 0; i < 2; ++i) {
            const double step = axes.at(i).step;
            if (scales[i] <= 0.0 && step >= SettingsValidator::minimumScale
                && step <= SettingsValidator::maximumScale) {
                given(scaleKeys[i], QString::number(step, 'g', 6));
                positionTitles.append({axes.at(i).indexColumn, axes.at(i).column});
            }
        }
        if (m_options.verbose)
            err << "mapping-host: grid inference " << seconds(timer) << Qt::endl;
    }

    IconFontService icons;
    DIContainer container;
    icons.registerIn(container);
    // Rows without a readable X or Y are left out (and counted), never placed at 0.
    MappingOptions mappingOptions;
    mappingOptions.leaveOutUnreadable = true;
    container.entry(type_name<MappingOptions>(), true).object = &mappingOptions;
    // The view options switch on what the host adds to the plug-in's look.
    ViewOptions view;
    view.setValues(m_options.view);
    container.entry(type_name<ViewOptions>(), true).object = &view;
    QObject::connect(&view, &ViewOptions::mapReported, [&err](qint64 rows) {
        if (rows > 0)
            err << "mapping-host: " << ViewOptions::noFiniteValueText(rows) << Qt::endl;
    });
    NodeSession session(factory, mappingNodeType, &container);
    session.restore(values);
    {
        // As the window decides: equal scale when X and Y share a unit or hold whole numbers,
        // unless the command line chose.
        const QString x = session.value(QStringLiteral("xAxis")).toString();
        const QString y = session.value(QStringLiteral("yAxis")).toString();
        ViewOptions::Values shown = view.values();
        if (!shown.equalScaleChosen)
            shown.equalScale = ColumnChoice::sameScale(dataset.metadata(), x, y);
        view.setValues(shown);
        if (shown.scaleBar && shown.scaleBarUnitFor(x, y).isEmpty())
            err << "mapping-host: no scale bar: " << AxisUnit::noSharedUnitText(x, y)
                << " (give one with --scale-bar-unit)" << Qt::endl;
    }

    const QString nothing = MappingCheck::nothingToMap(
        dataset, session.value(QStringLiteral("xAxis")).toString(), session.value(QStringLiteral("yAxis")).toString(),
        session.value(QStringLiteral("zAxis")).toString(), mappingOptions.leaveOutUnreadable);
    if (!nothing.isEmpty())
        return fail(HostOptions::MapProblem, QStringLiteral("nothing to map: %1: %2").arg(m_options.dataset, nothing));

    timer.restart();
    // Every way the computation ends reaches this loop: a map, a failure, a refusal, a stop.
    enum class End { Waiting, Ready, Failed, Refused, Stopped };
    End end = End::Waiting;
    QString failure;
    QEventLoop loop;
    const auto ended = [&](End how, const QString& message) {
        if (end != End::Waiting)
            return;
        end = how;
        failure = message;
        loop.quit();
    };
    QObject::connect(&session, &NodeSession::mapReady, &loop, [&] { ended(End::Ready, QString()); });
    QObject::connect(&session, &NodeSession::failed, &loop,
                     [&](const QString& message) { ended(End::Failed, message); });
    QObject::connect(&session, &NodeSession::refused, &loop,
                     [&](const QString& reason) { ended(End::Refused, reason); });
    QObject::connect(&session, &NodeSession::stopped, &loop,
                     [&] { ended(End::Stopped, QStringLiteral("the computation was stopped")); });
    QStringList warnings;
    QObject::connect(&session, &NodeSession::warning, &loop, [&](const QString& text) { warnings << text; });
    session.map(dataset);
    if (end == End::Refused) {
        if (!m_options.force) {
            const QString warning = session.confirmationText().simplified();
            const QString reason = warning.contains(failure) ? QString() : QStringLiteral(" Reason: %1.").arg(failure);
            return fail(HostOptions::MapProblem,
                        QStringLiteral("the node asks for confirmation: %1%2 (use --force to compute anyway)")
                            .arg(warning, reason));
        }
        end = End::Waiting;
        failure.clear();
        session.confirm();
    }
    if (!session.widget())
        return fail(HostOptions::MapProblem, QStringLiteral("the node showed no window"));
    if (end == End::Waiting)
        loop.exec();
    for (const QString& warning : qAsConst(warnings))
        err << "mapping-host: " << warning << Qt::endl;
    if (end != End::Ready)
        return fail(HostOptions::MapProblem, failure);
    if (m_options.verbose)
        err << "mapping-host: mapping " << seconds(timer) << Qt::endl;

    // The index columns' axes show positions, as in the window: titled after the positions.
    for (const auto& titles : qAsConst(positionTitles))
        NodeView::retitleAxis(session.widget()->findChild<QGraphicsView*>(), titles.first, titles.second);

    timer.restart();
    QString problem;
    if (m_options.renderingMapData()) {
        // The node's own columns and scales, as the map shows them.
        MapDataExport::Columns columns;
        columns.x = session.value(QStringLiteral("xAxis")).toString();
        columns.y = session.value(QStringLiteral("yAxis")).toString();
        columns.color = session.value(QStringLiteral("zAxis")).toString();
        columns.xScale = session.value(QStringLiteral("xScale")).toDouble();
        columns.yScale = session.value(QStringLiteral("yScale")).toDouble();
        problem = MapDataExport::writeFile(dataset, columns, target.absoluteFilePath());
    } else {
        problem = exportChart(session.widget(), target.absoluteFilePath(), m_options.size, m_options.dpi,
                              m_options.transparent);
    }
    if (!problem.isEmpty())
        return fail(HostOptions::WriteProblem,
                    QStringLiteral("cannot write %1: %2").arg(m_options.renderFile, problem));
    if (m_options.verbose)
        err << "mapping-host: writing " << seconds(timer) << Qt::endl;
    out << target.absoluteFilePath() << Qt::endl;
    return HostOptions::Written;
}
