#pragma once

#include "data/Matrix.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QThread;

// Reads dataset files on a worker thread of its own, one at a time, and hands the result back on
// the GUI thread. A new load or cancel() drops the running one: its result never arrives.
// Jobs and reports cross between the threads only under this class's own mutexes.
class DatasetLoader : public QObject
{
    Q_OBJECT
public:
    explicit DatasetLoader(QObject* parent = nullptr);
    // Cancels and waits for the worker.
    ~DatasetLoader() override;

    void load(const QString& fileName);
    void cancel();
    bool isLoading() const { return m_loading; }

signals:
    void loaded(const QString& fileName, Matrix dataset);
    void failed(const QString& fileName, const QString& message);
    void cancelled(const QString& fileName);
    // 0 to 1; a negative value while the reader cannot tell how far it is.
    void progressChanged(double progress);

private slots:
    void deliverReports();

private:
    // What the worker hands to the GUI thread: progress, or the end of a load.
    struct Report
    {
        quint64 generation = 0;
        bool finished = false;
        double progress = 0.0;
        QString fileName;
        Matrix dataset;
        QString error;
    };
    struct Job
    {
        quint64 generation = 0;
        QString fileName;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    void post(Report report);
    void work(); // the worker thread's loop
    void read(const Job& job);

    QThread* m_guiThread;
    quint64 m_generation = 0; // GUI thread: the load whose reports are still wanted
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QString m_fileName;
    bool m_loading = false;

    std::mutex m_reportsMutex; // guards m_reports
    std::deque<Report> m_reports;

    std::mutex m_jobsMutex; // guards m_jobs and m_quit
    std::condition_variable m_jobsChanged;
    std::deque<Job> m_jobs;
    bool m_quit = false;
    std::thread m_worker; // last: starts once everything above exists
};
