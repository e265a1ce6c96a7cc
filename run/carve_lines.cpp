#include "run/carve_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "adif/adif_data_types.h"
#include "platform/platform.h"
#include "run/report_text.h"

namespace tolvane::run {
namespace {

// The most of a CALL value a rejection shows.
constexpr std::size_t kShownCallBytes = 32;

constexpr std::size_t kFirstCapacity = std::size_t{1} << 16;

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// One field of a line: its tag (without "<" and ":") and its value.
struct LineField {
    std::string_view tag;
    std::string_view value;
};

// Reads the field at `at` of a line the chain built, " <TAG:count>value"
// (the first without its blank), and moves `at` past it. Every value is
// skipped by its count, so no byte inside a value is taken for a tag. False
// at " <EOR>", at the line's end, or where the line is not of that form.
bool NextField(std::string_view line, std::size_t& at, LineField& field) {
    if (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size() || line[at] != '<') return false;
    // A tag is a few bytes: looked through in one loop (find_first_of asks
    // memchr once for each of its two bytes at every position).
    std::size_t colon = at + 1;
    while (colon < line.size() && line[colon] != ':' && line[colon] != '>') ++colon;
    if (colon >= line.size() || line[colon] != ':') return false;
    std::size_t count = 0;
    std::size_t digit = colon + 1;
    for (; digit < line.size() && IsAsciiDigit(line[digit]) && count <= line.size(); ++digit)
        count = count * 10 + static_cast<std::size_t>(line[digit] - '0');
    if (digit >= line.size() || line[digit] != '>' || count > line.size() - digit - 1) return false;
    field = {line.substr(at + 1, colon - at - 1), line.substr(digit + 1, count)};
    at = digit + 1 + count;
    return true;
}

}  // namespace

Rejection CarveRejection(std::string_view line) {
    std::size_t at = 0;
    LineField field;
    if (!NextField(line, at, field) || field.tag != "QSO_DATE") return {"the line has no date", {}};
    if (field.value < kEarliestCarvedDate || field.value > kLatestCarvedDate)
        return {"the date lies outside 1930-01-01 to 2099-12-31: ", field.value};
    while (NextField(line, at, field)) {
        if (field.tag != "CALL") continue;
        if (field.value.empty()) break;
        if (adif::ShapedLikeCallSign(field.value)) return {};
        return {"the CALL is not shaped like a call sign: ", field.value.substr(0, kShownCallBytes)};
    }
    return {"the line has no CALL", {}};
}

namespace {

// Eight bytes as one number, the first the most significant: two texts of
// eight bytes compare as their numbers do.
constexpr std::uint64_t EightBytesInOrder(std::string_view text) {
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < 8; ++i) number = number << 8 | static_cast<unsigned char>(text[i]);
    return number;
}
static_assert(kEarliestCarvedDate.size() == 8 && kLatestCarvedDate.size() == 8);
// Whether a date lies from kEarliestCarvedDate to kLatestCarvedDate, as
// CarveRejection compares them: every date of the chain's lines in those
// years has eight digits, told by two comparisons of numbers, not of texts.
bool WithinCarvedDates(std::string_view date) {
    if (date.size() != 8) return date >= kEarliestCarvedDate && date <= kLatestCarvedDate;
    const std::uint64_t number = EightBytesInOrder(date);
    return number >= EightBytesInOrder(kEarliestCarvedDate) && number <= EightBytesInOrder(kLatestCarvedDate);
}
// The carve's rule on what the chain noted of its line: CarveRejection
// finds the same there, as the chain's line begins with its QSO_DATE and
// holds one field named CALL, every field before it counted right. Only a
// QSO is told this way; the words of a rejection come from the line.
bool QsoByFacts(const convert::LineFacts* facts, std::string_view line) {
    return facts != nullptr && facts->Describe(line.data(), line.size()) && WithinCarvedDates(facts->date) &&
           !facts->call.empty() && adif::ShapedLikeCallSign(facts->call);
}

constexpr std::string_view kControlByteWords = "a value holds a control byte: ";

bool IsControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\r' && c != '\n';
}

}  // namespace

