#include "host/reading/DatasetReader.h"

#include "data/CommonException.h"
#include "host/reading/ColumnBuilders.h"
#include "host/reading/DatasetLayout.h"
#include "host/reading/DatasetMerge.h"
#include "host/reading/FileSource.h"
#include "host/reading/RecordChunker.h"
#include "host/reading/RecordParser.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

// The header and the rows after it that choose the delimiter are looked for in this much.
constexpr qint64 sampleBytes = 1 << 20;

CommonException readError(const QString& fileName, qint64 line, const QString& reason)
{
    if (line > 0)
        return CommonException(QStringLiteral("%1: line %2: %3").arg(fileName).arg(line).arg(reason));
    return CommonException(QStringLiteral("%1: %2").arg(fileName, reason));
}

// The dataset's size: the spectral values (in the numbers file) and the metadata cells.
CommonException memoryError(const QString& fileName, qint64 rows, const DatasetLayout& layout)
{
    const double rowBytes = 4.0 * static_cast<double>(layout.leadingRow.size()) + 9.0 * layout.metadataColumns;
    const double gigabytes = static_cast<double>(rows) * rowBytes / 1e9;
    return CommonException(QStringLiteral("%1: not enough memory for %2 rows x %3 spectral columns (about %4 GB)")
                               .arg(fileName)
                               .arg(rows)
                               .arg(layout.leadingRow.size())
                               .arg(QString::number(gigabytes, gigabytes < 10 ? 'g' : 'f', gigabytes < 10 ? 2 : 0)));
}

qint64 physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    return pages > 0 && page > 0 ? static_cast<qint64>(pages) * page : std::numeric_limits<qint64>::max();
}

// A text cell becomes a QString, whose size is an int: no field may be longer.
DatasetReader::Limits clamped(DatasetReader::Limits limits)
{
    limits.fieldBytes = qBound<qint64>(1, limits.fieldBytes, std::numeric_limits<int>::max());
    limits.recordBytes = std::max<qint64>(limits.recordBytes, 1);
    return limits;
}

// One chunk of records on its way: read by the calling thread, parsed by a helper, merged.
struct Job
{
    RecordChunker::Chunk input;
    std::unique_ptr<ColumnBuilders> output;
    qint64 bytes = 0; // of the file
    std::atomic<bool> parsed{false};
    qint64 lines = 0; // line ends of the chunk, once merged
};

// One read: the calling thread reads chunks and reports progress, the helpers parse them, and
// whoever finds the merge free moves the parsed chunks, in file order, into the dataset.
class ReadRun
{
public:
    ReadRun(ByteSource& source, const QString& fileName, const DatasetReader::Progress& progress,
            const std::atomic<bool>* cancel, const DatasetReader::Limits& limits)
        : m_source(source)
        , m_fileName(fileName)
        , m_progress(progress)
        , m_cancel(cancel)
        , m_limits(clamped(limits))
        , m_size(source.size())
        , m_budget(limits.memoryBytes > 0 ? limits.memoryBytes : physicalMemory())
    {
    }

    Matrix run();

private:
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    void report(double fraction)
    {
        if (m_progress)
            m_progress(fraction);
    }
    void reportParsed()
    {
        if (m_size > 0)
            report(0.9 * static_cast<double>(m_headerBytes + m_parsedBytes.load()) / static_cast<double>(m_size));
    }
    qint64 chunkBytes() const;
    void readHeader(RecordChunker& chunker);
    void parseChunks(RecordChunker& chunker);
    void work(RecordChunker& chunker);
    void parse(std::size_t index, Job& job, RecordChunker& chunker);
    void merge(); // needs m_mergeMutex
    qint64 estimatedRows() const;

    ByteSource& m_source;
    const QString m_fileName;
    const DatasetReader::Progress& m_progress;
    const std::atomic<bool>* m_cancel;
    const DatasetReader::Limits m_limits;
    const qint64 m_size; // -1 for a stream
    const qint64 m_budget;

    DatasetLayout m_layout;
    qint64 m_headerLines = 0; // line ends before the first row
    qint64 m_headerBytes = 0;
    std::unique_ptr<DatasetMerge> m_merge;

