#include "data/MetaTypes.h"

#include "data/MathModel2D.h"
#include "data/Matrix.h"
#include "data/MatrixHeader.h"
#include "data/Ranges.h"

#include <mutex>

void registerDataMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<Matrix>("Matrix");
        qRegisterMetaType<MatrixHeader>("MatrixHeader");
        qRegisterMetaType<Ranges>("Ranges");
        qRegisterMetaType<MathModel2D>("MathModel2D");
    });
}

namespace {
// Registered when the library is loaded, before any value crosses a queued connection.
const bool registeredAtLoad = (registerDataMetaTypes(), true);
} // namespace
