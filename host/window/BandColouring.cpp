#include "host/window/BandColouring.h"

#include "data/AlgorithmOperationStopped.h"
#include "data/CommonException.h"
#include "host/analysis/BandColumn.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

// One run: the band's column computed by the operation, and how its task ended, guarded for the
// hand-over from the pool thread (a standard mutex, which ThreadSanitizer sees, unlike Qt's).
class BandColouring::Job : public BandColumn
{
public:
    enum Outcome { Computed, Stopped, Failed };

    Job(const Matrix& dataset, const Band& band, quint64 generation)
        : dataset(dataset)
        , band(band)
        , generation(generation)
    {
        setMatrix(dataset);
        setBand(band);
    }

    // Also honours a stop asked for before the task started: start() sets the operation's own
    // flag again, so that stop alone would be lost.
    void cancel()
    {
        cancelled = true;
        stop();
    }

    const Matrix dataset;
    const Band band;
    const quint64 generation;
    std::atomic<bool> cancelled{false};
    double shownProgress = 0.0; // GUI thread

    std::mutex endMutex; // guards the two below
    Outcome outcome = Stopped;
    QString error;

protected:
    void processEvents() override
    {
        if (cancelled)
            throw AlgorithmOperationStopped();
        BandColumn::processEvents();
    }
};

BandColouring::BandColouring(QObject* parent)
    : QObject(parent)
{
}

BandColouring::~BandColouring()
{
    for (const auto& job : m_jobs)
        job->cancel();
    // The tasks reach their next checkpoint and end; their reports, posted to this object, go
    // with it.
    std::unique_lock<std::mutex> lock(m_tasksMutex);
    m_tasksChanged.wait(lock, [this] { return m_tasks == 0; });
}

QString BandColouring::takeNote()
{
    QString note;
    note.swap(m_note);
    return note;
}

bool BandColouring::start(const Matrix& dataset, const Band& band)
{
    // Decided before anything changes: a band without a spectral column leaves the running one.
    try {
        if (dataset.isNull())
            throw CommonException(QStringLiteral("no dataset is open"));
        BandColumn::select(dataset, band);
    } catch (const CommonException& e) {
        emit refused(QStringLiteral("Cannot colour by the band %1: %2").arg(band.columnName(), e.message()));
        return false;
    }
    abandonRunning();
    m_lastBand = band;
    m_hasLastBand = true;
    m_note.clear();

    static quint64 generations = 0;
    m_jobs.push_back(std::make_unique<Job>(dataset, band, ++generations));
    Job* job = m_jobs.back().get();
    m_running = job;
    const quint64 generation = job->generation;
    // Progress comes from the pool thread, and a late reset to 0 from the operation's own start:
    // the bar only moves forward, and only for the run in progress.
    connect(job, &BandColumn::progressChanged, this, [this, generation](double progress) {
        if (!m_running || m_running->generation != generation || progress <= m_running->shownProgress)
            return;
        m_running->shownProgress = progress;
        emit progressChanged(progress);
    });
    {
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        ++m_tasks;
    }
    emit progressChanged(0.0);
    QThreadPool::globalInstance()->start([this, job] { work(job); });
    return true;
}

void BandColouring::stop()
{
    if (!m_running)
        return;
    abandonRunning();
    emit stopped();
}

void BandColouring::abandonRunning()
{
    if (m_running)
        m_running->cancel();
    m_running = nullptr;
    m_note.clear();
}

void BandColouring::work(Job* job)
{
    Job::Outcome outcome = Job::Failed;
    QString error;
    try {
        if (job->cancelled)
            throw AlgorithmOperationStopped();
        job->start();
        outcome = Job::Computed;
    } catch (const AlgorithmOperationStopped&) {
        outcome = Job::Stopped;
    } catch (const CommonException& e) {
        error = e.message();
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("not enough memory for a value per row");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("an unknown error");
    }
    {
        std::lock_guard<std::mutex> lock(job->endMutex);
        job->outcome = outcome;
        job->error = error;
    }
    // The ended job crosses under the mutex and the call by name carries nothing: a functor
    // would be built here and read on the GUI thread with only Qt's own locks between.
    {
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        m_ended.push_back(job);
    }
    QMetaObject::invokeMethod(this, "collectEnded", Qt::QueuedConnection);
    // Last: once the count is down the owner may be gone.
    std::lock_guard<std::mutex> lock(m_tasksMutex);
    --m_tasks;
    m_tasksChanged.notify_all();
}

void BandColouring::collectEnded()
{
    std::vector<Job*> ended;
    {
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        ended.swap(m_ended);
    }
    for (Job* job : ended)
        onEnded(job);
}

void BandColouring::onEnded(Job* job)
{
    const auto owned = std::find_if(m_jobs.begin(), m_jobs.end(), [job](const auto& j) { return j.get() == job; });
    if (owned == m_jobs.end())
        return;
    const std::unique_ptr<Job> ended = std::move(*owned);
    m_jobs.erase(owned);
    // A superseded or stopped run ends without a word: its end was told when it was left.
    if (job != m_running)
        return;
    m_running = nullptr;
    Job::Outcome outcome;
    QString error;
    {
        std::lock_guard<std::mutex> lock(job->endMutex);
        outcome = job->outcome;
        error = job->error;
    }
    const QString name = job->band.columnName();
    if (outcome == Job::Computed) {
        try {
            const BandColumn::Result result = job->result();
            BandColumn::addColumn(job->dataset, result);
            m_note = gapNote(result.rowsWithGaps, result.rowsWithoutValue);
        } catch (const std::bad_alloc&) {
            outcome = Job::Failed;
            error = QStringLiteral("not enough memory to add the column");
        }
    }
    switch (outcome) {
    case Job::Computed: {
        QString message = QStringLiteral("Band column '%1' added to the metadata; the map is coloured by it").arg(name);
        if (!m_note.isEmpty())
            message += QStringLiteral(". ") + m_note;
        emit finished(job->dataset, job->band, message);
        break;
    }
    case Job::Stopped:
        emit stopped();
        break;
    case Job::Failed:
        emit failed(QStringLiteral("No band column '%1': %2").arg(name, error));
        break;
    }
}

QString BandColouring::gapNote(qint64 rowsWithGaps, qint64 rowsWithoutValue)
{
    if (rowsWithGaps <= 0)
        return QString();
    QString note = rowsWithGaps == 1
                       ? QStringLiteral("1 row had values that are not numbers inside the band; they were left out "
                                        "of that row")
                       : QStringLiteral("%1 rows had values that are not numbers inside the band; they were left out "
                                        "of those rows")
                             .arg(rowsWithGaps);
    if (rowsWithoutValue == 1)
        note += QStringLiteral(" (1 row had no number inside the band at all and has no colour)");
    else if (rowsWithoutValue > 1)
        note +=
            QStringLiteral(" (%1 rows had no number inside the band at all and have no colour)").arg(rowsWithoutValue);
    return note;
}