    std::mutex m_jobsMutex; // guards m_jobs, m_todo, m_noMore and m_merged
    std::condition_variable m_jobsChanged;
    std::deque<std::unique_ptr<Job>> m_jobs; // every chunk read so far, in file order
    std::deque<std::size_t> m_todo;          // chunks waiting for a helper
    bool m_noMore = false;
    std::size_t m_merged = 0; // chunks moved into the dataset
    // Builders of merged chunks, for the next chunks to parse into: their storage is already
    // faulted in and sized for a chunk.
    std::vector<std::unique_ptr<ColumnBuilders>> m_spare;

    std::mutex m_mergeMutex; // guards m_merge, m_mergedBytes and m_memoryRows
    qint64 m_mergedBytes = 0;
    qint64 m_memoryRows = 0; // rows estimated when the cells outgrew the budget

    std::atomic<qint64> m_parsedBytes{0};
    std::atomic<std::size_t> m_firstFailed{std::numeric_limits<std::size_t>::max()};
    std::atomic<bool> m_stop{false};
    std::mutex m_errorMutex;    // guards m_error
    std::exception_ptr m_error; // the first exception of a helper
};

qint64 ReadRun::chunkBytes() const
{
    if (m_limits.chunkBytes > 0)
        return m_limits.chunkBytes;
    // Enough chunks for every thread even in a small file, few enough to cost nothing.
    if (m_size < 0)
        return 4 << 20;
    return qBound<qint64>(256 << 10, m_size / 16, 4 << 20);
}

void ReadRun::readHeader(RecordChunker& chunker)
{
    for (qint64 want = sampleBytes;; want *= 2) {
        const char* begin;
        const char* end;
        if (!chunker.peek(want, &begin, &end) || cancelled())
            throw DatasetReader::Cancelled();
        const bool whole = end - begin < want; // the source ended
        const char* p = begin;
        if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3; // byte order mark
        // The header: the first record that is not blank.
        qint64 lines = 0;
        {
            const char* q = p;
            RecordParser::Fields fields;
            const RecordParser probe(',');
            while (probe.next(q, end, fields, lines) == RecordParser::Blank) {
                p = q;
                m_headerLines = lines;
            }
        }
        if (p >= end && whole)
            throw readError(m_fileName, 0, QStringLiteral("no header row"));
        if (!whole && (p >= end || !RecordParser::lastRecordEnd(p, end))) {
            if (end - begin > m_limits.recordBytes)
                throw readError(m_fileName, m_headerLines + 1,
                                ColumnBuilders::tooLongReason(m_limits.recordBytes, false));
            continue; // the header goes on past what was read
        }
        m_layout.delimiter = DatasetLayout::chooseDelimiter(p, end);
        const qint64 line = m_headerLines + 1;
        const QString refused = m_layout.readHeader(p, end, m_headerLines);
        if (!refused.isEmpty())
            throw readError(m_fileName, line, refused);
        m_headerBytes = p - begin;
        chunker.skip(m_headerBytes);
        return;
    }
}

qint64 ReadRun::estimatedRows() const
{
    const qint64 rows = m_merge ? m_merge->rows() : 0;
    if (m_size <= 0 || m_mergedBytes <= 0)
        return rows;
    const double perByte = static_cast<double>(rows) / static_cast<double>(m_mergedBytes);
    return std::max(rows, static_cast<qint64>(perByte * static_cast<double>(m_size - m_headerBytes) + 0.5));
}

void ReadRun::merge()
{
    for (;;) {
        Job* job;
        {
            std::lock_guard<std::mutex> lock(m_jobsMutex);
            if (m_merged >= m_jobs.size() || !m_jobs[m_merged]->parsed.load(std::memory_order_acquire))
                return;
            job = m_jobs[m_merged].get();
        }
        if (!job->output->complete())
            return; // refused or stopped: the read ends with an error
        const bool first = m_mergedBytes == 0;
        m_mergedBytes += job->bytes;
        if (first && m_size > 0 && job->bytes > 0) {
            // Room for the rows the file holds if it goes on as it starts, never beyond the budget.
            const double rows = static_cast<double>(job->output->rows()) * static_cast<double>(m_size - m_headerBytes)
                                / static_cast<double>(job->bytes);
            const double most = static_cast<double>(m_budget)
                                / static_cast<double>(std::max<qint64>(m_merge->rowBytes(), 1));
            m_merge->reserve(static_cast<qint64>(std::min(rows * 1.0625, most)));
        }
        m_merge->append(*job->output, m_fileName);
        job->lines = job->output->lines();
        job->input = RecordChunker::Chunk();
        {
            std::lock_guard<std::mutex> lock(m_jobsMutex);
            m_spare.push_back(std::move(job->output));
            ++m_merged;
        }
        m_jobsChanged.notify_all();
        // Decided from the rows the file will hold as soon as the first chunk tells.
        const qint64 rows = estimatedRows();
        if (static_cast<double>(rows) * static_cast<double>(m_merge->rowBytes()) > static_cast<double>(m_budget)) {
            m_memoryRows = rows;
            m_stop = true;
            m_jobsChanged.notify_all();
            return;
        }
    }
}