namespace {

// The least byte of each of kLanes lanes, every lane taking each kLanes-th
// byte: a loop the compiler takes 16 bytes at a time where the CPU has
// vectors, the lanes kept apart in one register over all steps of a line.
constexpr std::size_t kLanes = 16;
using LaneLeasts = std::array<unsigned char, kLanes>;

template <std::size_t Step>
void TakeStep(const char* at, LaneLeasts& least) {
    static_assert(Step % kLanes == 0);
    for (std::size_t row = 0; row < Step; row += kLanes) {
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            least[lane] = std::min(least[lane], static_cast<unsigned char>(at[row + lane]));
    }
}

// Whether the bytes hold a control byte: none does when none lies below
// 0x20, as most lines show, which the least byte of all tells; only another
// line is looked at byte by byte (CR and LF lie below 0x20 too). Steps of
// `Step` bytes, then the last `Step` bytes as one more step, which may look
// at some bytes a second time: the least byte does not depend on how often
// or in which order a byte is met, so every CPU finds the same. At least
// `Step` bytes.
template <std::size_t Step>
bool HoldsControlByteInSteps(std::string_view bytes) {
    const char* const data = bytes.data();
    LaneLeasts least;
    least.fill(0xFF);
    for (std::size_t at = 0; at + Step < bytes.size(); at += Step) TakeStep<Step>(data + at, least);
    TakeStep<Step>(data + bytes.size() - Step, least);
    unsigned char leastOfAll = 0xFF;
    for (const unsigned char lane : least) leastOfAll = std::min(leastOfAll, lane);
    return leastOfAll < 0x20 && HoldsControlByteByteByByte(bytes);
}

}  // namespace

bool HoldsControlByte(std::string_view bytes) {
    // A record line ends with its CR LF, which would send its last step byte
    // by byte; they are no control bytes, so they are left out. A line
    // holds at least 46 bytes, most several hundred.
    constexpr std::string_view kLineBreak = "\r\n";
    if (bytes.size() >= kLineBreak.size() && bytes.substr(bytes.size() - kLineBreak.size()) == kLineBreak)
        bytes.remove_suffix(kLineBreak.size());
    constexpr std::size_t kLongStep = 128;
    constexpr std::size_t kShortStep = 16;
    if (bytes.size() >= kLongStep) return HoldsControlByteInSteps<kLongStep>(bytes);
    if (bytes.size() >= kShortStep) return HoldsControlByteInSteps<kShortStep>(bytes);
    return HoldsControlByteByteByByte(bytes);
}

bool HoldsControlByteByteByByte(std::string_view bytes) {
    for (const char c : bytes) {
        if (IsControlByte(c)) return true;
    }
    return false;
}

Rejection SuspectReason(std::string_view line) {
    const Rejection rejection = CarveRejection(line);
    if (rejection.Rejected()) return rejection;
    // Tags, counts and the blanks between fields are printable, and CR and
    // LF are no control bytes here: one look at every byte tells whether a
    // value holds one. Only then is the value looked for, field by field.
    if (!HoldsControlByte(line)) return {};
    std::size_t at = 0;
    LineField field;
    while (NextField(line, at, field)) {
        for (const char c : field.value) {
            if (IsControlByte(c)) return {kControlByteWords, field.value.substr(0, kShownCallBytes)};
        }
    }
    return {};
}

// Most lines are QSOs with no control byte, which the chain's facts and one
// look at the line's bytes tell; any other line is read whole, for the
// words and bytes of its reason.
Rejection SuspectLines::ReasonOf(std::string_view line) const {
    if (QsoByFacts(facts_, line) && !HoldsControlByte(line)) return {};
    return SuspectReason(line);
}

