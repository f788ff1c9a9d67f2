/*
 * Makes the decisions for a watched folder from names, stamps and times the caller passes in;
 * nothing here reads a clock or keeps state between calls. A changed file gets a waiting record
 * from Settle, DueStep tells when to check it, and AfterCheck whether the result may be reported.
 * WatchStateText and ReadWatchState carry the stamps from one run to the next as JSON and must
 * stay in step. SortFolderFor turns a status into a folder name, and LotNotice counts by that same
 * answer.
 */
#include "watchrules.h"

#include "displaytext.h"
#include "filenames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>

bool IsWritersWorkingName(const QString &name)
{
    return name.startsWith(u'.') || name.endsWith(u'~') || name.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".part"), Qt::CaseInsensitive);
}

bool IsWatchedFileName(const QString &name)
{
    // More than four characters means that something stands before ".xml". "Befund.XML" passes,
    // while ".Befund.xml" and "Befund.xml.tmp" do not.
    return name.size() > 4 && name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && !IsWritersWorkingName(name);
}

bool IsWatchedFolderName(const QString &name, bool sorting)
{
    if (name.startsWith(u'.'))
        return false;
    // These two names must stay the ones SortFolderFor returns, or sorted files would be found and
    // checked again. The comparison is exact, so a folder "OK" is searched.
    return !sorting || (name != QLatin1String("ok") && name != QLatin1String("fehler"));
}

TSettling Settle(const TWatchStamp &stamp, qint64 nowMs, qint64 quietMs, const TSettling *before)
{
    TSettling settling;
    settling.Stamp = stamp;
    settling.DueMs = nowMs + quietMs;
    // The count survives only for an unchanged stamp. A new version starts at 0 and so gets its
    // own second chance in AfterCheck.
    settling.Attempt = before && before->Stamp == stamp ? before->Attempt : 0;
    return settling;
}

TDueStep DueStep(TSettling &settling, bool exists, const TWatchStamp &now, qint64 nowMs, qint64 quietMs)
{
    // Time is tested before existence, so a file that vanished early is reported Gone only once it
    // is due.
    if (nowMs < settling.DueMs)
        return TDueStep::Wait;
    if (!exists)
        return TDueStep::Gone;
    if (now != settling.Stamp) {
        // Still being written: the quiet period starts again.
        settling = Settle(now, nowMs, quietMs);
        return TDueStep::Wait;
    }
    return TDueStep::Check;
}

TAfterCheck AfterCheck(bool changedMeanwhile, bool notWellFormed, int attempt)
{
    // A change during the check asks for another one whatever the count is. The second case is
    // limited by `attempt`, which nothing here raises: with a count left at 0, a malformed file
    // would be checked again without end.
    if (changedMeanwhile)
        return TAfterCheck::CheckAgain;
    if (notWellFormed && attempt == 0)
        return TAfterCheck::CheckAgain;
    return TAfterCheck::Report;
}

bool ReadSeconds(const QString &text, double minimum, double maximum, qint64 &milliseconds)
{
    QString plain = text.trimmed();
    // Comma and point count alike from here on: "0,3" becomes "0.3" and gives 300, while "1,000.5"
    // then holds two points and is refused.
    plain.replace(u',', u'.');
    // Digits and at most one point: no sign, exponent, "inf" or "nan".
    if (plain.isEmpty() || plain == QLatin1String(".") || plain.count(u'.') > 1)
        return false;
    for (const QChar c : plain) {
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    }
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || value < minimum || value > maximum)
        return false;
    // Reached only for text that passed every test, so a refused one leaves `milliseconds` as it
    // was. The limits apply to the seconds before rounding.
    milliseconds = qint64(std::llround(value * 1000));
    return true;
}

