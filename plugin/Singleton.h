#pragma once

#include "plugin/NonCopyable.h"

// The single T, made on first use with thread-safe one-time initialisation and destroyed at
// exit. T befriends Singleton<T> when its constructor is not public. The inline instance() is
// one per shared object, since inline symbols are hidden: a singleton that the host and the
// plug-ins share declares an exported specialisation of instance() defined in the platform
// library (as the node type registry does).
template <typename T>
class Singleton : public NonCopyable
{
public:
    static T& instance()
    {
        static T object;
        return object;
    }

protected:
    Singleton() = default;
};
