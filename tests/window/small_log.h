// A log of well-formed QSO records back to back, for the window tests.
#pragma once

#include <QByteArray>
#include <initializer_list>

#include "tools/record_builder.h"

inline QByteArray SmallLog(int records) {
    tolvane::tools::IsdRecord record;
    record.field[4] = "DL1ABC";  // the CALL: each line a QSO, none suspect
    QByteArray log;
    for (int i = 0; i < records; ++i) {
        const auto bytes = tolvane::tools::EncodeRecord(record);
        log.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    return log;
}

// Runs of QSOs of the dates given as day values, each run but the first
// after 8 KB of zeros (a destroyed stretch).
inline QByteArray LogWithHoles(std::initializer_list<const char*> dateTexts, int recordsPerRun) {
    QByteArray log;
    for (const char* dateText : dateTexts) {
        if (!log.isEmpty()) log.append(8192, '\0');
        tolvane::tools::IsdRecord record;
        record.dateText = dateText;
        record.field[4] = "DL1ABC";
        const auto bytes = tolvane::tools::EncodeRecord(record);
        for (int i = 0; i < recordsPerRun; ++i)
            log.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    return log;
}
