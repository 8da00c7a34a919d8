#pragma once

#include <QString>

// The state of one edge's private catcher: the sink slot it stands for and the last value that
// arrived from the source. Shared by the private catchers of every value type.
template <typename T>
class PrivateCatcherValue
{
public:
    QString sinkSlot() const { return m_sinkSlot; }
    void setSinkSlot(const QString& sinkSlot) { m_sinkSlot = sinkSlot; }
    T value() const { return m_value; }

protected:
    PrivateCatcherValue() = default;
    ~PrivateCatcherValue() = default;

    void store(const T& value) { m_value = value; }

private:
    QString m_sinkSlot;
    T m_value;
};
