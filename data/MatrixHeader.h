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
    explicit MatrixHeader(QSharedPointer<Data> data) : m_data(std::move(data)) {}

    bool isNull() const { return !m_data; }
    bool operator==(const MatrixHeader& other) const { return m_data == other.m_data; }

private:
    QSharedPointer<Data> m_data;
};

Q_DECLARE_METATYPE(MatrixHeader)
