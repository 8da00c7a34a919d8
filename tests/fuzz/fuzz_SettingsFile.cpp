// Bytes as a settings file: validated values or a refusal, never a crash, and nothing accepted
// that the validator would refuse on its own.

#include "host/session/SettingsValidator.h"
#include "tests/fuzz/FuzzScratchFile.h"

#include <QFile>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fileName = FuzzScratchFile::write(data, size);
    const SettingsValidator::Outcome outcome = SettingsValidator::checkFile(fileName);
    const SettingsValidator::Outcome kept = SettingsValidator::checkDocument(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)), fileName);
    // The file and the same bytes kept between starts reach one verdict.
    require(outcome.ok() == kept.ok() && outcome.accepted == kept.accepted, "file and document disagree");
    require(outcome.documentError.isEmpty() || outcome.accepted.isEmpty(), "a refused document passed values");
    require(!outcome.message().isEmpty() || outcome.ok(), "a refusal without a message");
    for (const auto& entry : outcome.accepted) {
        require(SettingsValidator::problem(entry.first, entry.second).isEmpty(), "an accepted value has a problem");
        if (entry.first == QLatin1String("xScale") || entry.first == QLatin1String("yScale")) {
            const double scale = SettingsValidator::scale(entry.second);
            require(std::isfinite(scale) && scale >= SettingsValidator::minimumScale
                        && scale <= SettingsValidator::maximumScale,
                    "an accepted scale out of range");
        }
    }
    return 0;
}
