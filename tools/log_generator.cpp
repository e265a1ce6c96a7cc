#include "tools/log_generator.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tools/record_builder.h"

namespace tolvane::tools {
namespace {

// ---------------------------------------------------------------------------
// Randomness: splitmix64, so that a seed gives the same log everywhere (the
// distributions of <random> differ between standard libraries).

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 to n - 1; the bias of the modulo is far below anything a log shows.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Percent(int percent) { return Below(100) < percent; }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 56); }

    template <typename T, std::size_t N>
    const T& Pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(N)))];
    }

private:
    std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Places of the field sequence that the generator fills with care.

constexpr int kAddress = 1, kDistance = 2, kBand = 3, kCall = 4, kCounty = 5, kComment = 6, kCont = 7, kContestId = 8,
              kCqz = 9, kUser1 = 10, kDxcc = 11, kFreq = 12, kGrid = 13, kIota = 14, kItuz = 15, kUser2 = 16,
              kMode = 18, kName = 19, kNotes = 20, kOperator = 21, kPfx = 22, kPropMode = 23, kQslMsg = 24,
              kQslRDate = 25, kQslSDate = 26, kQslRcvd = 27, kQslSent = 28, kQslVia = 29, kQth = 30, kRstRcvd = 31,
              kRstSent = 32, kSatMode = 34, kSatName = 35, kSrx = 36, kSfi = 37, kStx = 38, kKIndex = 39, kTenTen = 40,
              kTimeOff = 41, kTxPwr = 42, kAIndex = 43, kQsoNumber = 44, kSkipped = 45, kLoggerQsl = 46,
              kLoggerLotw = 47, kLoggerEqsl = 48, kFirstUnread = 49, kLastUnread = 56, kEqslSent = 57,
              kEqslRcvd [[maybe_unused]] = 58, kLotwSent = 59, kLotwRcvd = 60, kFreqRx = 61, kBandRx = 62;

constexpr int kBlockSize = 2048;
constexpr int kLargestRecord = 1000;
constexpr int kBlank = 0x20;
constexpr int kSecondsPerDay = 86400;

// The largest length a place accepts, wherever its record lies.
int Limit(int place) {
    if (place == kAddress) return 300;
    if (place == kNotes || place == kComment) return 200;
    return 100;
}

// A length over the limit of its place, for damage.
int LengthOverLimit(int place) { return Limit(place) + 1; }

// The scanner's view of a record whose marker lies at file offset `marker`:
// it reassembles the record from two blocks when the record length, read
// inside the block, takes the record past the block's last byte.
bool Straddles(std::int64_t marker, int recordLength) {
    const std::int64_t p = marker % kBlockSize + 1;  // positions count from 1
    if (p < 6) return false;                         // the length word lies in the block before: read as 0
    return p + recordLength > kBlockSize;
}

// ---------------------------------------------------------------------------
// Material for plausible QSOs. Texts are Windows ANSI; no byte is 0xFE.

struct Country {
    std::array<std::string_view, 3> prefixes;
    std::string_view continent, cqZone, ituZone, dxcc, gridField, countryName;
    std::array<std::string_view, 4> names;
    std::array<std::string_view, 3> towns;
    std::array<std::string_view, 3> streets;
};

