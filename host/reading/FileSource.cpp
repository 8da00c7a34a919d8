#include "host/reading/FileSource.h"

#include "data/CommonException.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Steps of a wait for a stream, short enough that a stop is heard at once.
constexpr int waitStepMs = 50;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

FileSource::FileSource(const QString& fileName, std::function<bool()> stopped, int firstByteWaitMs)
    : m_fileName(fileName)
    , m_stopped(std::move(stopped))
    , m_firstByteWaitMs(firstByteWaitMs)
{
    // Not blocking: opening a FIFO that no program writes to would otherwise wait for ever.
    m_fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        throw CommonException(QStringLiteral("%1: cannot open the file: %2").arg(fileName, systemError(errno)));
    }
    if (fstat(m_fd, &m_opened) != 0) {
        const int error = errno;
        ::close(m_fd);
        throw CommonException(QStringLiteral("%1: cannot open the file: %2").arg(fileName, systemError(error)));
    }
    if (S_ISDIR(m_opened.st_mode)) {
        ::close(m_fd);
        throw CommonException(QStringLiteral("%1: is a folder, not a dataset file").arg(fileName));
    }
    // Files in /proc and the like say they are regular and empty: they are read as streams.
    m_regular = S_ISREG(m_opened.st_mode) && m_opened.st_size > 0;
    m_fifo = S_ISFIFO(m_opened.st_mode) || S_ISSOCK(m_opened.st_mode);
    m_size = m_regular ? static_cast<qint64>(m_opened.st_size) : -1;
    if (!m_fifo) {
        const int flags = fcntl(m_fd, F_GETFL);
        if (flags >= 0)
            fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (m_regular)
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileSource::~FileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileSource::changed() const
{
    throw CommonException(QStringLiteral("%1 changed while it was read").arg(m_fileName));
}

qint64 FileSource::read(char* into, qint64 capacity)
{
    if (m_fifo)
        return readStream(into, capacity);
    if (m_regular)
        capacity = std::min(capacity, m_size - m_read);
    if (capacity <= 0)
        return 0;
    for (;;) {
        const ssize_t got = ::read(m_fd, into, static_cast<std::size_t>(capacity));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw CommonException(QStringLiteral("%1: cannot read the file: %2").arg(m_fileName, systemError(errno)));
        if (got == 0 && m_regular)
            changed(); // shorter than when it was opened
        m_read += got;
        return got;
    }
}

qint64 FileSource::readStream(char* into, qint64 capacity)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const ssize_t got = ::read(m_fd, into, static_cast<std::size_t>(capacity));
        if (got > 0) {
            m_writerSeen = true;
            m_read += got;
            return got;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throw CommonException(QStringLiteral("%1: cannot read the file: %2").arg(m_fileName, systemError(errno)));
        if (m_stopped && m_stopped())
            return -1;
        if (got == 0) {
            // The end, unless no program has opened the FIFO for writing yet: that one is given
            // a while to come.
            if (m_writerSeen || waited.elapsed() >= m_firstByteWaitMs)
                return 0;
            poll(nullptr, 0, waitStepMs);
            continue;
        }
        m_writerSeen = true; // EAGAIN: a writer is there but has nothing yet
        pollfd ready{m_fd, POLLIN, 0};
        poll(&ready, 1, waitStepMs);
    }
}

void FileSource::checkUnchanged() const
{
    if (!m_regular)
        return;
    struct stat now;
    if (fstat(m_fd, &now) != 0 || now.st_size != m_opened.st_size || now.st_mtim.tv_sec != m_opened.st_mtim.tv_sec
        || now.st_mtim.tv_nsec != m_opened.st_mtim.tv_nsec) {
        changed();
    }
}

void FileSource::finish()
{
    checkUnchanged();
    if (m_regular && m_read != m_size)
        changed();
}
