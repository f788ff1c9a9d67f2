/*
 * Runs the watch mode: finds new or changed files in the given folders, waits until each has
 * settled, checks them in lots and reports every result, moving files where sorting is asked for.
 * System events (OnEvents) and folder scans (Look) both feed FPending; Tick takes what is due from
 * there into StartLot, and results come back through Finished and Report. FKnown remembers the
 * stamp under which a file was last dealt with and survives restarts through the state file.
 * RunWatch settles job and file-handle limits before the watcher exists, and one lot runs at a
 * time.
 */
#include "watch.h"

#include "desktopnotice.h"
#include "displaytext.h"
#include "filemessages.h"
#include "filenames.h"
#include "folderlisting.h"
#include "folderwatch.h"
#include "output.h"
#include "regularfile.h"
#include "settingsfile.h"
#include "terminationsignals.h"
#include "watchrules.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {

// How often waiting files are looked at, a missing folder is looked for, and the state is written at most.
constexpr int TickMs = 100;
// Tested only in Tick, so the real gap is rounded up to the next tick.
constexpr qint64 MissingFolderMs = 2000;
// A lower bound between two saves during the run; Run saves once more at the end without regard to
// it.
constexpr qint64 StateSaveMs = 1000;

// Spares a folder that already ends in a slash a second one: "/" and "a" give "/a", "/in" and "a"
// give "/in/a". Paths are hash keys here, so one file must come out in one spelling.
QString JoinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Strictly below: the folder itself does not count. The slash is part of the comparison, so
// "/in2/a" is not taken to be below "/in".
bool IsBelow(const QString &path, const QString &folder)
{
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// For messages and output only: the maps are keyed by the path as it is, so the result must not be
// used to look a file up.
QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(DistinctFileName(path));
}

// A message the validator gives only about markup it cannot read: it quotes the line.
bool NotWellFormed(const TFileResult &result)
{
    // Counted with the unreadable markup, so that Finished hands it to AfterCheck the same way as
    // a file caught half written.
    if (result.State == TFileState::Rejected)
        return true;
    if (result.State != TFileState::Findings)
        return false;
    for (const TValidatorMessage &message : result.Report.Document) {
        if (QuotesSource(message))
            return true;
    }
    return false;
}

// A path moves from FPending (settling) to FInFlight (in the running lot) and then to FKnown
// (dealt with) or back to FPending for another check. It can be in FPending and FInFlight at once,
// when an event reports it during its own check; Finished sorts that out.
class TWatcher : public QObject
{
public:
    // Keeps references to the context and to the watch options inside it, so the context must
    // outlive the watcher.
    TWatcher(TWatchContext &context, int jobs, int filesPerRun)
        : FContext(context)
        , FOptions(context.Options.Watch)
        , FJobs(jobs)
        , FFilesPerRun(filesPerRun)
    {
        // Every due time in this class is milliseconds since this start, so setting the system's
        // clock neither shortens nor stretches a wait. It must run before the first call of Now().
        FClock.start();
    }

