/*
 * Turns mouse and key events on the node's map view into cells of the map and shows their spectra
 * in the profile panel. A click shows one cell's row, Ctrl-click pins or unpins it, Ctrl-hover
 * follows the pointer, and in select mode a drag selects rectangles whose rows' mean is shown.
 * Index builds and large means run on one worker thread, fed by a queue that keeps the latest job
 * of each kind. Results come back through collectResults on the GUI thread, where generation
 * counters drop those of an older dataset, map or selection. setDataset comes first and setMap
 * builds the index; setView hooks the events and the overlay.
 */
#include "host/window/MapPicker.h"

#include "data/CommonException.h"
#include "data/MetadataTable.h"
#include "host/window/MapNotice.h"
#include "host/window/MapOverlay.h"
#include "host/window/NodeView.h"
#include "host/window/ProfilePanel.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsObject>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>

#include <cmath>

namespace {

// Eight colours told apart at a glance (the first of a common qualitative palette, its blue
// left to the spectrum shown now).
const QColor pinColours[MapPicker::maxPins] = {
    QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28), QColor(0x94, 0x67, 0xbd),
    QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf), QColor(0xbc, 0xbd, 0x22),
};

// A cell's index pair as titles and messages show it, e.g. "(3, -2)".
QString cellText(const MapPicker::Cell& cell)
{
    return QStringLiteral("(%1, %2)").arg(cell.x).arg(cell.y);
}

// Coordinates beyond this cannot be a cell of a raster the mapping can make, and would not
// survive the conversion to an integer.
constexpr double coordinateLimit = 9.0e18;

} // namespace

MapPicker::MapPicker(ProfilePanel* panel, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
{
}

MapPicker::~MapPicker()
{
    // The overlay maps through this picker; it lives in the node's scene, which may outlast it.
    delete m_overlay;
    {
        // Setting m_quit and dropping queued jobs under the lock makes work() return at its next
        // wait instead of starting another job; a job already running finishes before the join.
        std::lock_guard<std::mutex> lock(m_workMutex);
        m_quit = true;
        m_jobs.clear();
    }
    m_workChanged.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    if (m_filtered)
        m_filtered->removeEventFilter(this);
    if (qApp)
        qApp->removeEventFilter(this);
}

// Any queued job of the same kind is replaced, so at most one index build and one mean wait. A job
// the worker has already taken still runs, and its result is dropped by generation. The single
// worker starts on first use and lives until the destructor.
void MapPicker::enqueue(JobKind kind, std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_workMutex);
        m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(), [kind](const auto& j) { return j.first == kind; }),
                     m_jobs.end());
        m_jobs.emplace_back(kind, std::move(job));
    }
    m_workChanged.notify_all();
    if (!m_worker.joinable())
        m_worker = std::thread([this] { work(); });
}

// Runs jobs one at a time outside the lock, so the GUI thread can queue more meanwhile, and posts
// collectResults after each one.
void MapPicker::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_workMutex);
            m_workChanged.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_quit)
                return;
            job = std::move(m_jobs.front().second);
            m_jobs.pop_front();
        }
        job();
        // The destructor joins this thread before the object goes, so the call always finds it.
        QMetaObject::invokeMethod(this, "collectResults", Qt::QueuedConnection);
    }
}

// Runs on the GUI thread. One swap under the lock takes every result so far, so the worker can
// keep appending while these are handled.
void MapPicker::collectResults()
{
    std::vector<std::pair<quint64, Built>> built;
    std::vector<std::pair<quint64, Mean>> means;
    {
        std::lock_guard<std::mutex> lock(m_workMutex);
        built.swap(m_builtIndexes);
        means.swap(m_means);
    }
    // Results of an older map, dataset or selection are dropped: the newer one's follows.
    for (auto& [generation, result] : built) {
        if (generation != m_indexGeneration)
            continue;
        // A failed build leaves m_indexReady false, so later clicks and pins are told the cells
        // are still being indexed.
        if (!result.error.isEmpty()) {
            emit message(QStringLiteral("Spectra cannot be picked from this map: %1").arg(result.error));
            emit indexFailed(result.error);
            continue;
        }
        m_index = std::move(result.index);
        m_indexReady = true;
        emit indexReady();
    }
    for (auto& [generation, mean] : means) {
        if (generation == m_meanGeneration)
            showMean(mean);
    }
}

