#include "validation.h"

#include <QFile>
#include <QFileInfo>

QStringList ValidatorArguments(const QString &schemaPath, const QString &copyPath)
{
    return { QStringLiteral("val"), QStringLiteral("--err"), QStringLiteral("--xsd"), schemaPath, copyPath };
}

namespace {

QString CountedName(const QString &name, int counter)
{
    if (counter == 0)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString tag = u'_' + QString::number(counter);
    return dot < 0 ? name + tag : name.left(dot) + tag + name.mid(dot);
}

// Also a dangling link holds its name: QFileInfo::exists() alone follows links.
bool NameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

TTempCopy WriteTemporaryCopy(const QString &directory, const QString &name, const QByteArray &bytes)
{
    QString folder = directory;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';

    TTempCopy copy;
    for (int counter = 0; counter <= MaxTempCopyCounter; ++counter) {
        copy.Path = folder + CountedName(name, counter);
        QFile file(copy.Path);
        // NewOnly creates with O_EXCL: an existing name, a planted link
        // included, fails instead of being opened and written through.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            copy.Error = file.errorString();
            if (NameTaken(copy.Path))
                continue; // another check this second, or another instance
            return copy;
        }
        // A short write is tried again: the next attempt names the reason.
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 count = file.write(bytes.constData() + done, bytes.size() - done);
            if (count <= 0)
                break;
            done += count;
        }
        if (done < bytes.size() || !file.flush()) {
            copy.Error = file.errorString();
            file.remove(); // no half-written copy is left behind
            return copy;
        }
        file.close();
        if (file.error() != QFileDevice::NoError) {
            copy.Error = file.errorString();
            file.remove();
            return copy;
        }
        copy.Ok = true;
        copy.Error.clear();
        return copy;
    }
    return copy;
}
