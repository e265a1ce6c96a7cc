// A log of well-formed QSO records back to back, for the window tests.
#pragma once

#include <QByteArray>

#include "tools/record_builder.h"

inline QByteArray SmallLog(int records) {
    tolvane::tools::IsdRecord record;
    record.field[1] = "DL1ABC";
    QByteArray log;
    for (int i = 0; i < records; ++i) {
        const auto bytes = tolvane::tools::EncodeRecord(record);
        log.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    return log;
}