// Moves the viewport filter to the new view and replaces the overlay. A null view, or one without
// a surface, gets no event filter and no new overlay.
void MapPicker::setView(NodeView* view)
{
    if (m_filtered)
        m_filtered->removeEventFilter(this);
    delete m_overlay;
    m_view = view;
    m_filtered = nullptr;
    if (!view || !view->surface())
        return;
    m_filtered = view->surface()->viewport();
    m_filtered->installEventFilter(this);
    // Ctrl pressed over the map follows the pointer at once, wherever the keyboard focus is.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    attachOverlay();
}

void MapPicker::attachOverlay()
{
    if (!m_view || !m_view->viewport())
        return;
    // The overlay holds X and Y units; the picker outlives it (it deletes it), the view may not.
    QPointer<NodeView> view = m_view;
    // Turns X and Y units into the plotting area's coordinates: the scales give chart values,
    // which the view maps, e.g. scales (0.5, 2) take (4, 3) to (2, 6). It returns NaN when the
    // view is gone or the scales are unusable, and toPixels then gives an empty rectangle.
    m_overlay = new MapOverlay(m_view->viewport(), [this, view](const QPointF& point) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::optional<QPointF> s = scales();
        if (!view || !s)
            return QPointF(nan, nan);
        return view->areaPointAt(QPointF(point.x() * s->x(), point.y() * s->y()));
    });
    updateMarks();
    updateSelectionMarks();
}

void MapPicker::setDataset(const Matrix& dataset)
{
    // Both generations move on, so an index or mean still on its way for the former dataset is
    // dropped. No index is built here; m_indexRequested is false, so the next setMap builds one
    // even for the same columns.
    ++m_indexGeneration;
    ++m_meanGeneration;
    m_dataset = dataset;
    m_profiles = std::make_unique<RowProfiles>(dataset);
    m_index = CellRowIndex();
    m_indexReady = false;
    m_indexRequested = false;
    m_pins.clear();
    m_selection.clear();
    m_followed.reset();
    m_panel->setDataset(dataset);
    updateMarks();
    updateSelectionMarks();
}

void MapPicker::setMap(const QString& xColumn, const QString& yColumn, const QString& colorColumn,
                       bool leaveOutUnreadable)
{
    // Only the X and Y columns and the choice to leave out unreadable rows decide where rows lie;
    // a change of colour column alone keeps pins and selection.
    const bool samePlaces = xColumn == m_x && yColumn == m_y && leaveOutUnreadable == m_leaveOutUnreadable;
    m_x = xColumn;
    m_y = yColumn;
    m_color = colorColumn;
    m_leaveOutUnreadable = leaveOutUnreadable;
    m_selection.setLeaveOutUnreadable(leaveOutUnreadable);
    if (!samePlaces) {
        // Other columns place the rows elsewhere: what was picked no longer lies there.
        ++m_meanGeneration;
        const bool hadSelection = !m_selection.isEmpty();
        m_pins.clear();
        m_selection.clear();
        m_panel->setPins({});
        m_panel->clearSpectrum();
        // Listeners holding the former selection's rows hear it emptied; without a selection there
        // is nothing to tell.
        if (hadSelection)
            emit selectedRowsChanged({});
    }
    // The legend gives each pin the value of the colour column now shown.
    for (Pin& pin : m_pins)
        pin.label = pinLabel(pin.cell, pin.row);
    updateMarks();
    updateSelectionMarks();
    // The index depends on where the rows lie only: a map in another colour keeps the one built
    // or being built for this dataset.
    if (samePlaces && m_indexRequested)
        return;
    m_indexReady = false;
    const quint64 generation = ++m_indexGeneration;
    // Without a dataset nothing is requested, so a later setMap with the same columns still builds
    // the index.
    m_indexRequested = !m_dataset.isNull();
    if (m_dataset.isNull())
        return;
    // The job captures a Matrix by value and the column names by value, never the members, which
    // the GUI thread may change while it runs.
    const Matrix dataset = m_dataset;
    enqueue(JobKind::Index, [this, generation, dataset, xColumn, yColumn, leaveOutUnreadable] {
        Built built;
        try {
            built.index = CellRowIndex::build(dataset, xColumn, yColumn, leaveOutUnreadable);
        } catch (const CommonException& e) {
            built.error = e.message();
        } catch (const std::bad_alloc&) {
            built.error = QStringLiteral("not enough memory for the cell index");
        }
        // Appended under the mutex collectResults swaps with, tagged with the generation current
        // when the job was queued.
        std::lock_guard<std::mutex> lock(m_workMutex);
        m_builtIndexes.emplace_back(generation, std::move(built));
    });
}

