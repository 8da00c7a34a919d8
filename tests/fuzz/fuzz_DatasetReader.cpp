// Bytes as a dataset file: a dataset or a CommonException with a message, nothing else.

#include "data/CommonException.h"
#include "data/MetadataTable.h"
#include "host/reading/DatasetReader.h"
#include "tests/fuzz/FuzzScratchFile.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fileName = FuzzScratchFile::write(data, size);
    try {
        const Matrix dataset = DatasetReader::read(fileName);
        // Every metadata cell of every row can be read back.
        const MetadataTable& table = dataset.metadata();
        for (const QString& column : table.columnNames()) {
            for (qint64 row = 0; row < table.rows(); ++row)
                (void)table.value(row, column);
        }
    } catch (const CommonException& e) {
        if (e.message().isEmpty()) {
            std::fprintf(stderr, "an error without a message\n");
            std::abort();
        }
    }
    return 0;
}