    // Sets everything up, runs the event loop until a signal or Stop ends it, then cleans up. A
    // status set by Stop is returned as it is; otherwise SIGTERM counts as a regular end and gives
    // ExitConform, any other handled signal ExitInterrupted.
    int Run()
    {
        // Before the first Look, which compares what it finds with FKnown.
        if (!ReadState())
            return ExitUsage;
        QString noNotices;
        FNotices.OnFailed = FContext.Message;
        if (FOptions.Notify && !FNotices.Open(noNotices))
            FContext.Message(noNotices); // and watched all the same
        // Set before SetUp adds the first watch, so no event comes without a receiver.
        FEvents.OnEvents = [this](const QList<TFolderEvents::TEvent> &events) { OnEvents(events); };
        if (!FEvents.Ok() && !FOptions.PollAlways)
            FContext.Message(
                QStringLiteral("Die Ereignisse des Systems über Dateien (inotify) sind nicht verfügbar (%1): "
                               "alle Ordner werden abgefragt.")
                    .arg(FEvents.Error()));
        for (const QString &path : FContext.Options.Paths) {
            TRoot root;
            // RootOf and the FolderGone case compare root paths for equality, so "/in/" is kept as
            // "/in". The size test leaves "/" alone, which would otherwise become empty.
            root.Path = path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path;
            FRoots.append(root);
        }
        for (TRoot &root : FRoots) {
            // Watched first and searched afterwards: a file written between the two steps is then
            // seen by an event, by the search or by both. The other way round it could slip
            // through.
            if (!SetUp(root)) {
                if (!Missing(root, true))
                    return ExitUsage;
                // Stays in FRoots with Present false; Tick tries it again.
                continue;
            }
            Look(root.Path, true);
        }
        // The folders have just been searched, so the first poll is due a whole interval later.
        FNextPoll = Now() + FOptions.PollMs;

        // FSignal is set before anything is cancelled, because the lot's callbacks test it and
        // drop results, notification and the next lot. The object lives until Run returns, so its
        // handling also covers the final save.
        const TTerminationSignals termination([this](int signal) {
            FSignal = signal;
            if (FChecker)
                FChecker->Cancel();
            QCoreApplication::exit(0);
        });
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, &TWatcher::Tick);
        tick.start(TickMs);
        // From within the loop: an end it asks for must find the loop running.
        QTimer::singleShot(0, this, &TWatcher::Tick);
        QCoreApplication::exec();
        tick.stop();
        // Cancelled and waited for: every copy goes with the runs.
        FChecker.reset();
        // Only after the checker is gone, when no result can alter FKnown any more.
        SaveState();
        if (FStatus != ExitConform)
            return FStatus;
        FContext.Message(SummaryLine(FCounts));
        if (FSignal == SIGTERM) {
            FContext.Message(QStringLiteral("Beendet."));
            return ExitConform;
        }
        FContext.Message(QStringLiteral("Abgebrochen."));
        return ExitInterrupted;
    }