// One scale per axis, (1, 1) without a scale function. It gives none when either scale is zero or
// not finite, since cellOfValue divides by them.
std::optional<QPointF> MapPicker::scales() const
{
    const QPointF s = m_scales ? m_scales() : QPointF(1.0, 1.0);
    if (!std::isfinite(s.x()) || !std::isfinite(s.y()) || s.x() == 0.0 || s.y() == 0.0)
        return std::nullopt;
    return s;
}

std::optional<MapPicker::Cell> MapPicker::cellOfValue(const QPointF& value) const
{
    const std::optional<QPointF> s = scales();
    if (!s || !std::isfinite(value.x()) || !std::isfinite(value.y()))
        return std::nullopt;
    // A cell is centred on its coordinate times the scale and one scale wide.
    const double x = std::floor(value.x() / s->x() + 0.5);
    const double y = std::floor(value.y() / s->y() + 0.5);
    // A limit above qint64's range only where the cast would fail; below it the floor fits.
    if (std::abs(x) > coordinateLimit || std::abs(y) > coordinateLimit)
        return std::nullopt;
    return Cell{qint64(x), qint64(y)};
}

// Converts view widget pixels to scene coordinates, then to the plotting area's own coordinates,
// which valueAt, boundingRect and the overlay all use.
QPointF MapPicker::areaPoint(const QPoint& viewPoint) const
{
    return m_view->viewport()->mapFromScene(m_view->surface()->mapToScene(viewPoint));
}

std::optional<MapPicker::Cell> MapPicker::cellAt(const QPoint& viewPoint) const
{
    if (!m_view || !m_view->surface() || !m_view->viewport())
        return std::nullopt;
    const QPointF area = areaPoint(viewPoint);
    // Outside the plotting area there is no cell, so presses on the axes or the legend pick
    // nothing.
    if (!m_view->viewport()->boundingRect().contains(area))
        return std::nullopt;
    return cellOfValue(m_view->valueAt(area));
}

QRectF MapPicker::cellArea(const Cell& cell)
{
    // A cell spans one unit around its index, e.g. cell (3, -2) covers x 2.5 to 3.5 and y -2.5 to
    // -1.5.
    return QRectF(double(cell.x) - 0.5, double(cell.y) - 0.5, 1.0, 1.0);
}

// Returns false when nothing new is shown: the panel is unavailable, the index is not ready, the
// cell has no row (the panel is then cleared with a title saying so), or the row's spectrum cannot
// be read.
bool MapPicker::showCell(const Cell& cell)
{
    if (!m_panel->isAvailable())
        return false;
    if (!m_indexReady) {
        emit message(QStringLiteral("The map's cells are still being indexed: try again in a moment"));
        return false;
    }
    const qint64 row = m_index.rowAt(cell.x, cell.y);
    if (row < 0) {
        const QString title = QStringLiteral("No row at %1").arg(cellText(cell));
        m_panel->clearSpectrum(title);
        emit spectrumShown(title);
        return false;
    }
    QVector<QPointF> points;
    try {
        points = m_profiles->spectrum(row);
    } catch (const CommonException& e) {
        emit message(e.message());
        return false;
    }
    const QString title = m_index.describe(cell.x, cell.y);
    m_panel->showSpectrum(title, points);
    emit spectrumShown(title);
    return true;
}