// clang-format off
const std::array<Country, 14> kCountries = {{
    {{"DL", "DK", "DJ"}, "EU", "14", "28", "230", "JO", "Germany",
     {"Hans", "J\xFC" "rgen", "Klaus", "Uwe"}, {"Berlin", "M\xFC" "nchen", "K\xF6" "ln"},
     {"Hauptstra\xDF" "e", "Bahnhofweg", "Lindenallee"}},
    {{"K", "W", "N"}, "NA", "5", "8", "291", "FN", "United States",
     {"John", "Bob", "Mike", "Dave"}, {"Brooklyn", "Boston", "Albany"},
     {"Main Street", "Elm Avenue", "Oak Road"}},
    {{"AA", "KD", "WB"}, "NA", "4", "7", "291", "EM", "United States",
     {"Bill", "Steve", "Mary", "Tom"}, {"Dallas", "Houston", "Austin"},
     {"Ranch Road", "Cedar Lane", "Pine Drive"}},
    {{"JA", "JH", "JR"}, "AS", "25", "45", "339", "PM", "Japan",
     {"Taro", "Ken", "Yuki", "Hiro"}, {"Tokyo", "Osaka", "Nagoya"},
     {"Sakura-dori", "Chuo 2-chome", "Minami-machi"}},
    {{"G", "M", "2E"}, "EU", "14", "27", "223", "IO", "England",
     {"Peter", "Nigel", "Sue", "Ian"}, {"London", "Leeds", "Bristol"},
     {"Baker Street", "Church Lane", "Station Road"}},
    {{"F", "F", "F"}, "EU", "14", "27", "227", "JN", "France",
     {"Jean", "Fran\xE7" "ois", "Ren\xE9", "Luc"}, {"Paris", "Lyon", "Nantes"},
     {"Rue de la Paix", "Avenue Foch", "Chemin des Vignes"}},
    {{"I", "IK", "IZ"}, "EU", "15", "28", "248", "JN", "Italy",
     {"Luigi", "Marco", "Paolo", "Gianni"}, {"Roma", "Milano", "Torino"},
     {"Via Roma", "Corso Italia", "Via Garibaldi"}},
    {{"VK", "VK", "VK"}, "OC", "30", "59", "150", "QF", "Australia",
     {"Bruce", "Kevin", "Sheila", "Greg"}, {"Sydney", "Perth", "Hobart"},
     {"George Street", "Beach Road", "Bush Track"}},
    {{"PY", "PU", "PP"}, "SA", "11", "15", "108", "GG", "Brazil",
     {"Jo\xE3" "o", "Carlos", "Ant\xF4" "nio", "Paulo"}, {"S\xE3" "o Paulo", "Recife", "Curitiba"},
     {"Rua das Flores", "Avenida Paulista", "Rua Sete"}},
    {{"UA", "RA", "RU"}, "EU", "16", "29", "54", "KO", "European Russia",
     {"Ivan", "Sergei", "Oleg", "Vlad"}, {"Moskva", "Tula", "Kazan"},
     {"ul. Lenina", "ul. Mira", "pr. Gagarina"}},
    {{"EA", "EB", "EC"}, "EU", "14", "37", "281", "IN", "Spain",
     {"Jos\xE9", "Pedro", "Iv\xE1" "n", "Luis"}, {"Madrid", "Sevilla", "Le\xF3" "n"},
     {"Calle Mayor", "Plaza de Espa\xF1" "a", "Calle del Sol"}},
    {{"OH", "OH", "OG"}, "EU", "15", "18", "224", "KP", "Finland",
     {"Jari", "Pekka", "Timo", "Heikki"}, {"Helsinki", "Oulu", "Turku"},
     {"Mannerheimintie", "Kauppakatu", "Rantatie"}},
    {{"ZS", "ZS", "ZR"}, "AF", "38", "57", "462", "KG", "South Africa",
     {"Johan", "Pieter", "Thabo", "Anton"}, {"Cape Town", "Durban", "Pretoria"},
     {"Long Street", "Kloof Road", "Church Street"}},
    {{"SP", "SQ", "SO"}, "EU", "15", "28", "269", "JO", "Poland",
     {"Marek", "Piotr", "Zbyszek", "Tomasz"}, {"Warszawa", "Krak\xF3" "w", "\xA3\xF3" "d\xBC"},
     {"ul. D\xB3" "uga", "ul. Polna", "al. Jana Paw\xB3" "a"}},
}};

// County texts of US stations, in the shapes logs hold them.
const std::array<std::string_view, 9> kCounties = {
    "NY,Kings", "MA-Suffolk", "CA,Los Angeles", "TX,Harris", "FL,Miami-Dade",
    "OH,Cuyahoga", "WA,King", "NY", "Kings",
};

struct Band {
    std::string_view name;
    int lowKHz, highKHz, ft8KHz;
};
const std::array<Band, 11> kBands = {{
    {"160M", 1810, 1990, 1840}, {"80M", 3500, 3800, 3573}, {"40M", 7000, 7200, 7074},
    {"30M", 10100, 10150, 10136}, {"20M", 14000, 14350, 14074}, {"17M", 18068, 18168, 18100},
    {"15M", 21000, 21450, 21074}, {"12M", 24890, 24990, 24915}, {"10M", 28000, 29700, 28074},
    {"6M", 50000, 50500, 50313}, {"2M", 144000, 146000, 144174},
}};

const std::array<std::string_view, 8> kModes = {"CW", "SSB", "FT8", "FT8", "SSB", "RTTY", "FT4", "PSK31"};

const std::array<std::string_view, 14> kCommentPhrases = {
    "TNX QSO", "TNX FB QSO 73", "QRM", "QSB", "Pileup", "Nice signal", "Weak but readable",
    "Portable in a park", "POTA activation", "SOTA summit", "Contest QSO", "First contact on this band",
    "Long path", "Good op",
};

