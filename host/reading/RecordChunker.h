#pragma once

#include <QtGlobal>

#include <memory>
#include <mutex>
#include <vector>

class ByteSource;
class RecordParser;

// Cuts the bytes of a source into chunks of whole records, each in a buffer of its own, so that
// chunks are parsed apart and freed once parsed: memory holds the chunks in flight, never the
// file. Quotes are respected: a line end inside a quoted field does not end a record.
class RecordChunker
{
public:
    // Bytes left uninitialised until read into, so that no pass over them is wasted.
    struct Buffer
    {
        std::unique_ptr<char[]> bytes;
        qint64 size = 0;
        qint64 capacity = 0;
        char* data() const { return bytes.get(); }
        // Keeps the bytes held.
        void reserve(qint64 wanted);
    };

    struct Chunk
    {
        Buffer buffer;
        // The chunk is the start of one record longer than the limits allow: its field too long
        // (fieldTooLong) or the record as a whole.
        bool tooLong = false;
        bool fieldTooLong = false;
    };

    // Chunks of about `chunkBytes`; a record is read on while its open field is at most
    // `fieldBytes` and the record at most `recordBytes` long.
    RecordChunker(ByteSource& source, qint64 chunkBytes, qint64 fieldBytes, qint64 recordBytes);

    // The bytes read but not yet handed out, at least `bytes` of them unless the source ends
    // first. False when a wait was stopped.
    bool peek(qint64 bytes, const char** begin, const char** end);
    // Drops the first `bytes` of what peek() shows (they were parsed by the caller).
    void skip(qint64 bytes);

    // The next chunk, cut at a record end by `parser`'s rules. False at the end of the source
    // or when a wait was stopped (then stopped() is true).
    bool next(const RecordParser& parser, Chunk& chunk);
    bool stopped() const { return m_stopped; }
    // Gives a parsed chunk's buffer back to be read into again (from any thread): fresh memory
    // costs a page fault per page, a reused buffer nothing.
    void recycle(Buffer buffer);
    // Bytes of the source handed out in chunks or skipped.
    qint64 consumed() const { return m_consumed; }

private:
    // Reads until `buffer` holds `size` bytes or the source ends; false when stopped.
    bool fill(Buffer& buffer, qint64 size);

    ByteSource& m_source;
    qint64 m_chunkBytes;
    qint64 m_fieldBytes;
    qint64 m_recordBytes;
    Buffer m_pending;          // read, not handed out
    qint64 m_pendingStart = 0; // the bytes before it in m_pending are handed out
    bool m_ended = false;
    bool m_stopped = false;
    qint64 m_consumed = 0;
    std::mutex m_spareMutex; // guards m_spare
    std::vector<Buffer> m_spare;
};