void SuspectLines::WriteLine(const char* bytes, std::size_t size) {
    last_ = ReasonOf(std::string_view(bytes, size));
    if (last_.Rejected()) {
        if (last_.words == kControlByteWords) ++counts_.controlByte;
        else ++counts_.noQso;
    }
    (LastSetApart() ? *apart_ : output_).WriteLine(bytes, size);
}

LineDigests::Digest LineDigests::Of(std::string_view bytes) {
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
    return {hash.low64, hash.high64};
}

LineDigests::LineDigests()
    : slots_(std::make_unique<std::uint8_t[]>(kFirstCapacity * kSlotSize)), capacity_(kFirstCapacity) {}

std::int64_t LineDigests::FindOrAdd(const Digest& digest, std::int64_t adifLine) {
    if (static_cast<std::size_t>(count_ + 1) * 4 > capacity_ * 3) Grow();
    for (std::size_t index = digest.low & (capacity_ - 1);; index = (index + 1) & (capacity_ - 1)) {
        std::uint8_t* slot = Slot(index);
        std::uint32_t line = 0;
        std::memcpy(&line, slot + 16, sizeof line);
        if (line == 0) {
            // A line number past 32 bits would need four billion lines
            // before it, far more than memory holds digests for.
            const auto kept = static_cast<std::uint32_t>(adifLine < std::numeric_limits<std::uint32_t>::max()
                                                             ? adifLine
                                                             : std::numeric_limits<std::uint32_t>::max());
            std::memcpy(slot, &digest.low, 8);
            std::memcpy(slot + 8, &digest.high, 8);
            std::memcpy(slot + 16, &kept, sizeof kept);
            ++count_;
            return 0;
        }
        Digest held{};
        std::memcpy(&held.low, slot, 8);
        std::memcpy(&held.high, slot + 8, 8);
        if (held.low == digest.low && held.high == digest.high) return line;
    }
}

void LineDigests::Grow() {
    const std::size_t oldCapacity = capacity_;
    std::unique_ptr<std::uint8_t[]> old;
    try {
        old = std::exchange(slots_, std::make_unique<std::uint8_t[]>(oldCapacity * 2 * kSlotSize));
    } catch (const std::bad_alloc&) {
        throw RunError("Out of memory for the digests of the " + std::to_string(count_) +
                       " QSOs found so far (each QSO is written once)");
    }
    capacity_ = oldCapacity * 2;
    count_ = 0;
    for (std::size_t i = 0; i < oldCapacity; ++i) {
        const std::uint8_t* slot = old.get() + i * kSlotSize;
        std::uint32_t line = 0;
        std::memcpy(&line, slot + 16, sizeof line);
        if (line == 0) continue;
        Digest digest{};
        std::memcpy(&digest.low, slot, 8);
        std::memcpy(&digest.high, slot + 8, 8);
        FindOrAdd(digest, line);
    }
}

void CarveLines::WriteLine(const char* bytes, std::size_t size) {
    const std::string_view line(bytes, size);
    last_ = {};
    if (!QsoByFacts(facts_, line)) last_.rejection = CarveRejection(line);
    if (last_.rejection.Rejected()) {
        last_.fate = LineFate::Rejected;
        ++rejected_;
        return;
    }
    last_.adifLine = digests_.FindOrAdd(LineDigests::Of(line), nextAdifLine_);
    if (last_.adifLine != 0) {
        last_.fate = LineFate::Copy;
        ++copies_;
        return;
    }
    output_.WriteLine(bytes, size);
    last_.adifLine = nextAdifLine_;
    // The line's own break (its CR LF), and any inside its values, as the
    // file holds them.
    nextAdifLine_ +=
        1 + LineBreaksIn(strict_ != nullptr ? strict_->LastLine() : line.substr(0, size >= 2 ? size - 2 : 0));
    ++written_;
}

CarveCounts CarveLines::Counts() const { return {written_, writtenCutShort_, copies_, rejected_}; }

}  // namespace tolvane::run