// A value that converts to a number and is not stored as a string is shown with six significant
// digits (1234567 gives "1.23457e+06"). Strings, even numeric ones, are shown as stored. The
// result is empty when no colour column is in the metadata.
QString MapPicker::colourValue(qint64 row) const
{
    const MetadataTable& table = m_dataset.metadata();
    if (m_color.isEmpty() || !table.hasColumn(m_color))
        return QString();
    const QVariant value = table.value(row, m_color);
    bool number = false;
    const double v = value.toDouble(&number);
    return number && value.userType() != QMetaType::QString ? QString::number(v, 'g', 6) : value.toString();
}

QString MapPicker::pinLabel(const Cell& cell, qint64 row) const
{
    const QString value = colourValue(row);
    return value.isEmpty() ? cellText(cell) : cellText(cell) + QLatin1Char(' ') + value;
}

// Toggles a pin. When the pins are full, the oldest, at the front, is dropped before the colour is
// chosen, so its colour is free again for the new pin.
bool MapPicker::pinCell(const Cell& cell)
{
    if (!m_panel->isAvailable())
        return false;
    if (!m_indexReady) {
        emit message(QStringLiteral("The map's cells are still being indexed: try again in a moment"));
        return false;
    }
    // A pinned cell clicked again is unpinned.
    for (int i = 0; i < m_pins.size(); ++i) {
        if (m_pins[i].cell == cell) {
            m_pins.removeAt(i);
            emit message(QStringLiteral("Unpinned the spectrum at %1").arg(cellText(cell)));
            updateMarks();
            return true;
        }
    }
    const qint64 row = m_index.rowAt(cell.x, cell.y);
    if (row < 0) {
        emit message(QStringLiteral("No row at %1 to pin").arg(cellText(cell)));
        return false;
    }
    Pin pin;
    pin.cell = cell;
    pin.row = row;
    try {
        pin.points = m_profiles->spectrum(row);
    } catch (const CommonException& e) {
        emit message(e.message());
        return false;
    }
    QString replaced;
    if (m_pins.size() >= maxPins) {
        replaced = cellText(m_pins.front().cell);
        m_pins.removeFirst();
    }
    // Takes the first palette colour that no remaining pin has, so a freed colour is reused before
    // later ones.
    for (const QColor& colour : pinColours) {
        const bool used = std::any_of(m_pins.begin(), m_pins.end(), [&](const Pin& p) { return p.colour == colour; });
        if (!used) {
            pin.colour = colour;
            break;
        }
    }
    pin.label = pinLabel(cell, row);
    m_pins.append(pin);
    updateMarks();
    if (!replaced.isEmpty())
        emit message(QStringLiteral("%1 spectra are pinned at most: the oldest, at %2, made room for %3")
                         .arg(maxPins)
                         .arg(replaced, cellText(cell)));
    else
        emit message(QStringLiteral("Pinned the spectrum at %1 (%2 of %3; Esc clears the pins)")
                         .arg(cellText(cell))
                         .arg(m_pins.size())
                         .arg(maxPins));
    return true;
}

void MapPicker::clearPins()
{
    if (m_pins.isEmpty())
        return;
    m_pins.clear();
    updateMarks();
    emit message(QStringLiteral("Pins cleared"));
}

// Pushes the pins to the panel's curves and to the overlay's outlines in the same order. It runs
// after every change to m_pins.
void MapPicker::updateMarks()
{
    QVector<ProfilePanel::Curve> curves;
    QVector<MapOverlay::Mark> marks;
    for (const Pin& pin : qAsConst(m_pins)) {
        curves.append({pin.label, pin.colour, pin.points});
        marks.append({cellArea(pin.cell), pin.colour});
    }
    m_panel->setPins(curves);
    if (m_overlay)
        m_overlay->setMarks(marks);
}

void MapPicker::updateSelectionMarks()
{
    if (!m_overlay)
        return;
    QVector<QRectF> areas;
    // Each rectangle of cell indices becomes the union of its corner cells' areas: left 1, right
    // 3, bottom 0, top 2 gives x 0.5 to 3.5 and y -0.5 to 2.5.
    for (const CellSelection::Rectangle& r : m_selection.rectangles())
        areas.append(cellArea(Cell{r.left, r.bottom}).united(cellArea(Cell{r.right, r.top})));
    m_overlay->setSelection(areas);
}

