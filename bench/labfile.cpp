/*
 * Builds synthetic lab reports of a requested size with a known number of faults, and measures or
 * reshapes such text. MakeLabFile writes the header, appends random results until the size is
 * reached, and closes with the footer. While appending, AppendResult notes the byte offsets that
 * can be spoiled; only afterwards does MakeFaulty change single bytes there. Because no fault
 * changes the length, the noted offsets stay valid and a file with faults is as long as one
 * without.
 */
#include "labfile.h"

#include <QFile>
#include <QList>

#include <array>
#include <cstdio>

namespace {

struct TAnalyte
{
    // Has to begin with an ASCII capital, because MakeFaulty turns that letter into a small one.
    const char *Code;
    const char *Name;
    const char *Unit;
    double Lower;
    double Upper;
};

// What a clinical chemistry report typically holds.
constexpr std::array<TAnalyte, 16> Analytes { {
    { "GLU", "Glucose nüchtern", "mg/dl", 70, 100 },
    { "HBA1C", "HbA1c (glykiertes Hämoglobin)", "%", 4.0, 6.0 },
    { "CREA", "Kreatinin im Serum", "mg/dl", 0.5, 0.9 },
    { "K", "Kalium", "mmol/l", 3.5, 5.1 },
    { "NA", "Natrium", "mmol/l", 135, 145 },
    { "CRP", "C-reaktives Protein", "mg/l", 0, 5 },
    { "HB", "Hämoglobin", "g/dl", 12, 16 },
    { "LEUKO", "Leukozyten", "/nl", 4.0, 10.0 },
    { "THROMBO", "Thrombozyten", "/nl", 150, 400 },
    { "TSH", "TSH basal", "mU/l", 0.27, 4.2 },
    { "FT4", "freies Thyroxin (fT4)", "ng/dl", 0.93, 1.7 },
    { "GOT", "Aspartat-Aminotransferase (GOT/AST)", "U/l", 10, 35 },
    { "GGT", "Gamma-Glutamyltransferase", "U/l", 6, 40 },
    { "CHOL", "Cholesterin gesamt", "mg/dl", 120, 200 },
    { "FERR", "Ferritin", "µg/l", 15, 150 },
    { "HST", "Harnstoff", "mg/dl", 17, 43 },
} };

constexpr std::array<const char *, 8> Comments {
    "Probe leicht hämolytisch, Wert unter Vorbehalt.",
    "Kontrolle in vier Wochen empfohlen 🧪",
    "Rücksprache mit Dr. 𠮷田 am Telefon erfolgt.",
    "Wert telefonisch an die Praxis Özdemir übermittelt.",
    "Nachbestimmung aus der Zweitprobe; Ergebnis bestätigt.",
    "Lipämisches Serum, Messung nach Ultrazentrifugation.",
    "Bitte Medikation (Schilddrüsenhormone) beachten.",
    "Befund im Verlauf stabil, keine weitere Abklärung nötig.",
};

// Header writes the minute as 10 + i without padding, so 24 probes run from 08:10 to 08:33. More
// than 50 would pass minute 59.
constexpr int ProbeCount = 24;

QByteArray ProbeNumber(int index)
{
    // The base does not fit into a signed 32-bit integer, hence the LL. Header and AppendResult
    // both number through here, so every result names a probe that the header lists.
    return QByteArray::number(2403140800LL + index);
}

QByteArray Header()
{
    QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<!-- Befundbericht für Messungen der Ladezeit, alle Angaben erfunden -->\n"
                      "<Laborbefund Version=\"2.1\">\n"
                      "  <Befundnummer>B-2024-004711</Befundnummer>\n"
                      "  <Befundzeitpunkt>2024-03-14T16:42:00+01:00</Befundzeitpunkt>\n"
                      "  <Befundstatus>Endbefund</Befundstatus>\n"
                      "  <Labor><Name>Labor am Mühlengraben</Name><Anschrift><Strasse>Mühlengraben 7</Strasse>\n"
                      "    <PLZ>37073</PLZ><Ort>Göttingen</Ort></Anschrift><Telefon>+49 551 4471-0</Telefon></Labor>\n"
                      "  <Einsender><Einsendernummer>204518</Einsendernummer>\n"
                      "    <Name>Gemeinschaftspraxis Dr. med. Jürgen Weißgerber und Dr. med. Anke Özdemir</Name>\n"
                      "    <Anschrift><Strasse>Weender Straße 112</Strasse><PLZ>37075</PLZ><Ort>Göttingen</Ort>\n"
                      "    </Anschrift></Einsender>\n"
                      "  <Patient><Patientennummer>P0038842</Patientennummer><Name>Yoshida (𠮷田)</Name>\n"
                      "    <Vorname>Hanako</Vorname><Geburtsdatum>1968-11-23</Geburtsdatum><Geschlecht>w</Geschlecht>\n"
                      "  </Patient>\n"
                      "  <Proben>\n";
    for (int i = 0; i < ProbeCount; ++i) {
        head += "    <Probe><Probennummer>" + ProbeNumber(i) + "</Probennummer><Material>"
            + (i % 3 == 0 ? "Vollblut" : "Serum") + "</Material>\n" + "      <Entnahmezeitpunkt>2024-03-14T08:"
            + QByteArray::number(10 + i) + ":00+01:00</Entnahmezeitpunkt>" + "</Probe>\n";
    }
    head += "  </Proben>\n  <Ergebnisse>\n";
    return head;
}

QByteArray Footer()
{
    return "  </Ergebnisse>\n"
           "  <Bemerkung>Alle Werte aus Proben vom 14.03.2024; Rückfragen bitte an Dr. Weißgerber.</Bemerkung>\n"
           "  <Freigabe><FreigegebenVon>Dr. med. Björn Sørensen</FreigegebenVon>\n"
           "    <Freigabezeitpunkt>2024-03-14T16:40:00+01:00</Freigabezeitpunkt></Freigabe>\n"
           "</Laborbefund>\n";
}

QByteArray Decimal(double value)
{
    char text[32];
    // One decimal place also rounds the limits: the lower limit 0.27 is written as 0.3.
    std::snprintf(text, sizeof text, "%.1f", value);
    return QByteArray(text);
}

// Where a result can be made faulty without changing its length: a decimal
// point that becomes a comma, or a first letter that changes its case.
struct TFaultSpots
{
    // Byte positions in the report, in the order they are used up: analyte code, value, lower
    // limit, upper limit, rating.
    std::array<qsizetype, 5> Offsets {};
};

// A small fixed generator: the same file on every run.
struct TRandom
{
    quint64 State = 0x9E3779B97F4A7C15ULL;
    quint32 Next()
    {
        // Unsigned overflow wraps, which the generator relies on. The result comes from the upper
        // bits, since the low bits of such a generator repeat after short periods.
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(State >> 33);
    }
    // Next() gives 31 bits, so the quotient is at least 0 and below 1.
    double Unit() { return Next() / double(1U << 31); }
};

void AppendResult(QByteArray &out, TRandom &random, QList<TFaultSpots> &spots)
{
    // Each result takes four draws: analyte, value, probe and comment. Adding, removing or
    // reordering a draw changes every later result and so the whole file.
    const TAnalyte &a = Analytes[random.Next() % Analytes.size()];
    const double span = a.Upper - a.Lower;
    // Spreads values from 30 % of the span below the range to 30 % above it. For glucose, 70 to
    // 100, that is 61 to 109, and from above 107.5 the rating becomes "pathologisch". Ratings use
    // the unrounded value, so 100.04 is written as 100.0 but rated "erhöht".
    const double value = a.Lower - 0.3 * span + 1.6 * span * random.Unit();
    const char *rating = value < a.Lower ? "erniedrigt" : value > a.Upper ? "erhöht" : "normal";
    if (value > a.Upper + 0.25 * span)
        rating = "pathologisch";

    TFaultSpots spot;
    out += "    <Ergebnis Probennummer=\"" + ProbeNumber(int(random.Next() % ProbeCount)) + "\"><Analyt Code=\"";
    // Taken before the code is appended, so it points at the code's first letter. The offsets
    // below likewise depend on being taken before their text is added.
    spot.Offsets[0] = out.size();
    out += a.Code;
    out += QByteArray("\">") + a.Name + "</Analyt>\n      <Wert>";
    // With a lower limit of 0, as for CRP, the drawn value can be negative; it is written as 0.0
    // but keeps the rating "erniedrigt".
    QByteArray number = Decimal(value < 0 ? 0.0 : value);
    spot.Offsets[1] = out.size() + number.indexOf('.');
    out += number + "</Wert><Einheit>" + a.Unit + "</Einheit><Referenzbereich>\n        <UntereGrenze>";
    number = Decimal(a.Lower);
    spot.Offsets[2] = out.size() + number.indexOf('.');
    out += number + "</UntereGrenze><ObereGrenze>";
    number = Decimal(a.Upper);
    spot.Offsets[3] = out.size() + number.indexOf('.');
    out += number + "</ObereGrenze></Referenzbereich>\n      <Bewertung>";
    spot.Offsets[4] = out.size();
    out += QByteArray(rating) + "</Bewertung>";
    // Two of the ten possible picks lie beyond the list and leave the result without a comment.
    const quint32 pick = random.Next() % (Comments.size() + 2);
    if (pick < Comments.size())
        out += QByteArray("<Kommentar>") + Comments[pick] + "</Kommentar>";
    out += "</Ergebnis>\n";
    spots.append(spot);
}

void MakeFaulty(QByteArray &bytes, qsizetype offset)
{
    // Expects a point or an ASCII letter, and is meant to run once per offset: a second run on a
    // letter would undo the fault.
    char &c = bytes[offset];
    if (c == '.')
        c = ',';
    else if (c >= 'a' && c <= 'z')
        c = char(c - 'a' + 'A');
    else
        c = char(c - 'A' + 'a');
}

} // namespace

