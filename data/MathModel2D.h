#pragma once

#include <QMetaType>
#include <QSharedPointer>

// A shared handle to a two-dimensional model travelling between nodes; this library only
// passes it along.
class MathModel2D
{
public:
    struct Data
    {
    };

    MathModel2D() = default;
    explicit MathModel2D(QSharedPointer<Data> data)
        : m_data(std::move(data))
    {
    }

    static MathModel2D create() { return MathModel2D(QSharedPointer<Data>::create()); }

    bool isNull() const { return !m_data; }
    bool operator==(const MathModel2D& other) const { return m_data == other.m_data; }
    bool operator!=(const MathModel2D& other) const { return !(*this == other); }

private:
    QSharedPointer<Data> m_data;
};

// A shared handle: relocatable by memcpy, which containers and QVariant use to move it.
Q_DECLARE_TYPEINFO(MathModel2D, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(MathModel2D)