const std::array<std::string_view, 16> kNotePhrases = {
    "Worked on the long path at sunrise.", "Antenna: 3 element Yagi at 18 m.",
    "Station: 100 W into a dipole.", "Met at the convention last year.",
    "QSL card received via the bureau, nice picture.", "Confirmed on LoTW.",
    "Band opened briefly, signals fading.", "Operator very patient with the pileup.",
    "Needed grid for the VUCC award.", "Second QSO this year, first on this band.",
    "He runs 5 W from a battery.", "Asked for a direct card, SASE sent.",
    "Strong aurora, signals had a buzz.", "Called me back after a long CQ.",
    "Old friend from the club.", "Sked arranged by e-mail.",
};

const std::array<std::string_view, 8> kAddressExtras = {
    "c/o Radio Club", "Apartment 12", "PO Box 4711", "Attn: QSL Manager", "Building C, 3rd floor",
    "near the old water tower", "Rural Route 2", "Suite 100",
};

const std::array<std::string_view, 6> kContests = {"CQ-WW-CW", "CQ-WW-SSB", "ARRL-DX-CW", "WAE-DX-CW",
                                                   "IARU-HF", "CQ-WPX-SSB"};
const std::array<std::string_view, 5> kQslMessages = {"TNX QSO 73", "TNX FER QSO", "CU AGN",
                                                      "Best 73 and good DX", "PSE QSL TNX"};
// QSL and status flags: yes, no, requested, blank in two forms.
const std::array<std::string_view, 6> kQslFlags = {"Y", "N", "R", "", " ", "Y"};
// clang-format on

// ---------------------------------------------------------------------------
// Number texts, built without printf or locales so they are the same
// everywhere.

std::string Digits(std::int64_t value, int width) {
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value > 0);
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

// A day value as logs hold it: whole days since 1899-12-30, the decimal
// symbol and the time of day as a fraction of `fractionDigits` digits
// (none: the whole day only).
std::string DayText(std::int64_t moment, int fractionDigits, char decimalSymbol) {
    std::string text = Digits(moment / kSecondsPerDay, 1);
    if (fractionDigits == 0) return text;
    std::int64_t scale = 1;
    for (int i = 0; i < fractionDigits; ++i) scale *= 10;
    const std::int64_t second = moment % kSecondsPerDay;
    const std::int64_t fraction = (second * scale + kSecondsPerDay / 2) / kSecondsPerDay;
    text.push_back(decimalSymbol);
    text += Digits(fraction, fractionDigits);
    return text;
}

// YYYYMMDD for a day number counted from 1899-12-30.
std::string AdifDate(std::int64_t dayNumber) {
    const std::int64_t z = dayNumber - 25569 + 719468;  // to days from 0000-03-01
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return Digits(year, 4) + Digits(month, 2) + Digits(day, 2);
}

std::string FrequencyText(int kHz, bool leadingZeros) {
    return Digits(kHz / 1000, leadingZeros ? 4 : 1) + "." + Digits(kHz % 1000, 3);
}

