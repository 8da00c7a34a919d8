#pragma once

#include "plugin/NonCopyable.h"

// The single T of the process (of this shared object, since symbols are hidden), made on first
// use with thread-safe one-time initialisation and destroyed at exit. T befriends Singleton<T>
// when its constructor is not public.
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