void ReadRun::parse(std::size_t index, Job& job, RecordChunker& chunker)
{
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        if (!m_spare.empty()) {
            job.output = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    if (job.output)
        job.output->reset();
    else
        job.output = std::make_unique<ColumnBuilders>(m_layout, m_limits.fieldBytes);
    const char* begin = job.input.buffer.data();
    const char* end = begin + job.input.buffer.size;
    if (job.input.tooLong) {
        job.output->refuse(ColumnBuilders::tooLongReason(
            job.input.fieldTooLong ? m_limits.fieldBytes : m_limits.recordBytes, job.input.fieldTooLong));
    } else if (index < m_firstFailed.load()) {
        const char* reached = begin;
        job.output->parse(begin, end, [&](const char* position) {
            m_parsedBytes += position - reached;
            reached = position;
            return !m_stop.load() && !cancelled() && m_firstFailed.load() > index;
        });
        m_parsedBytes += end - reached;
    }
    // The text is parsed: only the cells are kept.
    chunker.recycle(std::move(job.input.buffer));
    job.input.buffer = RecordChunker::Buffer();
    if (job.output->failed()) {
        std::size_t expected = m_firstFailed.load();
        while (index < expected && !m_firstFailed.compare_exchange_weak(expected, index)) {
        }
    }
    job.parsed.store(true, std::memory_order_release);
}

void ReadRun::work(RecordChunker& chunker)
{
    for (;;) {
        std::size_t index;
        Job* job;
        {
            std::unique_lock<std::mutex> lock(m_jobsMutex);
            m_jobsChanged.wait(lock, [this] { return m_stop.load() || !m_todo.empty() || m_noMore; });
            if (m_stop.load() || m_todo.empty())
                return;
            index = m_todo.front();
            m_todo.pop_front();
            job = m_jobs[index].get();
        }
        parse(index, *job, chunker);
        {
            std::unique_lock<std::mutex> lock(m_mergeMutex, std::try_to_lock);
            if (lock.owns_lock())
                merge();
        }
        m_jobsChanged.notify_all();
    }
}

// The helper threads of one read: stopped, woken and joined however the read ends.
class Helpers
{
public:
    Helpers(std::atomic<bool>& stop, std::mutex& mutex, std::condition_variable& changed)
        : m_stop(stop)
        , m_mutex(mutex)
        , m_changed(changed)
    {
    }
    ~Helpers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        join();
    }
    template <typename F>
    void start(F&& f)
    {
        m_threads.emplace_back(std::forward<F>(f));
    }
    void join()
    {
        for (std::thread& thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

private:
    std::atomic<bool>& m_stop;
    std::mutex& m_mutex;
    std::condition_variable& m_changed;
    std::vector<std::thread> m_threads;
};

void ReadRun::parseChunks(RecordChunker& chunker)
{
    const int threads = qBound(1, QThread::idealThreadCount(), 8);
    const std::size_t inFlight = static_cast<std::size_t>(2 * threads + 2);
    const RecordParser parser(m_layout.delimiter);
    Helpers helpers(m_stop, m_jobsMutex, m_jobsChanged);
    for (int t = 0; t < threads; ++t) {
        helpers.start([this, &chunker] {
            try {
                work(chunker);
            } catch (...) {
                {
                    std::lock_guard<std::mutex> lock(m_errorMutex);
                    if (!m_error)
                        m_error = std::current_exception();
                }
                std::lock_guard<std::mutex> lock(m_jobsMutex);
                m_stop = true;
                m_jobsChanged.notify_all();
            }
        });
    }
    for (;;) {
        {
            // Memory holds the chunks in flight, not the file: wait for a free place.
            std::unique_lock<std::mutex> lock(m_jobsMutex);
            while (m_jobs.size() - m_merged >= inFlight && !m_stop.load() && !cancelled()
                   && m_firstFailed.load() == std::numeric_limits<std::size_t>::max()) {
                m_jobsChanged.wait_for(lock, std::chrono::milliseconds(50));
                lock.unlock();
                reportParsed();
                lock.lock();
            }
        }
        if (m_stop.load() || cancelled() || m_firstFailed.load() != std::numeric_limits<std::size_t>::max())
            break;
        auto job = std::make_unique<Job>();
        if (!chunker.next(parser, job->input))
            break;
        job->bytes = job->input.buffer.size;
        {
            std::lock_guard<std::mutex> lock(m_jobsMutex);
            m_todo.push_back(m_jobs.size());
            m_jobs.push_back(std::move(job));
        }
        m_jobsChanged.notify_one();
        reportParsed();
    }
    {
        std::unique_lock<std::mutex> lock(m_jobsMutex);
        m_noMore = true;
        // Wait for the chunks read: when one is refused, those before it still tell the lines.
        while (!m_stop.load() && !cancelled()) {
            bool done = true;
            const std::size_t failed = m_firstFailed.load();
            for (std::size_t k = m_merged; k < m_jobs.size() && k <= failed; ++k)
                done = done && m_jobs[k]->parsed.load();
            if (done)
                break;
            m_jobsChanged.wait_for(lock, std::chrono::milliseconds(50));
            lock.unlock();
            reportParsed();
            lock.lock();
        }
    }
    m_jobsChanged.notify_all();
    helpers.join();
}

Matrix ReadRun::run()
{
    report(0.0);
    RecordChunker chunker(m_source, chunkBytes(), m_limits.fieldBytes, m_limits.recordBytes);
    readHeader(chunker);
    m_merge = std::make_unique<DatasetMerge>(m_layout);
    m_merge->start(m_fileName);
    try {
        parseChunks(chunker);
        if (m_error)
            std::rethrow_exception(m_error);
        if (cancelled() || chunker.stopped())
            throw DatasetReader::Cancelled();
        {
            std::lock_guard<std::mutex> lock(m_mergeMutex);
            merge();
        }
        if (m_memoryRows > 0)
            throw memoryError(m_fileName, m_memoryRows, m_layout);
        if (m_merged < m_jobs.size()) {
            // A fault in bytes that another program changed meanwhile is that change.
            m_source.checkUnchanged();
            qint64 line = m_headerLines;
            for (const std::unique_ptr<Job>& job : m_jobs) {
                if (job->output && job->output->failed())
                    throw readError(m_fileName, line + job->output->failureLine(), job->output->failureReason());
                line += job->lines;
            }
            throw DatasetReader::Cancelled(); // stopped without a fault: only a cancel stops a chunk
        }
        m_jobs.clear();
        m_spare.clear();
        report(0.9);
        // Everything parsed: now the dataset is made and filled, or not at all.
        Matrix matrix = m_merge->finish(m_fileName);
        m_merge.reset();
        // The helpers' heaps hold the chunks' freed cells: give them back before the dataset is
        // used, or they stay resident beside whatever the mapping allocates next.
        malloc_trim(0);
        report(1.0);
        return matrix;
    } catch (const std::bad_alloc&) {
        m_jobs.clear();
        throw memoryError(m_fileName, estimatedRows(), m_layout);
    }
}

} // namespace

const char* DatasetReader::Cancelled::what() const noexcept
{
    return "reading the dataset was cancelled";
}

Matrix DatasetReader::read(const QString& fileName, const Progress& progress, const std::atomic<bool>* cancel)
{
    return read(fileName, progress, cancel, Limits());
}

Matrix DatasetReader::read(const QString& fileName, const Progress& progress, const std::atomic<bool>* cancel,
                           const Limits& limits)
{
    FileSource source(
        fileName, [cancel] { return cancel && cancel->load(); }, limits.firstByteWaitMs);
    return read(source, fileName, progress, cancel, limits);
}

Matrix DatasetReader::read(ByteSource& source, const QString& fileName, const Progress& progress,
                           const std::atomic<bool>* cancel, const Limits& limits)
{
    return ReadRun(source, fileName, progress, cancel, limits).run();
}