private:
    // One folder from the command line. Present and Polling change during the run: Present is
    // cleared by Missing and set by SetUp, and Polling can be switched on later when a new
    // subfolder exceeds the system's watch limit.
    struct TRoot
    {
        QString Path;
        bool Present = false;
        bool Polling = false;
        bool MountPoint = false; // a file system was mounted there when it was first seen
    };

    // Whether a file system is mounted at `path`: it lies on another device than its parent.
    static bool IsMountPoint(const QString &path)
    {
        // A share on device 50 inside a folder on device 8 gives true, a plain subfolder gives
        // false. For "/" the parent is the folder itself, so it is never a mount point here.
        return LookAtPath(path).Device != LookAtPath(JoinPath(path, QStringLiteral(".."))).Device;
    }

    // The folder as it was first seen: a share that was unmounted leaves an
    // empty folder behind, which is not the folder watched.
    static bool There(const TRoot &root)
    {
        // A root first seen as a mount point must still be one; any other root only has to be a
        // folder.
        return LookAtPath(root.Path).Kind == TPathKind::Folder && (!root.MountPoint || IsMountPoint(root.Path));
    }

    qint64 Now() const { return FClock.elapsed(); }

    // Ends the loop with a status of its own. FStatus is set first, since the lot's callbacks test
    // it and handle no further results; the 0 given to exit() is not used, Run returns FStatus.
    void Stop(int status)
    {
        FStatus = status;
        if (FChecker)
            FChecker->Cancel();
        QCoreApplication::exit(0);
    }

    // False, and so the end of the program, only when the file exists but cannot be opened. No
    // state file configured or none written yet means starting with an empty memory; content that
    // cannot be understood is reported and the run goes on.
    bool ReadState()
    {
        if (FOptions.StateFile.isEmpty())
            return true;
        QFile file(FOptions.StateFile);
        if (!file.exists())
            return true;
        QString error;
        if (!file.open(QIODevice::ReadOnly)) {
            FContext.Message(QStringLiteral("Die Zustandsdatei %1 kann nicht gelesen werden: %2")
                                 .arg(QDir::toNativeSeparators(FOptions.StateFile), file.errorString()));
            return false;
        }
        if (!ReadWatchState(file.readAll(), FKnown, error)) {
            // Better every file once more than one left unchecked.
            FContext.Message(QStringLiteral("%1 %2 Sie wird neu geschrieben; alle Dateien werden geprüft.")
                                 .arg(QDir::toNativeSeparators(FOptions.StateFile), error));
        }
        return true;
    }

    void SaveState()
    {
        // Without a change since the last save there is nothing to write, so Tick and Run may call
        // this freely.
        if (FOptions.StateFile.isEmpty() || !FStateDirty)
            return;
        QString error;
        // Written beside and renamed over the old one: all or nothing.
        if (!SaveSettingsText(FOptions.StateFile, WatchStateText(FKnown), &error))
            FContext.Message(error);
        // Cleared after a failed write too: the next attempt, and with it the next message, comes
        // after the next change and not every second.
        FStateDirty = false;
        FNextSave = Now() + StateSaveMs;
    }

    // Looks at the folder and chooses how it is watched; false when it is not there.
    bool SetUp(TRoot &root)
    {
        if (!There(root))
            return false;
        // Only ever switched on: once the root was seen as a mount point, There() refuses the
        // empty folder that an unmounted share leaves behind.
        if (!root.MountPoint)
            root.MountPoint = IsMountPoint(root.Path);
        root.Present = true;
        const QString type = FileSystemType(root.Path);
        const QString shownType = type.isEmpty() ? QStringLiteral("unbekannt") : type;
        // Three reasons to poll: it was asked for, there are no system events, or the file system
        // does not report them reliably. Chosen anew each time a folder comes back, as another
        // file system may be there by then.
        root.Polling = FOptions.PollAlways || !FEvents.Ok() || NeedsPolling(type);
        if (!root.Polling && !WatchTree(root.Path)) {
            // WatchTree may have stopped halfway. The watches it did set are given up, so that the
            // root is either watched as a whole or polled as a whole.
            FEvents.Forget(root.Path);
            root.Polling = true;
            FContext.Message(QStringLiteral("Die Grenze des Systems für beobachtete Ordner ist erreicht "
                                            "(fs.inotify.max_user_watches): %1 wird stattdessen abgefragt.")
                                 .arg(QDir::toNativeSeparators(root.Path)));
        }
        // Milliseconds shown as seconds without trailing zeros: 1500 becomes "1.5", 2000 becomes
        // "2".
        const QString seconds = QString::number(double(FOptions.PollMs) / 1000, 'g', 6);
        if (root.Polling)
            FContext.Message(QStringLiteral("Beobachte %1 (Dateisystem %2): Abfrage alle %3 s nach Größe und "
                                            "Änderungszeit%4.")
                                 .arg(QDir::toNativeSeparators(root.Path), shownType, seconds,
                                     NeedsPolling(type) ? QStringLiteral(", da ein Netzlaufwerk fremde "
                                                                         "Schreibvorgänge nicht meldet")
                                                        : QString()));
        else
            FContext.Message(QStringLiteral("Beobachte %1 (Dateisystem %2): Ereignisse des Systems (inotify).")
                                 .arg(QDir::toNativeSeparators(root.Path), shownType));
        return true;
    }

    // Watches `folder` and, with -r, the folders below it; false when the system's limit is reached.
    bool WatchTree(const QString &folder)
    {
        int error = 0;
        // The watch comes before the listing below, so a subfolder made in between appears in the
        // listing or as an event.
        const TFolderEvents::TAdded added = FEvents.Watch(folder, FContext.Options.Recursive, error);
        if (added == TFolderEvents::TAdded::LimitReached)
            return false;
        // One folder that cannot be watched is reported and passed over; only the system's limit
        // is handed up through the recursion as false, because it makes the caller poll the entire
        // root.
        if (added == TFolderEvents::TAdded::Failed) {
            FContext.Message(QStringLiteral("Der Ordner %1 kann nicht beobachtet werden: %2")
                                 .arg(QDir::toNativeSeparators(folder), SystemErrorText(error)));
            return true;
        }
        if (!FContext.Options.Recursive)
            return true;
        QList<TFolderEntry> entries;
        if (!ListFolder(folder, entries, error))
            return true;
        for (const TFolderEntry &entry : std::as_const(entries)) {
            // WatchTree, Scan and the FolderAdded event share this test, so events and polling
            // cover the same folders.
            if (entry.Folder && IsWatchedFolderName(entry.Name, FOptions.Sort)
                && !WatchTree(JoinPath(folder, entry.Name)))
                return false;
        }
        return true;
    }

    // The lab files in `folder` (and below it with -r) with their stamps; false when it cannot be listed.
    bool Scan(const QString &folder, QHash<QString, TWatchStamp> &seen, QSet<QPair<quint64, quint64>> &visited)
    {
        const TPathInfo info = LookAtPath(folder);
        if (info.Kind != TPathKind::Folder)
            return false;
        // Device and inode identify a folder whatever path led to it, which also ends the
        // recursion when links form a loop.
        if (visited.contains({ info.Device, info.Inode }))
            return true; // a link back into a folder already searched
        visited.insert({ info.Device, info.Inode });
        QList<TFolderEntry> entries;
        int error = 0;
        if (!ListFolder(folder, entries, error))
            return false;
        for (const TFolderEntry &entry : std::as_const(entries)) {
            const QString path = JoinPath(folder, entry.Name);
            if (entry.Folder) {
                // The answer is ignored on purpose of the recursion's rule: a subfolder that
                // cannot be listed is passed over, and only the folder the search began with can
                // make it fail.
                if (FContext.Options.Recursive && IsWatchedFolderName(entry.Name, FOptions.Sort))
                    Scan(path, seen, visited);
            } else if (IsWatchedFileName(entry.Name)) {
                TWatchStamp stamp;
                // A file that vanished between the listing and this line has no stamp and is left
                // out.
                if (WatchStampOf(path, stamp))
                    seen.insert(path, stamp);
            }
        }
        return true;
    }

    // Every lab file of `folder` that is new or changed since it was checked waits for its quiet period.
    bool Look(const QString &folder, bool initial)
    {
        QHash<QString, TWatchStamp> seen;
        QSet<QPair<quint64, quint64>> visited;
        if (!Scan(folder, seen, visited))
            return false;
        const qint64 now = Now();
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            // With only new files wanted, what is there at the start is recorded as if checked,
            // replacing any older stamp from the state file. A later change gives another stamp
            // and the file is checked then.
            if (initial && FOptions.NewOnly) {
                FKnown.insert(it.key(), it.value());
                FStateDirty = true;
                continue;
            }
            const auto known = FKnown.constFind(it.key());
            if (known != FKnown.constEnd() && known.value() == it.value())
                continue;
            const auto pending = FPending.constFind(it.key());
            // Already waiting in this very version: settling it again would restart its wait at
            // every poll, and with polls closer together than the quiet period it would never come
            // due.
            if (pending != FPending.constEnd() && pending.value().Stamp == it.value())
                continue;
            if (FInFlight.contains(it.key()))
                continue; // its result tells whether it changed
            FPending.insert(it.key(), Settle(it.value(), now, FOptions.QuietMs));
        }
        // What went since is forgotten: the memory holds what the folder holds.
        for (auto it = FKnown.begin(); it != FKnown.end();) {
            // Limited to the folder searched, since Look is also called for a single new
            // subfolder; the other folders' entries are not in `seen` and must stay.
            if ((it.key() == folder || IsBelow(it.key(), folder)) && !seen.contains(it.key())) {
                it = FKnown.erase(it);
                FStateDirty = true;
            } else {
                ++it;
            }
        }
        return true;
    }

    // A folder not there at the start or gone since: false where that ends the program.
    bool Missing(TRoot &root, bool atStart)
    {
        // With Present false, Tick no longer polls the root and FolderGone no longer reports it,
        // so a loss is told once. Waiting files are dropped, but FKnown is kept: when the folder
        // returns, only new or changed files are checked.
        root.Present = false;
        FEvents.Forget(root.Path);
        for (auto it = FPending.begin(); it != FPending.end();)
            it = IsBelow(it.key(), root.Path) ? FPending.erase(it) : std::next(it);
        const QString shown = QDir::toNativeSeparators(root.Path);
        const QString what = atStart ? QStringLiteral("Der Ordner %1 ist nicht vorhanden oder nicht erreichbar.")
                                     : QStringLiteral("Der Ordner %1 ist nicht mehr erreichbar (gelöscht, umbenannt "
                                                      "oder ausgehängt).");
        if (FOptions.ExitWhenFolderMissing) {
            FContext.Message(what.arg(shown) + QStringLiteral(" Das Programm endet (--ordner-fehlt-beenden)."));
            return false;
        }
        FContext.Message(what.arg(shown)
            + QStringLiteral(" Das Programm wartet, bis er wieder da ist; prüfen Sie das Laufwerk oder die "
                             "Verbindung."));
        FNextMissingLook = Now() + MissingFolderMs;
        return true;
    }

    // Turns events into entries of FPending; nothing is checked from here. The batch shares one
    // time, taken at its start.
    void OnEvents(const QList<TFolderEvents::TEvent> &events)
    {
        const qint64 now = Now();
        for (const TFolderEvents::TEvent &event : events) {
            const QString path = JoinPath(event.Folder, event.Name);
            switch (event.Kind) {
            case TFolderEvents::TKind::Written:
            case TFolderEvents::TKind::MovedIn: {
                TWatchStamp stamp;
                if (!IsWatchedFileName(event.Name) || !WatchStampOf(path, stamp))
                    break;
                // The earlier entry goes to Settle along with the new stamp. A file of the running
                // lot is entered as well, unlike in Look; Finished then decides whether that entry
                // still matters.
                const auto before = FPending.constFind(path);
                FPending.insert(
                    path, Settle(stamp, now, FOptions.QuietMs, before != FPending.constEnd() ? &*before : nullptr));
                break;
            }
            case TFolderEvents::TKind::Gone:
                // Taken away before it settled (by the receiver, say): said, as it is never checked.
                if (FPending.remove(path) > 0)
                    FContext.Message(QStringLiteral("Die Datei %1 ist vor ihrer Prüfung verschwunden und wird "
                                                    "übersprungen.")
                                         .arg(Shown(path)));
                // A file that later appears under the same name is then new, even if its stamp
                // happens to be equal.
                if (FKnown.remove(path) > 0)
                    FStateDirty = true;
                break;
            case TFolderEvents::TKind::FolderAdded:
                if (FContext.Options.Recursive && IsWatchedFolderName(event.Name, FOptions.Sort)) {
                    TRoot *root = RootOf(path);
                    // A polled root has no watches to extend. In a watched one, reaching the limit
                    // here turns the whole root to polling, as in SetUp.
                    if (root && !root->Polling && !WatchTree(path)) {
                        FEvents.Forget(root->Path);
                        root->Polling = true;
                        FContext.Message(QStringLiteral("Die Grenze des Systems für beobachtete Ordner ist "
                                                        "erreicht (fs.inotify.max_user_watches): %1 wird "
                                                        "stattdessen abgefragt.")
                                             .arg(QDir::toNativeSeparators(root->Path)));
                    }
                    // Files written before its watch began.
                    Look(path, false);
                }
                break;
            case TFolderEvents::TKind::FolderGone: {
                TRoot *root = RootOf(event.Folder);
                // For this kind event.Folder is the folder that went, not its parent. Several
                // events can tell of the same root, hence the test of Present.
                if (root && root->Path == event.Folder) {
                    if (root->Present && !Missing(*root, false))
                        return Stop(ExitUsage);
                } else {
                    FEvents.Forget(event.Folder);
                }
                break;
            }
            case TFolderEvents::TKind::Overflow:
                FContext.Message(QStringLiteral("Das System hat Ereignisse verworfen; die Ordner werden neu "
                                                "durchsucht."));
                // Which events were lost is not known, so every present root is searched; the
                // stamps show what changed, and files already dealt with are skipped.
                for (const TRoot &root : std::as_const(FRoots)) {
                    if (root.Present)
                        Look(root.Path, false);
                }
                break;
            }
        }
    }

    // The first root in the order given that is or contains the path; null if none does. The
    // pointer stays valid because FRoots no longer grows once Run has filled it.
    TRoot *RootOf(const QString &path)
    {
        for (TRoot &root : FRoots) {
            if (path == root.Path || IsBelow(path, root.Path))
                return &root;
        }
        return nullptr;
    }

    // The periodic step: look for missing folders, poll, save, then start a lot with what is due.
    // Also called directly when the loop starts and after each lot.
    void Tick()
    {
        const qint64 now = Now();
        if (now >= FNextMissingLook) {
            FNextMissingLook = now + MissingFolderMs;
            for (TRoot &root : FRoots) {
                if (root.Present || !SetUp(root))
                    continue;
                FContext.Message(
                    QStringLiteral("Der Ordner %1 ist wieder erreichbar.").arg(QDir::toNativeSeparators(root.Path)));
                // Not as an initial look, even when only new files are wanted: files that arrived
                // while the folder was away are to be checked.
                Look(root.Path, false);
            }
        }
        if (now >= FNextPoll) {
            FNextPoll = now + FOptions.PollMs;
            for (TRoot &root : FRoots) {
                // Read from left to right: a polled root that is no longer there, or cannot be
                // listed, goes to Missing, and only a false from Missing ends the program. Look is
                // not reached when There() fails, so an unmounted share's empty folder does not
                // wipe FKnown.
                if (root.Present && root.Polling && (!There(root) || !Look(root.Path, false)) && !Missing(root, false))
                    return Stop(ExitUsage);
            }
        }
        // Ahead of the return below, so the state is also written while a long lot runs.
        if (FStateDirty && now >= FNextSave)
            SaveState();
        if (FChecker)
            return; // files that come due meanwhile go into the next lot
        QList<TInputFile> files;
        QList<TSettling> settlings;
        for (auto it = FPending.begin(); it != FPending.end();) {
            TWatchStamp stamp;
            if (it.value().DueMs > now) {
                ++it;
                continue;
            }
            // The file is looked at again when its time comes: DueStep compares this fresh stamp
            // with the one it settled under and tells whether to wait on, drop it or check it.
            const bool exists = WatchStampOf(it.key(), stamp);
            switch (DueStep(it.value(), exists, stamp, now, FOptions.QuietMs)) {
            case TDueStep::Wait:
                ++it;
                break;
            case TDueStep::Gone:
                FContext.Message(QStringLiteral("Die Datei %1 ist vor ihrer Prüfung verschwunden und wird "
                                                "übersprungen.")
                                     .arg(Shown(it.key())));
                it = FPending.erase(it);
                break;
            case TDueStep::Check:
                files.append({ it.key(), QString(), QString(), stamp.Size });
                // Appended in step with `files`: the two lists must keep the same order, as
                // results are matched by position.
                settlings.append(it.value());
                it = FPending.erase(it);
                break;
            }
        }
        if (!files.isEmpty())
            StartLot(std::move(files), std::move(settlings));
    }

    // Starts the only running lot. The batches and FInFlight are taken from `files` before it is
    // moved into the checker.
    void StartLot(QList<TInputFile> files, QList<TSettling> settlings)
    {
        FLot = std::move(settlings);
        FInFlight.clear();
        for (const TInputFile &file : std::as_const(files))
            FInFlight.insert(file.Path);
        const QList<int> batches = PlanBatches(files, FJobs, FFilesPerRun, MaxBatchBytes, FirstRunBytes);
        FChecker = std::make_unique<TParallelChecker>(FContext.Setup, std::move(files), batches, FJobs);
        FChecker->OnResults = [this](int first, const QList<TFileResult> &results) {
            // `first` is the place of the first result in the whole lot: with first 4 and three
            // results, they belong to entries 4, 5 and 6 of FLot. The loop stops as soon as a
            // signal came or Report failed to write.
            for (qsizetype i = 0; i < results.size() && FStatus == ExitConform && FSignal == 0; ++i)
                Finished(FLot.at(first + i), results.at(i));
        };
        FChecker->OnFinished = [this] {
            // Not within the checker's own call: it goes once that call returns.
            QTimer::singleShot(0, this, [this] {
                // Must be gone before Tick is called below, which starts nothing while FChecker is
                // set.
                FChecker.reset();
                FInFlight.clear();
                FLot.clear();
                if (!FNoticeFiles.isEmpty() && FSignal == 0) {
                    const TLotNotice notice = LotNotice(FNoticeFiles);
                    FNotices.Show(notice.Summary, notice.Body, notice.Urgent);
                }
                FNoticeFiles.clear();
                // At once and not with the next timer tick, so files that came due during the lot
                // follow without a gap.
                if (FSignal == 0 && FStatus == ExitConform)
                    Tick();
            });
        };
        FChecker->Start();
    }

    // Decides what becomes of one checked file: forgotten, checked again, or reported and
    // remembered. A repeat check is not reported, so the user sees one result per version and not
    // the attempts before it.
    void Finished(const TSettling &settling, const TFileResult &result)
    {
        const qint64 now = Now();
        TWatchStamp stamp;
        const bool exists = WatchStampOf(result.Path, stamp);
        // Both must hold: a file that was read and checked before it vanished still has a valid
        // result, which is reported below.
        if (!exists && result.State == TFileState::Unreadable) {
            FContext.Message(QStringLiteral("Die Datei %1 ist vor ihrer Prüfung verschwunden und wird übersprungen.")
                                 .arg(Shown(result.Path)));
            if (FKnown.remove(result.Path) > 0)
                FStateDirty = true;
            return;
        }
        // Compared with the stamp it settled under, so a write during the check shows.
        const bool changed = exists && stamp != settling.Stamp;
        if (AfterCheck(changed, NotWellFormed(result), settling.Attempt) == TAfterCheck::CheckAgain) {
            // Unless an event has already set it waiting anew.
            const auto pending = FPending.constFind(result.Path);
            if (pending == FPending.constEnd() || pending.value().Stamp == settling.Stamp) {
                TSettling again = Settle(exists ? stamp : settling.Stamp, now, FOptions.QuietMs);
                // A changed file is a new version and starts at 0; an unchanged one keeps
                // counting, 0 to 1 and so on, which lets AfterCheck end the repeats for markup
                // that is simply broken.
                again.Attempt = changed ? 0 : settling.Attempt + 1;
                FPending.insert(result.Path, again);
            }
            return;
        }
        // The same version waiting again (closed once more without a change) needs no second check.
        const auto pending = FPending.constFind(result.Path);
        if (pending != FPending.constEnd() && pending.value().Stamp == settling.Stamp)
            FPending.erase(pending);
        const QString movedTo = Report(result, exists);
        // Remembered only while it still lies under this path. The stamp is the one that was
        // checked, not a fresh one, so a write after the check differs from it and is noticed.
        if (movedTo.isEmpty() && exists)
            FKnown.insert(result.Path, settling.Stamp);
        else
            FKnown.remove(result.Path);
        FStateDirty = true;
    }

    // Writes the result with its time and, with --sortieren, moves the file
    // where it still `exists`; answers where it went.
    QString Report(const TFileResult &result, bool exists)
    {
        const QString &validator = FContext.Setup.ValidatorPath;
        QJsonObject object = JsonFile(result, validator);
        QString movedTo;
        QString moveError;
        if (FOptions.Sort && exists) {
            // The folder follows from the same status word that the JSON output carries; an empty
            // answer leaves the file where it is.
            const QString place = SortFolderFor(object.value(QStringLiteral("status")).toString());
            if (!place.isEmpty()) {
                // A folder beside the file, not below the root: for "/in/a" the part up to the
                // last slash, "/in/", is kept and the place appended.
                const QString folder = result.Path.left(result.Path.lastIndexOf(u'/') + 1) + place;
                // A failed move does not stop anything: its reason is put into the output next to
                // the result.
                movedTo = MoveIntoFolder(result.Path, folder, moveError);
            }
        }
        const QString time = CheckTimeText(QDateTime::currentDateTime());
        QByteArray bytes;
        switch (FContext.Options.Format) {
        case TOutputFormat::Gnu: {
            bytes = GnuLines(result, validator);
            QString note = QStringLiteral("Geprüft %1").arg(time);
            if (!movedTo.isEmpty())
                note += QStringLiteral(", verschoben nach %1").arg(Shown(movedTo));
            if (!moveError.isEmpty())
                note += QStringLiteral(", nicht verschoben: %1").arg(moveError);
            bytes
                += TerminalSafe(Shown(ShownPath(result)).toUtf8()) + ": Hinweis: " + TerminalSafe(note.toUtf8()) + '\n';
            break;
        }
        case TOutputFormat::Jsonl:
            object.insert(QStringLiteral("time"), time);
            if (!movedTo.isEmpty())
                object.insert(QStringLiteral("movedTo"), Shown(movedTo));
            if (!moveError.isEmpty())
                object.insert(QStringLiteral("moveError"), moveError);
            // Compact, so that each file takes exactly one line.
            bytes = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
            break;
        default: {
            bytes = TextBlock(result, validator);
            QByteArray lines = "Geprüft: " + time.toUtf8() + '\n';
            if (!movedTo.isEmpty())
                lines += "Verschoben nach: " + TerminalSafe(Shown(movedTo).toUtf8()) + '\n';
            if (!moveError.isEmpty())
                lines += "Nicht verschoben: " + TerminalSafe(moveError.toUtf8()) + '\n';
            // Behind the block's first line. Without any line break indexOf gives -1, and the
            // lines go to the front at 0.
            bytes.insert(bytes.indexOf('\n') + 1, lines);
            break;
        }
        }
        FCounts.Add(result);
        if (FOptions.Notify)
            FNoticeFiles.append({ result.Path, object.value(QStringLiteral("status")).toString() });
        // By now the file may have been moved, so the new place is returned even when writing
        // fails and Finished can keep FKnown right.
        if (!FContext.Write(bytes))
            Stop(ExitUsage);
        return movedTo;
    }

    TWatchContext &FContext;
    const TWatchOptions &FOptions;
    int FJobs = 1;
    int FFilesPerRun = 1;
    QElapsedTimer FClock;
    TFolderEvents FEvents;
    QList<TRoot> FRoots;
    QHash<QString, TSettling> FPending; // changed files waiting for their quiet period
    QHash<QString, TWatchStamp> FKnown; // files checked as they are now: the state
    // Paths of the running lot; Look passes them over, as Finished compares their stamps itself.
    QSet<QString> FInFlight;
    // What each file of the lot settled under, in the order of the lot's files.
    QList<TSettling> FLot;
    // Set exactly while a lot runs or is being cleared away, which Tick uses as its sign to wait.
    std::unique_ptr<TParallelChecker> FChecker;
    TCheckCounts FCounts;
    TDesktopNotices FNotices;
    QList<TLotFile> FNoticeFiles; // the lot's files reported so far, for its one notification
    // Times on FClock; 0 means due at the first tick unless set before.
    qint64 FNextPoll = 0;
    qint64 FNextMissingLook = 0;
    qint64 FNextSave = 0;
    bool FStateDirty = false;
    // 0 until a termination signal arrives.
    int FSignal = 0;
    int FStatus = ExitConform;
};

} // namespace

