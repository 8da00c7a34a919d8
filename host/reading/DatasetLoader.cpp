/*
 * Reads datasets away from the GUI thread. load queues a job for the one worker thread started in
 * the constructor, the worker runs DatasetReader on it and posts reports, and deliverReports hands
 * them to the GUI thread as signals. Each load raises a generation number and gets its own cancel
 * flag, so reports from an earlier or cancelled load are dropped and at most one load is in
 * progress.
 */
#include "host/reading/DatasetLoader.h"

#include "data/CommonException.h"
#include "host/reading/DatasetReader.h"

#include <QThread>

#include <exception>

DatasetLoader::DatasetLoader(QObject* parent)
    : QObject(parent)
    , m_guiThread(thread())
    , m_worker([this] { work(); })
{
}

DatasetLoader::~DatasetLoader()
{
    // Cancels the running load, then stops the worker: m_quit and the queued jobs' flags are set
    // under the jobs mutex so that the woken worker sees them, and join waits for any read in
    // progress to notice its flag.
    cancel();
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_quit = true;
        for (const Job& job : m_jobs)
            job.cancel->store(true);
    }
    m_jobsChanged.notify_all();
    m_worker.join();
}

void DatasetLoader::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_jobsMutex);
            m_jobsChanged.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            // Quitting wins over queued jobs, which are left unread.
            if (m_quit)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // A job cancelled while it was queued is skipped.
        if (!job.cancel->load())
            read(job);
    }
}

void DatasetLoader::post(Report report)
{
    {
        std::lock_guard<std::mutex> lock(m_reportsMutex);
        m_reports.push_back(std::move(report));
    }
    // The reports travel under the mutex; the queued call only wakes the GUI thread (and is
    // dropped with this object).
    QMetaObject::invokeMethod(this, "deliverReports", Qt::QueuedConnection);
}

void DatasetLoader::deliverReports()
{
    std::deque<Report> reports;
    {
        std::lock_guard<std::mutex> lock(m_reportsMutex);
        reports.swap(m_reports);
    }
    for (Report& report : reports) {
        // Reports of an older generation, or arriving after cancel, are dropped; the first
        // finished report ends the load, so a progress report queued after it is dropped too.
        if (report.generation != m_generation || !m_loading)
            continue;
        if (!report.finished) {
            emit progressChanged(report.progress);
            continue;
        }
        m_loading = false;
        if (report.error.isEmpty())
            emit loaded(report.fileName, report.dataset);
        else
            emit failed(report.fileName, report.error);
    }
}

void DatasetLoader::load(const QString& fileName)
{
    cancel();
    const quint64 generation = ++m_generation;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_fileName = fileName;
    m_loading = true;
    emit progressChanged(-1.0);

    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_jobs.push_back({generation, fileName, m_cancel});
    }
    m_jobsChanged.notify_one();
}

void DatasetLoader::read(const Job& job)
{
    Report result;
    result.generation = job.generation;
    result.finished = true;
    result.fileName = job.fileName;
    // Example: fractions 0.501 and 0.509 both give 50, so only the first is posted.
    int reported = -1; // percent, so the GUI thread gets at most a hundred updates
    const auto progress = [this, &job, &reported](double fraction) {
        const int percent = int(fraction * 100.0);
        if (percent == reported)
            return;
        reported = percent;
        Report report;
        report.generation = job.generation;
        report.progress = fraction;
        post(std::move(report));
    };
    try {
        result.dataset = DatasetReader::read(job.fileName, progress, job.cancel.get());
        // The metadata is an item model the window shows: it must live on the GUI thread.
        result.dataset.metadata().moveToThread(m_guiThread);
    } catch (const DatasetReader::Cancelled&) {
        // Cancellation posts nothing; cancel already emitted cancelled on the GUI side.
        return;
    } catch (const CommonException& e) {
        result.error = e.message();
    } catch (const std::bad_alloc&) {
        result.error = QStringLiteral("%1: not enough memory to read the file").arg(job.fileName);
    } catch (const std::exception& e) {
        result.error = QStringLiteral("%1: %2").arg(job.fileName, QString::fromUtf8(e.what()));
    }
    // A cancel that arrives after the read has finished still keeps the result from being posted.
    if (!job.cancel->load())
        post(std::move(result));
}

void DatasetLoader::cancel()
{
    if (!m_loading)
        return;
    m_loading = false;
    m_cancel->store(true);
    emit cancelled(m_fileName);
}
