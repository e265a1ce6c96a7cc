// Lays out ISD records byte for byte, for the sample-log generator and for
// test fixtures: the record header (record length, two unused bytes, the
// date-length byte), the marker 0xFE, the date text and the 62
// length-prefixed fields.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::tools {

constexpr int kPlaces = 62;
constexpr std::uint8_t kRecordMarker = 0xFE;

struct IsdRecord {
    std::string dateText = "39000.5";
    std::array<std::string, kPlaces + 1> field{};  // field[1] .. field[62]; [0] unused
    // Raw length words to write instead of the text's length (damage, blanks).
    std::array<std::optional<std::pair<std::uint8_t, std::uint8_t>>, kPlaces + 1> rawLength{};
    std::optional<std::uint16_t> recordLength;   // default: marker to end of field 62's text
    std::optional<std::uint8_t> dateLengthByte;  // default: date text length + 1
    std::uint8_t unusedHeader[2] = {0, 0};
    std::uint8_t afterDistance[2] = {0, 0};  // the two bytes behind field 2's text
};

// Bytes from the marker to the end of field 62's text.
inline std::size_t RecordBodySize(const IsdRecord& record) {
    std::size_t size = 1 + record.dateText.size();
    for (int place = 1; place <= kPlaces; ++place) size += 2 + record.field[place].size();
    return size + 2;
}

// The marker's offset in the bytes EncodeRecord gives: the five header bytes
// (the record length, two unused bytes, the date-length byte) lie in front.
constexpr std::size_t kMarkerOffsetInRecord = 5;

// The whole record: the five header bytes, then the body, the marker at
// kMarkerOffsetInRecord.
inline std::vector<std::uint8_t> EncodeRecord(const IsdRecord& record) {
    std::vector<std::uint8_t> out;
    const std::size_t body = RecordBodySize(record);
    const std::uint16_t length = record.recordLength.value_or(static_cast<std::uint16_t>(body));
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(record.unusedHeader[0]);
    out.push_back(record.unusedHeader[1]);
    out.push_back(record.dateLengthByte.value_or(static_cast<std::uint8_t>(record.dateText.size() + 1)));
    out.push_back(kRecordMarker);
    out.insert(out.end(), record.dateText.begin(), record.dateText.end());
    for (int place = 1; place <= kPlaces; ++place) {
        const std::string& text = record.field[place];
        if (record.rawLength[place]) {
            out.push_back(record.rawLength[place]->first);
            out.push_back(record.rawLength[place]->second);
        } else {
            out.push_back(static_cast<std::uint8_t>(text.size() & 0xFF));
            out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
        }
        out.insert(out.end(), text.begin(), text.end());
        if (place == 2) out.insert(out.end(), record.afterDistance, record.afterDistance + 2);
    }
    return out;
}

// Lays the record into `file` with its marker at the file offset
// `markerOffset` (counted from 0), growing the file as it needs; header
// bytes that would lie in front of the file are left out.
inline void PlaceRecord(std::vector<std::uint8_t>& file, std::size_t markerOffset, const IsdRecord& record) {
    const std::vector<std::uint8_t> encoded = EncodeRecord(record);
    const std::size_t skipped = markerOffset < kMarkerOffsetInRecord ? kMarkerOffsetInRecord - markerOffset : 0;
    const std::size_t start = markerOffset + skipped - kMarkerOffsetInRecord;
    if (file.size() < start + encoded.size() - skipped) file.resize(start + encoded.size() - skipped, 0);
    std::copy(encoded.begin() + static_cast<std::ptrdiff_t>(skipped), encoded.end(),
              file.begin() + static_cast<std::ptrdiff_t>(start));
}

}  // namespace tolvane::tools