void MapPicker::setSelectMode(bool on)
{
    // Switching mode drops any press or drag half done, so a release in the other mode does not
    // finish it.
    m_selectMode = on;
    m_press.reset();
    m_bandStart.reset();
    if (m_overlay)
        m_overlay->setRubberBand(std::nullopt);
    if (auto* widget = qobject_cast<QWidget*>(m_filtered.data())) {
        if (on)
            widget->setCursor(Qt::CrossCursor);
        else
            widget->unsetCursor();
    }
}

// Replaces or extends the selection and starts its mean. The generation moves on even when nothing
// is computed, so a mean still running for the former selection is dropped.
void MapPicker::selectCells(const Cell& from, const Cell& to, bool add)
{
    if (!add)
        m_selection.clear();
    m_selection.add(from.x, from.y, to.x, to.y);
    updateSelectionMarks();
    const quint64 generation = ++m_meanGeneration;
    // Without a dataset or an available panel the rectangle is still drawn, but no mean is
    // computed.
    if (m_dataset.isNull() || !m_panel->isAvailable())
        return;
    const Matrix dataset = m_dataset;
    const CellSelection selection = m_selection;
    const QString x = m_x, y = m_y;
    // Captures the dataset, a copy of the selection and the column names, so a worker run reads
    // none of the members.
    auto compute = [dataset, selection, x, y] {
        Mean mean;
        try {
            mean.rows = selection.rows(dataset, x, y);
            mean.statistics = RowProfiles(dataset).statistics(mean.rows);
        } catch (const CommonException& e) {
            mean.error = e.message();
        } catch (const std::bad_alloc&) {
            mean.error = QStringLiteral("not enough memory for the selection's mean");
        }
        return mean;
    };
    // Datasets of up to m_backgroundRows rows are averaged at once on the GUI thread; larger ones
    // go to the worker, and the panel says so meanwhile.
    if (qint64(dataset.rows()) <= m_backgroundRows) {
        showMean(compute());
        return;
    }
    m_panel->clearSpectrum(QStringLiteral("Computing the mean of the selection..."));
    enqueue(JobKind::Mean, [this, generation, compute] {
        Mean mean = compute();
        std::lock_guard<std::mutex> lock(m_workMutex);
        m_means.emplace_back(generation, std::move(mean));
    });
}

// On error the panel is cleared and the rows are reported as none. Otherwise the title counts the
// rows averaged, with English digit grouping (1234 gives "1,234"), and the rows go out through
// selectedRowsChanged.
void MapPicker::showMean(const Mean& mean)
{
    if (!mean.error.isEmpty()) {
        m_panel->clearSpectrum(QStringLiteral("No mean: %1").arg(mean.error));
        emit message(mean.error);
        emit selectedRowsChanged({});
        emit selectionShown(m_panel->title());
        return;
    }
    const qint64 rows = mean.statistics.rows;
    QString title;
    if (rows == 0) {
        title = QStringLiteral("No rows in the selection");
        m_panel->clearSpectrum(title);
    } else {
        // Every row whose coordinates lie in the selection, not only the row each cell shows.
        title = rows == 1 ? QStringLiteral("mean of 1 row (all rows in the selection)")
                          : QStringLiteral("mean of %1 rows ± 1 sd (all rows in the selection)")
                                .arg(QLocale(QLocale::English).toString(rows));
        m_panel->showStatistics(title, mean.statistics);
    }
    emit selectedRowsChanged(mean.rows);
    emit spectrumShown(title);
    emit selectionShown(title);
}

void MapPicker::clearSelection()
{
    // The generation moves on before the empty check, so a pending mean is dropped even when no
    // rectangle is left to clear.
    ++m_meanGeneration;
    if (m_selection.isEmpty())
        return;
    m_selection.clear();
    updateSelectionMarks();
    m_panel->clearSpectrum();
    emit selectedRowsChanged({});
    emit selectionShown(QString());
}

// Installed on the application and on the view's viewport. Key presses come from anywhere, and
// only a fresh Ctrl press outside select mode matters. Mouse events count only on the viewport and
// are consumed only in select mode.
bool MapPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Control && !key->isAutoRepeat() && !m_selectMode)
            followCursor();
        return false;
    }
    if (watched != m_filtered || !m_view || !m_view->surface() || !m_view->viewport())
        return false;
    return m_selectMode ? selectEvent(event) : mapEvent(event);
}

