#pragma once

#include "data/Matrix.h"
#include "host/analysis/Band.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// Colours the map by a band of the spectra: computes the band's column on the thread pool (with
// progress, and stop), then adds it to the dataset's metadata on the GUI thread. One run at a
// time: a new one supersedes the running one, which ends without a word. Every other end is
// told once: finished(), refused() (before anything changed), failed() or stopped().
class BandColouring : public QObject
{
    Q_OBJECT
public:
    explicit BandColouring(QObject* parent = nullptr);
    // Stops the run and waits for its task.
    ~BandColouring() override;

    bool isRunning() const { return m_running != nullptr; }
    // The last band asked for (the dialog starts from it); null before the first.
    const Band* lastBand() const { return m_hasLastBand ? &m_lastBand : nullptr; }
    // What the last finished run has to say about rows whose band held values that are not
    // numbers, once; empty when there is nothing to say.
    QString takeNote();

    // Starts computing the band's column of `dataset`. A band that holds no spectral column of
    // the dataset is refused at once (refused(), false) and the running one, if any, goes on.
    bool start(const Matrix& dataset, const Band& band);
    // Stops the running computation; stopped() follows at once.
    void stop();

    // "12 rows had values that are not numbers inside the band; they were left out of those
    // rows", or an empty string.
    static QString gapNote(qint64 rowsWithGaps, qint64 rowsWithoutValue);

signals:
    void progressChanged(double progress);
    // The band's column was added to `dataset`'s metadata; `message` says so for the status line.
    void finished(const Matrix& dataset, const Band& band, const QString& message);
    void refused(const QString& message);
    void failed(const QString& message);
    void stopped();

private slots:
    // Tells the ends the pool's tasks handed over.
    void collectEnded();

private:
    class Job;
    // Runs on a pool thread; hands its end to the GUI thread and touches `job` no more.
    void work(Job* job);
    void onEnded(Job* job);
    // Forgets the running job (its task may still end; its report is then dropped).
    void abandonRunning();

    Job* m_running = nullptr;
    // Every job whose task has not told its end yet, and the ended ones; deleted on this thread.
    std::vector<std::unique_ptr<Job>> m_jobs;
    Band m_lastBand;
    bool m_hasLastBand = false;
    QString m_note;

    std::mutex m_tasksMutex; // guards m_tasks and m_ended
    std::condition_variable m_tasksChanged;
    int m_tasks = 0;           // tasks started on the pool that have not ended
    std::vector<Job*> m_ended; // jobs whose task ended, not yet told (owned by m_jobs)
};