TLabFile MakeLabFile(qint64 size, int findings)
{
    TLabFile file;
    QByteArray &out = file.Bytes;
    // The last result may overshoot the size; the extra room spares a late reallocation of a large
    // buffer.
    out.reserve(size + 4096);
    out += Header();
    const QByteArray footer = Footer();
    TRandom random;
    QList<TFaultSpots> spots;
    // Runs at least once, so even a tiny size gives one result and the division by spots.size()
    // below is never by zero.
    do
        AppendResult(out, random, spots);
    while (out.size() + footer.size() < size);
    out += footer;
    file.Results = int(spots.size());

    // Spread the faults: after result i, round(findings * (i + 1) / results) are placed.
    const qint64 wanted = qMin<qint64>(findings, qint64(spots.size()) * 5);
    qint64 placed = 0;
    for (qsizetype i = 0; i < spots.size(); ++i) {
        // With 3 faults over 4 results the targets are 1, 2, 2, 3, so the third result stays
        // correct. The target never rises by more than five per result, because wanted is capped
        // at five times their number, and it ends exactly at wanted.
        const qint64 target = (wanted * (i + 1) + spots.size() / 2) / spots.size();
        for (const qsizetype offset : spots.at(i).Offsets) {
            if (placed >= target)
                break;
            MakeFaulty(out, offset);
            ++placed;
        }
    }
    file.Findings = int(placed);
    return file;
}

