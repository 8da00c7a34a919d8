#pragma once

#include <QMetaType>
#include <QSharedPointer>

// A shared handle to a dataset's header record; this library only passes it along.
class MatrixHeader
{
public:
    struct Data
    {
    };

    MatrixHeader() = default;
    explicit MatrixHeader(QSharedPointer<Data> data)
        : m_data(std::move(data))
    {
    }

    bool isNull() const { return !m_data; }
    bool operator==(const MatrixHeader& other) const { return m_data == other.m_data; }

private:
    QSharedPointer<Data> m_data;
};

// A shared handle: relocatable by memcpy, which containers and QVariant use to move it.
Q_DECLARE_TYPEINFO(MatrixHeader, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(MatrixHeader)