bool NeedsPolling(const QString &type)
{
    // The point in "fuse." matters: "fuse.sshfs" is polled, "fuseblk" is not. A type found neither
    // here nor in the list counts as local.
    const QString lower = type.toLower();
    // FUSE carries sshfs, rclone, SMB clients in user space and the like.
    if (lower == QLatin1String("fuse") || lower.startsWith(QLatin1String("fuse.")))
        return true;
    static const QStringList network { QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("smb"),
        QStringLiteral("smb2"), QStringLiteral("smb3"), QStringLiteral("cifs"), QStringLiteral("9p"),
        QStringLiteral("afs"), QStringLiteral("ceph"), QStringLiteral("coda"), QStringLiteral("ncp"),
        QStringLiteral("ncpfs"), QStringLiteral("gfs2"), QStringLiteral("ocfs2"), QStringLiteral("glusterfs"),
        QStringLiteral("lustre"), QStringLiteral("vboxsf"), QStringLiteral("davfs") };
    return network.contains(lower);
}

namespace {

constexpr auto StateFormat = "dududozid-beobachten";
constexpr int StateVersion = 1;

QString EncodedPath(const QString &path)
{
    // The slash is left as it is to keep paths readable, and the encoded text is pure ASCII:
    // "/lab/a b.xml" becomes "/lab/a%20b.xml".
    return QString::fromLatin1(FileNameBytes(path).toPercentEncoding("/"));
}

// A whole number the JSON document holds exactly (doubles carry 53 bits);
// larger ones are written as decimal text.
QJsonValue Number(qint64 value)
{
    // 1700000000000000000 lies above 2^53 (9007199254740992) and so goes out as text.
    if (value >= -(qint64(1) << 53) && value <= (qint64(1) << 53))
        return QJsonValue(value);
    return QJsonValue(QString::number(value));
}

// The counterpart of Number, taking both of its forms. A missing entry is neither text nor a
// number and gives false.
bool ReadNumber(const QJsonValue &value, qint64 &number)
{
    if (value.isString()) {
        bool ok = false;
        number = value.toString().toLongLong(&ok);
        return ok;
    }
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // Refuses fractions such as 1.5 and sizes a double no longer holds exactly, so that the cast
    // below changes nothing.
    if (d != std::floor(d) || std::fabs(d) > double(qint64(1) << 53))
        return false;
    number = qint64(d);
    return true;
}

} // namespace