// Phrases joined by blanks, as many as fit in `length` characters, filled up
// to exactly `length` with the next phrase cut off.
template <std::size_t N>
std::string Prose(Rng& rng, const std::array<std::string_view, N>& phrases, int length) {
    std::string text;
    while (static_cast<int>(text.size()) < length) {
        if (!text.empty()) text.push_back(' ');
        text += rng.Pick(phrases);
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// ---------------------------------------------------------------------------
// One QSO after another, as a station's log holds them.

class QsoMaker {
public:
    QsoMaker(Rng& rng, char decimalSymbol) : rng_(rng), decimalSymbol_(decimalSymbol) {
        const Country& home = rng_.Pick(kCountries);
        operatorCall_ = Call(Prefix(home));
        moment_ = static_cast<std::int64_t>(rng_.Between(38000, 45000)) * kSecondsPerDay + rng_.Below(kSecondsPerDay);
        qsoNumber_ = rng_.Between(1, 5000);
    }

    // Fills every field of `record` for the next QSO; `longRecord` asks for a
    // long address, notes and comment.
    void Fill(IsdRecord& record, bool longRecord) {
        Advance();
        const Country& country = rng_.Pick(kCountries);
        const Band& band = rng_.Pick(kBands);
        const std::string_view mode = band.name == "2M" && rng_.Percent(50) ? "FM" : rng_.Pick(kModes);
        for (auto& text : record.field) text.clear();
        record.rawLength = {};
        record.recordLength.reset();
        record.dateLengthByte.reset();

        record.dateText = DayText(moment_, DateFractionDigits(), decimalSymbol_);
        FillStation(record, country);
        FillContact(record, band, mode);
        FillTexts(record, country, longRecord);
        FillQsl(record);
        FillUnread(record);
    }

private:
    void Advance() {
        moment_ += rng_.Percent(3) ? rng_.Between(1, 20) * kSecondsPerDay : rng_.Between(30, 900);
        ++qsoNumber_;
    }

    int DateFractionDigits() {
        const int roll = rng_.Below(100);
        if (roll < 3) return 0;
        if (roll < 8) return 5;
        if (roll < 20) return 10;
        return 7;
    }

    // The prefix with its digit, as PFX holds it.
    // The draws of one expression are made one by one, in the order in which
    // the committed logs were made (x86-64 GCC evaluated such operands from
    // right to left; others go left to right, which gave other logs).
    std::string Prefix(const Country& country) {
        const char digit = static_cast<char>('0' + rng_.Below(10));
        return std::string(rng_.Pick(country.prefixes)) + digit;
    }

    std::string Call(const std::string& prefix) {
        std::string call = prefix;
        for (int letters = rng_.Between(1, 3); letters > 0; --letters)
            call.push_back(static_cast<char>('A' + rng_.Below(26)));
        return call;
    }

    std::string Blankish() { return rng_.Percent(50) ? "" : " "; }

    void FillStation(IsdRecord& r, const Country& country) {
        r.field[kPfx] = Prefix(country);
        std::string call = Call(r.field[kPfx]);
        if (rng_.Percent(5)) call += rng_.Percent(50) ? "/P" : "/M";
        r.field[kCall] = call;
        r.field[kOperator] = operatorCall_;
        r.field[kName] = rng_.Pick(country.names);
        r.field[kQth] = rng_.Pick(country.towns);
        r.field[kCont] = country.continent;
        r.field[kCqz] = country.cqZone;
        r.field[kItuz] = country.ituZone;
        r.field[kDxcc] = country.dxcc;
        const char gridLetter2 = static_cast<char>('a' + rng_.Below(24));
        const char gridLetter1 = static_cast<char>('a' + rng_.Below(24));
        const int gridSquare = rng_.Below(100);
        r.field[kGrid] = std::string(country.gridField) + Digits(gridSquare, 2) + gridLetter1 + gridLetter2;
        if (country.dxcc == "291") r.field[kCounty] = rng_.Percent(85) ? std::string(rng_.Pick(kCounties)) : Blankish();
        else if (rng_.Percent(20)) r.field[kCounty] = Blankish();
        if (country.gridField == "IO" && rng_.Percent(15)) r.field[kIota] = "EU-005";
        r.field[kDistance] = Digits(rng_.Between(50, 19000), 1);
    }

    void FillContact(IsdRecord& r, const Band& band, std::string_view mode) {
        r.field[kBand] = band.name;
        r.field[kMode] = mode;
        const int kHz = mode.substr(0, 2) == "FT" || mode == "PSK31" ? band.ft8KHz
                        : mode == "CW"                               ? band.lowKHz + rng_.Below(60)
                                                                     : rng_.Between(band.lowKHz, band.highKHz);
        r.field[kFreq] = FrequencyText(kHz, rng_.Percent(30));
        if (rng_.Percent(8)) {
            const bool rxLeadingZeros = rng_.Percent(50);
            const int rxKHz = std::min(kHz + rng_.Between(1, 10), band.highKHz);
            r.field[kFreqRx] = FrequencyText(rxKHz, rxLeadingZeros);
            r.field[kBandRx] = band.name;
        }
        const bool twoDigits = mode == "SSB" || mode == "FM";
        const bool decibels = mode.substr(0, 2) == "FT";
        r.field[kRstSent] = decibels    ? "-" + Digits(rng_.Between(1, 20), 2)
                            : twoDigits ? "5" + Digits(rng_.Between(5, 9), 1)
                                        : "5" + Digits(rng_.Between(5, 9), 1) + "9";
        r.field[kRstRcvd] = decibels ? "+" + Digits(rng_.Between(0, 9), 2) : twoDigits ? "59" : "599";
        r.field[kTxPwr] = rng_.Percent(80) ? Digits(rng_.Pick(std::array<int, 5>{5, 100, 100, 400, 1000}), 1) : "";
        r.field[kSfi] = Digits(rng_.Between(65, 250), 1);
        r.field[kKIndex] = Digits(rng_.Between(0, 7), 1);
        r.field[kAIndex] = Digits(rng_.Between(1, 40), 1);
        r.field[kQsoNumber] = rng_.Percent(80) ? Digits(qsoNumber_, 6) : Digits(qsoNumber_, 1);
        r.field[kTimeOff] = TimeOffText();
        if (rng_.Percent(10)) {
            r.field[kContestId] = rng_.Pick(kContests);
            r.field[kSrx] = Digits(rng_.Between(1, 2500), 3);
            r.field[kStx] = Digits(qsoNumber_ % 1000, 3);
        }
        if (band.name == "2M" && rng_.Percent(20)) {
            r.field[kPropMode] = "SAT";
            r.field[kSatName] = "AO-7";
            r.field[kSatMode] = "U/V";
        } else if (band.name == "6M" && rng_.Percent(50)) {
            r.field[kPropMode] = "ES";
        }
    }

    // TIME_OFF is a day value like the date text, a little later; some logs
    // keep only its fraction, some leave it empty.
    std::string TimeOffText() {
        const int roll = rng_.Below(100);
        if (roll < 10) return "";
        const std::int64_t end = moment_ + rng_.Between(30, 1800);
        if (roll < 15) return DayText(end % kSecondsPerDay, 7, decimalSymbol_);  // "0.5423611"
        return DayText(end, 7, decimalSymbol_);
    }

    void FillTexts(IsdRecord& r, const Country& country, bool longRecord) {
        const int houseNumber = rng_.Between(1, 200);
        const std::string street = std::string(rng_.Pick(country.streets)) + " " + Digits(houseNumber, 1);
        const std::string_view townName = rng_.Pick(country.towns);
        const std::string town = Digits(rng_.Between(1000, 99999), 5) + " " + std::string(townName);
        if (longRecord) {
            std::string address = street + ", " + town + ", " + std::string(country.countryName);
            const auto wanted = static_cast<std::size_t>(rng_.Between(100, 300));
            while (address.size() < wanted) address += std::string(", ") + std::string(rng_.Pick(kAddressExtras));
            address.resize(wanted);
            r.field[kAddress] = address;
            r.field[kNotes] = Prose(rng_, kNotePhrases, rng_.Between(80, 200));
            r.field[kComment] = Prose(rng_, kCommentPhrases, rng_.Between(40, 200));
        } else {
            if (rng_.Percent(60)) r.field[kAddress] = street + ", " + town;
            if (rng_.Percent(25)) r.field[kNotes] = Prose(rng_, kNotePhrases, rng_.Between(10, 60));
            if (rng_.Percent(60)) r.field[kComment] = rng_.Pick(kCommentPhrases);
        }
        // A comment of exactly 32 bytes: its length word's low byte is a blank,
        // which the comment's own rule reads as 32.
        if (rng_.Percent(4)) r.field[kComment] = Prose(rng_, kCommentPhrases, 32);
        // An address of exactly 32 bytes: its length word's low byte is a
        // blank, which the address's paired-space rule reads as 32.
        if (rng_.Percent(3))
            r.field[kAddress] =
                (street + ", " + town + ", " + std::string(country.countryName) + "          ").substr(0, 32);
        if (rng_.Percent(20)) r.field[kQslMsg] = rng_.Pick(kQslMessages);
        if (rng_.Percent(10)) r.field[kUser1] = rng_.Percent(50) ? "POTA" : "SOTA";
        if (rng_.Percent(5)) r.field[kUser2] = "Club log";
        if (rng_.Percent(5)) r.field[kTenTen] = Digits(rng_.Between(1, 80000), 1);
    }

    void FillQsl(IsdRecord& r) {
        r.field[kQslSent] = rng_.Pick(kQslFlags);
        r.field[kQslRcvd] = rng_.Pick(kQslFlags);
        const std::int64_t day = moment_ / kSecondsPerDay;
        if (r.field[kQslSent] == "Y") r.field[kQslSDate] = AdifDate(day + rng_.Between(1, 60));
        if (r.field[kQslRcvd] == "Y") r.field[kQslRDate] = AdifDate(day + rng_.Between(10, 400));
        if (rng_.Percent(30)) r.field[kQslVia] = rng_.Percent(50) ? "BURO" : "DIRECT";
        r.field[kLoggerQsl] = rng_.Pick(kQslFlags);
        r.field[kLoggerLotw] = rng_.Percent(50) ? "Y" : "N";
        r.field[kLoggerEqsl] = rng_.Percent(30) ? "Y" : "N";
        for (int place = kEqslSent; place <= kLotwRcvd; ++place) r.field[place] = rng_.Pick(kQslFlags);
        // Every record keeps one status that is written, so that every line
        // holds at least one of these four tags.
        bool written = false;
        for (int place = kEqslSent; place <= kLotwRcvd; ++place)
            written = written || (!r.field[place].empty() && r.field[place] != "N");
        if (!written) r.field[kLotwSent] = "Y";
    }

    // Places the reader passes over: the logger's own bookkeeping.
    void FillUnread(IsdRecord& r) {
        r.field[kSkipped] = Digits(rng_.Below(3), 1);
        for (int place = kFirstUnread; place <= kLastUnread; ++place)
            r.field[place] = rng_.Percent(50) ? "" : rng_.Percent(50) ? "0" : "N";
        r.unusedHeader[0] = static_cast<std::uint8_t>(rng_.Below(0x80));
        r.unusedHeader[1] = 0;
        r.afterDistance[0] = static_cast<std::uint8_t>(rng_.Below(0x80));
        r.afterDistance[1] = static_cast<std::uint8_t>(rng_.Below(0x80));
    }

    Rng& rng_;
    char decimalSymbol_;
    std::string operatorCall_;
    std::int64_t moment_;  // seconds since 1899-12-30 00:00
    std::int64_t qsoNumber_;
};

// ---------------------------------------------------------------------------
// Keeping a clean record unambiguous to the reader wherever it lies: a
// logger knows nothing of a reader's blocks, so nothing here depends on
// where the record falls in them.

// True when a field text of this length would be misread, or would put a
// marker byte into its length word. A low byte 0x20 reads as 0, except for
// an address (the paired-space rule) and a comment whose second byte is
// above a blank (the comment's rule).
bool LengthMisreads(int place, const std::string& text) {
    const auto low = static_cast<std::uint8_t>(text.size() & 0xFF);
    if (low == kRecordMarker) return true;
    if (low != kBlank) return false;
    if (place == kAddress) return false;
    if (place == kComment && text.size() == 32 && static_cast<std::uint8_t>(text[1]) > kBlank) return false;
    return true;
}

// A record length whose low byte is a marker, which the scan may take for
// one; or a blank, which reads as 0 (the space-as-zero rule), so the record
// seems shorter than it is to a scanner deciding whether it runs past its
// block: kept only when asked for (LogOptions::blankRecordLengths).
bool RecordLengthMisreads(std::size_t length, bool keepBlankRecordLengths) {
    const auto low = static_cast<std::uint8_t>(length & 0xFF);
    return (low == kBlank && !keepBlankRecordLengths) || low == kRecordMarker;
}

// Shortens the longest free text so that the record fits its length limit.
bool FitRecordLimit(IsdRecord& r) {
    const std::size_t length = RecordBodySize(r);
    if (length <= static_cast<std::size_t>(kLargestRecord)) return false;
    std::string* longest = &r.field[kAddress];
    for (int place : {kNotes, kComment})
        if (r.field[place].size() > longest->size()) longest = &r.field[place];
    longest->resize(longest->size() - std::min(longest->size(), length - kLargestRecord));
    return true;
}

// Adjusts the texts of a record until every length reads back as written,
// and its record length too. Lengthening adds a trailing blank, which the
// reader trims; the skipped place 45 absorbs changes to the record length.
// Converges: texts are cut at most once to their limits, after that the
// record only grows, one byte per fault fixed (and is cut to 1000 bytes once
// more if it grows past them).
void MakeUnambiguous(IsdRecord& r, bool keepBlankRecordLengths) {
    bool changed = true;
    while (changed) {
        changed = FitRecordLimit(r);
        for (int place = 1; place <= kPlaces; ++place) {
            std::string& text = r.field[place];
            const auto limit = static_cast<std::size_t>(Limit(place));
            if (text.size() > limit) {
                text.resize(limit);
                changed = true;
            }
            if (LengthMisreads(place, text)) {
                text.push_back(' ');
                changed = true;
            }
        }
        if (RecordLengthMisreads(RecordBodySize(r), keepBlankRecordLengths)) {
            r.field[kSkipped].push_back('0');
            changed = true;
        }
    }
}

// ---------------------------------------------------------------------------
// Damage, as old disks and crashed writers leave it.

enum class Damage { FlippedBytes, OverLimit, Truncated, BlankFields, BadDate, MarkerInText, ZeroedStretch, BadTimeOff };
constexpr int kDamageKinds = 8;

const std::array<std::string_view, 6> kBadDates = {"abc", "", "12:34", "4512x", "\t45123", "--"};
const std::array<std::string_view, 4> kBadTimesOff = {"12:34", "abc", "   ", "?"};

// Damage to the record's contents, before it is laid out in bytes.
void DamageFields(IsdRecord& r, Damage damage, Rng& rng, char decimalSymbol) {
    switch (damage) {
    case Damage::OverLimit: {
        const int place = rng.Between(1, kPlaces);
        const int length = LengthOverLimit(place) + rng.Below(3000);
        r.rawLength[place] =
            std::pair{static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8)};
        break;
    }
    case Damage::BlankFields:
        for (int i = rng.Between(1, 4); i > 0; --i) {
            const int place = rng.Between(1, kPlaces);
            if (rng.Percent(50)) {
                r.field[place].clear();
                r.rawLength[place] = std::pair<std::uint8_t, std::uint8_t>{kBlank, kBlank};
            } else {
                r.field[place].assign(r.field[place].size(), ' ');
            }
        }
        break;
    case Damage::BadDate:
        // Also a date written with the other decimal mark.
        r.dateText = rng.Percent(20) ? "45123" + std::string(1, decimalSymbol == '.' ? ',' : '.') + "5"
                                     : std::string(rng.Pick(kBadDates));
        break;
    case Damage::MarkerInText: {
        std::string& text = r.field[rng.Between(1, kPlaces)];
        if (text.empty()) text = "x";
        text[static_cast<std::size_t>(rng.Below(static_cast<int>(text.size())))] = static_cast<char>(kRecordMarker);
        break;
    }
    case Damage::BadTimeOff: r.field[kTimeOff] = rng.Pick(kBadTimesOff); break;
    default: break;
    }
}

// Damage to the record's bytes, after it is laid out.
void DamageBytes(std::vector<std::uint8_t>& bytes, Damage damage, Rng& rng) {
    const int size = static_cast<int>(bytes.size());
    switch (damage) {
    case Damage::FlippedBytes:
        for (int i = rng.Between(1, 4); i > 0; --i)
            bytes[static_cast<std::size_t>(rng.Below(size))] ^= static_cast<std::uint8_t>(rng.Between(1, 255));
        break;
    case Damage::Truncated: bytes.resize(static_cast<std::size_t>(rng.Between(3, size - 1))); break;
    case Damage::ZeroedStretch: {
        const int length = rng.Between(4, std::min(200, size));
        const int start = rng.Below(size - length + 1);
        std::fill_n(bytes.begin() + start, length, std::uint8_t{0});
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------------------
// The log, piece by piece.

class LogComposer {
public:
    explicit LogComposer(const LogOptions& options)
        : options_(options),
          contentRng_(options.seed),
          layoutRng_(options.seed ^ 0x6C6F676C61796F75ULL),
          damageRng_(options.seed ^ 0x64616D6167656421ULL),
          qsos_(contentRng_, options.decimalSymbol) {}

    // The next piece of the log in `piece`; false when the log is complete.
    bool NextPiece(std::vector<std::uint8_t>& piece) {
        piece.clear();
        const std::int64_t left = options_.targetBytes - summary_.bytes;
        if (left <= 0) return false;
        if (options_.kind == LogKind::Noise) NoisePiece(piece, left);
        else if (!RecordPiece(piece, left)) piece.assign(static_cast<std::size_t>(left), 0);  // the tail: zeros
        summary_.bytes += static_cast<std::int64_t>(piece.size());
        return true;
    }

    const LogSummary& Summary() const { return summary_; }

private:
    // Random bytes, one in eight a marker and one in eight a small value,
    // so that record lengths within the limit, date-length bytes and digits
    // of date texts turn up around markers.
    void NoisePiece(std::vector<std::uint8_t>& piece, std::int64_t left) {
        const auto size = static_cast<std::size_t>(std::min<std::int64_t>(left, 4096));
        piece.resize(size);
        for (auto& byte : piece) {
            const int kind = layoutRng_.Below(16);
            if (kind < 2) byte = kRecordMarker;
            else if (kind < 4) byte = static_cast<std::uint8_t>(layoutRng_.Below(4));
            else if (kind == 4) byte = kBlank;
            else if (kind < 7)
                byte = static_cast<std::uint8_t>(layoutRng_.Percent(90) ? '0' + layoutRng_.Below(10)
                                                                        : options_.decimalSymbol);
            else byte = layoutRng_.Byte();
        }
    }

    // Filler, then one record; false when the record would not fit.
    bool RecordPiece(std::vector<std::uint8_t>& piece, std::int64_t left) {
        AddFiller(piece);
        qsos_.Fill(record_, layoutRng_.Percent(18));
        const std::int64_t marker = summary_.bytes + static_cast<std::int64_t>(piece.size()) + 5;
        MakeUnambiguous(record_, options_.blankRecordLengths);
        const bool damaged = options_.kind == LogKind::Damaged && damageRng_.Percent(options_.damagePercent);
        const auto damage = static_cast<Damage>(damageRng_.Below(kDamageKinds));
        if (damaged) DamageFields(record_, damage, damageRng_, options_.decimalSymbol);
        std::vector<std::uint8_t> bytes = EncodeRecord(record_);
        if (damaged) DamageBytes(bytes, damage, damageRng_);
        if (static_cast<std::int64_t>(piece.size() + bytes.size()) > left) return false;
        piece.insert(piece.end(), bytes.begin(), bytes.end());
        ++summary_.records;
        if (damaged) ++summary_.damaged;
        if (Straddles(marker, static_cast<int>(RecordBodySize(record_)))) ++summary_.straddling;
        return true;
    }

    // A few zero or random bytes between some records; never a marker.
    void AddFiller(std::vector<std::uint8_t>& piece) {
        if (!layoutRng_.Percent(30)) return;
        const bool zeros = layoutRng_.Percent(50);
        for (int i = layoutRng_.Between(1, 12); i > 0; --i) {
            std::uint8_t byte = zeros ? 0 : layoutRng_.Byte();
            if (byte == kRecordMarker) byte = 0;
            piece.push_back(byte);
        }
    }

    LogOptions options_;
    Rng contentRng_;
    Rng layoutRng_;
    Rng damageRng_;
    QsoMaker qsos_;
    IsdRecord record_;
    LogSummary summary_;
};

// The log's pieces as its file or image holds them: the zeros in front of
// it in an image, then its pieces without the head it lost.
class PlacedLog {
public:
    explicit PlacedLog(const LogOptions& options)
        : composer_(options), zerosLeft_(options.offsetInImage), headLeft_(options.lostHeadBytes) {}

    bool NextPiece(std::vector<std::uint8_t>& piece) {
        if (zerosLeft_ > 0) {
            piece.assign(static_cast<std::size_t>(std::min<std::int64_t>(zerosLeft_, 65536)), 0);
            zerosLeft_ -= static_cast<std::int64_t>(piece.size());
            return true;
        }
        while (composer_.NextPiece(piece)) {
            const auto size = static_cast<std::int64_t>(piece.size());
            if (headLeft_ >= size) {
                headLeft_ -= size;
                continue;
            }
            piece.erase(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(headLeft_));
            headLeft_ = 0;
            return true;
        }
        return false;
    }

    const LogSummary& Summary() const { return composer_.Summary(); }

private:
    LogComposer composer_;
    std::int64_t zerosLeft_;
    std::int64_t headLeft_;
};

}  // namespace

std::vector<std::uint8_t> GenerateLog(const LogOptions& options, LogSummary& summary) {
    std::vector<std::uint8_t> log;
    PlacedLog placed(options);
    std::vector<std::uint8_t> piece;
    while (placed.NextPiece(piece)) log.insert(log.end(), piece.begin(), piece.end());
    summary = placed.Summary();
    return log;
}

std::vector<std::uint8_t> GenerateLog(const LogOptions& options) {
    LogSummary summary;
    return GenerateLog(options, summary);
}

void WriteLog(const LogOptions& options, std::FILE* out, LogSummary& summary) {
    PlacedLog placed(options);
    std::vector<std::uint8_t> piece;
    while (placed.NextPiece(piece)) {
        if (std::fwrite(piece.data(), 1, piece.size(), out) != piece.size())
            throw RunError(std::string("Cannot write the log: ") + std::strerror(errno));
    }
    if (std::fflush(out) != 0) throw RunError(std::string("Cannot write the log: ") + std::strerror(errno));
    summary = placed.Summary();
}

void WriteLog(const LogOptions& options, std::FILE* out) {
    LogSummary summary;
    WriteLog(options, out, summary);
}

}  // namespace tolvane::tools
