/*
 * Cuts a ByteSource into buffers of whole records. peek and skip let a caller parse the first
 * bytes directly from the pending buffer; next then hands out chunks that begin with whatever is
 * still pending. Bytes after the last record end move back into m_pending for the next chunk.
 * recycle returns buffers, from any thread, to a small spare list that next reuses under a mutex.
 */
#include "host/reading/RecordChunker.h"

#include "host/reading/ByteSource.h"
#include "host/reading/RecordParser.h"

#include <algorithm>
#include <cstring>

void RecordChunker::Buffer::reserve(qint64 wanted)
{
    if (wanted <= capacity)
        return;
    // Only the held size bytes are copied; bytes beyond it stay uninitialised.
    std::unique_ptr<char[]> grown(new char[static_cast<std::size_t>(wanted)]);
    if (size > 0)
        std::memcpy(grown.get(), bytes.get(), static_cast<std::size_t>(size));
    bytes = std::move(grown);
    capacity = wanted;
}

RecordChunker::RecordChunker(ByteSource& source, qint64 chunkBytes, qint64 fieldBytes, qint64 recordBytes)
    : m_source(source)
    , m_chunkBytes(std::max<qint64>(chunkBytes, 1))
    , m_fieldBytes(fieldBytes)
    , m_recordBytes(recordBytes)
{
}

bool RecordChunker::fill(Buffer& buffer, qint64 size)
{
    // Once the source has ended, fill returns at once with whatever the buffer holds.
    if (buffer.size >= size || m_ended)
        return true;
    buffer.reserve(size);
    while (buffer.size < size) {
        const qint64 got = m_source.read(buffer.data() + buffer.size, size - buffer.size);
        if (got < 0) {
            m_stopped = true;
            return false;
        }
        // The source's finish() runs once, at its end; m_ended keeps fill from reading again.
        if (got == 0) {
            m_ended = true;
            m_source.finish();
            break;
        }
        buffer.size += got;
    }
    return true;
}

bool RecordChunker::peek(qint64 bytes, const char** begin, const char** end)
{
    // Handed-out bytes are dropped from the front first, so that fill appends after the bytes
    // still pending.
    if (m_pendingStart > 0) {
        std::memmove(m_pending.data(), m_pending.data() + m_pendingStart,
                     static_cast<std::size_t>(m_pending.size - m_pendingStart));
        m_pending.size -= m_pendingStart;
        m_pendingStart = 0;
    }
    if (!fill(m_pending, bytes))
        return false;
    *begin = m_pending.data();
    *end = m_pending.data() + m_pending.size;
    return true;
}

void RecordChunker::skip(qint64 bytes)
{
    m_pendingStart += bytes;
    m_consumed += bytes;
}

bool RecordChunker::next(const RecordParser& parser, Chunk& chunk)
{
    chunk = Chunk();
    {
        std::lock_guard<std::mutex> lock(m_spareMutex);
        if (!m_spare.empty()) {
            chunk.buffer = std::move(m_spare.back());
            m_spare.pop_back();
            chunk.buffer.size = 0;
        }
    }
    // The bytes left over from the last read start the chunk.
    const qint64 left = m_pending.size - m_pendingStart;
    Buffer& buffer = chunk.buffer;
    // At least one chunk, or the leftover plus half a chunk: with chunkBytes 1 MiB and 900 KiB
    // left over, 900 + 512 KiB.
    buffer.reserve(std::max<qint64>(m_chunkBytes, left + (m_chunkBytes + 1) / 2));
    if (left > 0)
        std::memcpy(buffer.data(), m_pending.data() + m_pendingStart, static_cast<std::size_t>(left));
    buffer.size = left;
    m_pending.size = 0;
    m_pendingStart = 0;
    for (;;) {
        if (!fill(buffer, buffer.capacity)) {
            // On a stop, the bytes read so far become pending again, so nothing read is lost.
            std::swap(m_pending, buffer);
            return false;
        }
        const char* begin = buffer.data();
        const char* end = begin + buffer.size;
        if (begin == end && m_ended)
            return false; // nothing left
        // lastRecordEnd returns null when the buffer holds no complete record; at the end of the
        // source everything goes in the chunk.
        const char* cut = m_ended ? end : RecordParser::lastRecordEnd(begin, end);
        if (cut) {
            const qint64 rest = end - cut;
            m_pending.reserve(std::max<qint64>(rest, 1));
            std::memcpy(m_pending.data(), cut, static_cast<std::size_t>(rest));
            m_pending.size = rest;
            buffer.size = cut - begin;
            break;
        }
        // One record fills the whole buffer: read on while the limits allow it.
        const qint64 size = end - begin;
        // The open field is measured only once the buffer alone exceeds the field limit.
        if (size > m_fieldBytes && end - parser.openFieldStart(begin, end) > m_fieldBytes) {
            chunk.tooLong = chunk.fieldTooLong = true;
            break;
        }
        if (size > m_recordBytes) {
            chunk.tooLong = true;
            break;
        }
        // Doubling keeps the reads for one long record to a logarithmic number of growths.
        buffer.reserve(size * 2);
    }
    m_consumed += buffer.size;
    return true;
}

void RecordChunker::recycle(Buffer buffer)
{
    // Only buffers of the usual size: one grown for a long record is let go.
    if (buffer.capacity > 2 * m_chunkBytes)
        return;
    std::lock_guard<std::mutex> lock(m_spareMutex);
    if (m_spare.size() < 16)
        m_spare.push_back(std::move(buffer));
}