QByteArray JoinedIntoOneLine(const QByteArray &bytes)
{
    QByteArray line;
    line.reserve(bytes.size());
    // Stays set across empty lines and runs of spaces until another character comes. Spaces before
    // the first line break are kept, and nothing replaces a break: "a\n  b" becomes "ab".
    bool lineStart = false;
    for (const char c : bytes) {
        if (c == '\n') {
            lineStart = true;
        } else if (!(lineStart && c == ' ')) {
            lineStart = false;
            line += c;
        }
    }
    return line;
}

TTextShape MeasureText(const QByteArray &bytes)
{
    TTextShape shape;
    // No line has more characters than the text has bytes, so the first line measured replaces
    // this or equals it; empty text leaves 0.
    shape.Shortest = bytes.size();
    qsizetype count = 0;
    qsizetype characters = 0;
    qsizetype total = 0;
    for (const char c : bytes) {
        if (c == '\n') {
            shape.Shortest = qMin(shape.Shortest, characters);
            shape.Longest = qMax(shape.Longest, characters);
            total += characters;
            ++count;
            characters = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++characters; // continuation bytes belong to the character before
            if (static_cast<unsigned char>(c) >= 0xC0)
                ++shape.NonAscii;
            // In UTF-8 only characters beyond U+FFFF take four bytes, and their first byte is 0xF0
            // or higher. They count in NonAscii as well.
            if (static_cast<unsigned char>(c) >= 0xF0)
                ++shape.BeyondBmp;
        }
    }
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) { // a last line without a break counts as well
        shape.Shortest = qMin(shape.Shortest, characters);
        shape.Longest = qMax(shape.Longest, characters);
        total += characters;
        ++count;
    }
    shape.Mean = count ? double(total) / double(count) : 0;
    return shape;
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The explicit flush brings a full disk to light here; on closing in the destructor the error
    // would go unnoticed.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}