// Shows the cell under the pointer as soon as Ctrl goes down, without waiting for a move. A cell
// already followed is not shown again.
void MapPicker::followCursor()
{
    auto* viewport = qobject_cast<QWidget*>(m_filtered.data());
    if (!viewport || !viewport->isVisible() || !m_view || !m_view->surface() || !m_view->viewport())
        return;
    const QPoint pos = viewport->mapFromGlobal(QCursor::pos());
    if (!viewport->rect().contains(pos))
        return;
    const auto cell = cellAt(pos);
    if (cell && (!m_followed || *m_followed != *cell)) {
        m_followed = cell;
        showCell(*cell);
    }
}

bool MapPicker::mapEvent(QEvent* event)
{
    // Never consumes: the chart pans and zooms as before; a press and release in one place is
    // a click.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A Shift-press or another button cancels the pending click.
        if (mouse->button() == Qt::LeftButton && !(mouse->modifiers() & Qt::ShiftModifier))
            m_press = mouse->pos();
        else
            m_press.reset();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_press)
            break;
        // Moving less than the platform's drag distance counts as a click: with a distance of 10,
        // a release 3 right and 4 down (7) is a click.
        const bool click = (mouse->pos() - *m_press).manhattanLength() < QApplication::startDragDistance();
        m_press.reset();
        if (!click)
            break;
        if (const auto cell = cellAt(mouse->pos())) {
            if (mouse->modifiers() & Qt::ControlModifier)
                pinCell(*cell);
            else
                showCell(*cell);
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Releasing Ctrl or holding a button ends the follow, so the next Ctrl-hover shows its
        // cell again even if it is the same one.
        if (!(mouse->modifiers() & Qt::ControlModifier) || mouse->buttons() != Qt::NoButton) {
            m_followed.reset();
            break;
        }
        const auto cell = cellAt(mouse->pos());
        if (cell && (!m_followed || *m_followed != *cell)) {
            m_followed = cell;
            showCell(*cell);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

bool MapPicker::selectEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPointF area = areaPoint(mouse->pos());
        if (!m_view->viewport()->boundingRect().contains(area))
            return false;
        m_press = mouse->pos();
        m_pressAdds = mouse->modifiers() & Qt::ControlModifier;
        // The start is kept as a chart value and turned into a cell only at release.
        m_bandStart = m_view->valueAt(area);
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_press || !m_bandStart)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF value = m_view->valueAt(areaPoint(mouse->pos()));
        const std::optional<QPointF> s = scales();
        // The rubber band is kept in X and Y units (chart values divided by the scales), the units
        // the overlay maps at each paint.
        if (m_overlay && s && std::isfinite(value.x()) && std::isfinite(value.y()))
            m_overlay->setRubberBand(QRectF(QPointF(m_bandStart->x() / s->x(), m_bandStart->y() / s->y()),
                                            QPointF(value.x() / s->x(), value.y() / s->y()))
                                         .normalized());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_press || !m_bandStart)
            return false;
        if (m_overlay)
            m_overlay->setRubberBand(std::nullopt);
        const bool click = (mouse->pos() - *m_press).manhattanLength() < QApplication::startDragDistance();
        const QPointF start = *m_bandStart;
        const bool adds = m_pressAdds;
        m_press.reset();
        m_bandStart.reset();
        if (click) {
            // A click inside the selection keeps it; outside, a plain one clears it.
            const auto at = cellAt(mouse->pos());
            if (!adds && (!at || !m_selection.contains(at->x, at->y)))
                clearSelection();
            return true;
        }
        // A drag may end beyond the plotting area: the rectangle reaches as far as the pointer went.
        const auto end = cellOfValue(m_view->valueAt(areaPoint(mouse->pos())));
        // Both ends must give a finite cell within the limit, or the drag selects nothing.
        const auto from = cellOfValue(start);
        if (from && end)
            selectCells(*from, *end, adds);
        return true;
    }
    // Consumed, so the chart never sees a double click while selecting.
    case QEvent::MouseButtonDblClick:
        return true; // no autoscale in the middle of selecting
    default:
        return false;
    }
}