// Takes the context by value, so it lives as long as the watcher that refers to it.
int RunWatch(TWatchContext context)
{
    for (const QString &path : std::as_const(context.Options.Paths)) {
        const TPathKind kind = LookAtPath(path).Kind;
        // Only what is surely no folder is refused. A path that does not exist passes, since the
        // watcher can wait for it to appear.
        if (kind == TPathKind::File || kind == TPathKind::DanglingLink) {
            context.Message(QStringLiteral("%1 ist kein Ordner: --beobachten beobachtet Ordner. Nennen Sie den "
                                           "Ordner, in den die Dateien geschrieben werden.")
                                .arg(QDir::toNativeSeparators(path)));
            return ExitUsage;
        }
    }
    const qint64 openFileLimit = RaiseOpenFileLimit();
    // Without a number of jobs, one per processor thread, and at least 1. JobsThatFit may then
    // lower it to what the open-file limit allows, which is why that limit is raised first.
    const int wanted = context.Options.Jobs > 0 ? context.Options.Jobs : qMax(1, QThread::idealThreadCount());
    const int jobs = JobsThatFit(wanted, openFileLimit);
    if (jobs == 0) {
        context.Message(QStringLiteral("Das Programm darf nur %1 Dateien zugleich offen halten (ulimit -n); es "
                                       "braucht mindestens %2. Erhöhen Sie die Grenze, etwa mit „ulimit -n 1024“.")
                            .arg(openFileLimit)
                            .arg(HandlesNeeded(1)));
        return ExitUsage;
    }
    const int filesPerRun = FilesPerRun(jobs, openFileLimit, MaxBatchFiles);
    // Room for the most handles a lot can hold, made while this program is alone.
    ReserveHandles(HandlesAtOnce(qsizetype(jobs) * filesPerRun, jobs, filesPerRun, openFileLimit));
    TWatcher watcher(context, jobs, filesPerRun);
    return watcher.Run();
}