QByteArray WatchStateText(const QHash<QString, TWatchStamp> &files)
{
    QStringList paths = files.keys();
    // Sorted by bytes: the same state makes the same file.
    std::sort(paths.begin(), paths.end(),
        [](const QString &a, const QString &b) { return FileNameBytes(a) < FileNameBytes(b); });
    QJsonArray list;
    for (const QString &path : std::as_const(paths)) {
        const TWatchStamp &stamp = files.value(path);
        QJsonObject entry;
        entry.insert(QStringLiteral("path"), EncodedPath(path));
        entry.insert(QStringLiteral("size"), Number(stamp.Size));
        entry.insert(QStringLiteral("changedNs"), Number(stamp.ChangedNs));
        // An inode with its top bit set turns negative here; ReadWatchState casts it back to the
        // same value.
        entry.insert(QStringLiteral("inode"), Number(qint64(stamp.Inode)));
        list.append(entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(StateFormat));
    root.insert(QStringLiteral("version"), StateVersion);
    root.insert(QStringLiteral("files"), list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ReadWatchState(const QByteArray &text, QHash<QString, TWatchStamp> &files, QString &error)
{
    // Emptied first, so that every failing return leaves no files behind.
    files.clear();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // For a document that is no object this is an empty object, so it can be taken before the
    // tests below.
    const QJsonObject root = document.object();
    if (parseError.error != QJsonParseError::NoError || !document.isObject()
        || root.value(QStringLiteral("format")).toString() != QLatin1String(StateFormat)) {
        error = QStringLiteral("Die Datei ist keine Zustandsdatei von dududozid-check --beobachten.");
        return false;
    }
    if (root.value(QStringLiteral("version")).toInt() != StateVersion) {
        error = QStringLiteral("Die Zustandsdatei hat eine unbekannte Version.");
        return false;
    }
    const QJsonValue list = root.value(QStringLiteral("files"));
    if (!list.isArray()) {
        error = QStringLiteral("Der Zustandsdatei fehlt die Liste der Dateien.");
        return false;
    }
    for (const QJsonValue &value : list.toArray()) {
        const QJsonObject entry = value.toObject();
        const QString encoded = entry.value(QStringLiteral("path")).toString();
        TWatchStamp stamp;
        qint64 inode = 0;
        if (encoded.isEmpty() || !ReadNumber(entry.value(QStringLiteral("size")), stamp.Size)
            || !ReadNumber(entry.value(QStringLiteral("changedNs")), stamp.ChangedNs)
            || !ReadNumber(entry.value(QStringLiteral("inode")), inode)) {
            // All or nothing: the entries read before the broken one are dropped too.
            files.clear();
            error = QStringLiteral("Ein Eintrag der Zustandsdatei ist unvollständig.");
            return false;
        }
        stamp.Inode = quint64(inode);
        // Of two entries with the same path the later one wins.
        files.insert(FileNameFromBytes(QByteArray::fromPercentEncoding(encoded.toLatin1())), stamp);
    }
    return true;
}

QString SortFolderFor(const QString &status)
{
    if (status == QLatin1String("conforming"))
        return QStringLiteral("ok");
    if (status == QLatin1String("findings") || status == QLatin1String("rejected")
        || status == QLatin1String("noschema"))
        return QStringLiteral("fehler");
    return QString();
}

QString SortedFileName(const QString &name, int counter)
{
    if (counter <= 0)
        return name;
    // The counter goes before the last point only: "a.tar.xml" with 1 gives "a.tar_1.xml". Without
    // a point, or with just a leading one, it goes at the end.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name + u'_' + QString::number(counter);
    return name.left(dot) + u'_' + QString::number(counter) + name.mid(dot);
}

QString CheckTimeText(const QDateTime &time)
{
    // Qt writes no offset for a plain local time in this format, so the time is first given its
    // offset explicitly.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

namespace {

QString NoticeName(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    QString shown = QString::fromUtf8(TerminalSafe(DistinctFileName(name).toUtf8()));
    // The ampersand must be replaced first, or the "&" of a fresh "&lt;" would be escaped again.
    // "a<b&c" becomes "a&lt;b&amp;c".
    shown.replace(u'&', QLatin1String("&amp;"));
    shown.replace(u'<', QLatin1String("&lt;"));
    shown.replace(u'>', QLatin1String("&gt;"));
    return shown;
}

} // namespace

TLotNotice LotNotice(const QList<TLotFile> &files, int shownNames)
{
    int faulty = 0;
    int withoutVerdict = 0;
    QStringList names;
    for (const TLotFile &file : files) {
        const QString folder = SortFolderFor(file.Status);
        if (folder == QLatin1String("ok"))
            continue;
        if (folder.isEmpty())
            ++withoutVerdict;
        else
            ++faulty;
        // Only the names are capped; the counts above go on for the whole lot.
        if (names.size() < shownNames)
            names.append(NoticeName(file.Path));
    }
    TLotNotice notice;
    const qsizetype count = files.size();
    notice.Summary = count == 1 ? QStringLiteral("1 Labordatei geprüft: ")
                                : QStringLiteral("%1 Labordateien geprüft: ").arg(count);
    if (faulty == 0 && withoutVerdict == 0) {
        notice.Summary += count == 1 ? QStringLiteral("konform") : QStringLiteral("alle konform");
        return notice;
    }
    QStringList parts;
    if (faulty > 0)
        parts.append(QStringLiteral("%1 mit Fehlern").arg(faulty));
    if (withoutVerdict > 0)
        parts.append(QStringLiteral("%1 ohne Ergebnis").arg(withoutVerdict));
    notice.Summary += parts.join(QStringLiteral(", "));
    notice.Urgent = true;
    // Taken before the closing line joins `names`: 7 files that are not conforming and 5 names
    // shown give "und 2 weitere".
    const int more = faulty + withoutVerdict - int(names.size());
    if (more > 0)
        names.append(QStringLiteral("und %1 weitere").arg(more));
    notice.Body = names.join(u'\n');
    return notice;
}
