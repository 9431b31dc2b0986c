#pragma once
#include "design/timeline/TimelineLayout.h"
#include "git/GitRecords.h"
#include "git/GitStatus.h"
#include "platform/GrowthRoom.h"
#include "projects/TossedIdeaStore.h"
#include "screens/project/TimelineFilter.h"

#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

// What the timeline shows, as the folder watcher and the project screen publish it.
struct TimelineInputs {
    QList<CommitEntry> commitLog; // newest first
    QList<VersionTag> tags;
    QList<GitService::BranchTip> branches;
    QList<TossedIdea> tossedIdeas;
    QString currentBranch; // empty when no branch is checked out
    bool hasMoreCommits = false;
    bool isSynced = false;
};

class TimelineModel;

// One line of the timeline list: a day header, a snapshot (or a tossed idea's stub), the button that loads
// earlier saves, the card that marks the project's start, or the blank space above and below the rows. An item is
// a few numbers: its texts and tags are read from the model that made it.
struct TimelineItem {
    enum class Kind : quint8 { padding, dateHeader, commit, loadMore, projectStarted };
    Kind kind = Kind::padding;
    bool isLatest = false;
    bool offersUndo = false;
    int index = -1; // position in the laid-out rows
    // A snapshot's version tags among the model's groups (-1: none); a day header's local Julian day.
    qint32 detail = -1;
    // With the kind, which line it is across rebuilds: a snapshot's (and its day header's) is a hash of its id.
    size_t identity = 0;
    const TimelineModel* model = nullptr; // whose rows, entries, labels and tags it refers to

    // A line that is not a snapshot.
    static TimelineItem line(const TimelineModel* model, Kind kind, size_t identity, qint32 detail = -1)
    {
        TimelineItem item;
        item.kind = kind;
        item.identity = identity;
        item.detail = detail;
        item.model = model;
        return item;
    }

    // A snapshot's laid-out row and its entry (or what a tossed idea's stub shows), read from the model; empty
    // for other items.
    const LayoutCommit& row() const;
    const CommitEntry& commit() const;
    // The kind of its entry, as the model classified it once.
    CommitType::Kind commitKind() const;
    // A day header's text; the start card's date (empty: the project's own); empty for other items.
    QString label() const;
    // A snapshot's version tags, in the watcher's order.
    const QList<VersionTag>& tags() const;
};

// The list model of the timeline: the laid-out rows of the loaded entries (filtered while a search or filter is
// in force), with the day headers, "Load earlier saves" and the start card between and after them. Every
// change of the inputs or the filter keeps the rows both versions share and inserts or removes the others.
class TimelineModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1 };

    explicit TimelineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // While a list is followed, the inputs' log is not read.
    void setInputs(TimelineInputs inputs);
    const TimelineInputs& inputs() const { return m_inputs; }
    // The log is read from `*log` itself from the next setInputs() on, no copy of it kept (nullptr: from the inputs
    // again). The caller keeps the list while the model reads it and tells each change of it: a page or an entry
    // through insertLogEntries() or changeLogEntries() with that list, anything else by naming it here again.
    void followLog(const QList<CommitEntry>* log);
    // The entries the rows show, newest first.
    const QList<CommitEntry>& log() const { return m_followed ? *m_followed : m_inputs.commitLog; }
    // The log became `log` by `count` entries put in from `first` on: a page appended below lays out and adds
    // only its own rows, filtered while a search or filter is in force (and the rows above whose lines it
    // changes); any other insertion is a new log.
    void insertLogEntries(const QList<CommitEntry>& log, int first, int count);
    // Entries `first` to `last` of the log changed to those of `log`: file counts are taken in place; any other
    // change is a new log.
    void changeLogEntries(const QList<CommitEntry>& log, int first, int last);
    void setFilter(CommitTypeFilter filter, const QString& searchText);
    // How many rows a change of the search or filter shows at once (0, the default: all of them): the list's
    // viewport and a margin. The rest follows in turns of the event loop, a bounded step each, leaving the rows as a
    // change that showed them all at once would. Only rows that stand as they will in the end are shown early:
    // while lanes besides the main line exist (a row's lines then depend on rows far below), all are shown at once.
    void setRowsAtOnce(qsizetype rows) { m_rowsAtOnce = rows; }
    // Whether rows of the search or filter in force are still to come.
    bool isFinishing() const { return m_finishing != Finishing::none; }
    // One step of them (searching on, or laying out and showing the rest); true while more is left.
    bool finishStep();
    // All of them now.
    void finish();
    // Takes the room the largest search of this log needs (all of its entries matching) a slice at a time, so
    // that the first keystroke finds its memory in place; true once all of it is (or while a search is shown).
    // Nothing shown changes.
    bool prepareSearch();
    bool isSearchPrepared() const;
    // Reads ahead the memory a search's first keystrokes read and write (MemoryTouch), for about `nanoseconds` a
    // call, from where the last call left; true while more is left. startWarmingSearch() starts it over.
    void startWarmingSearch() { m_warm = {}; }
    bool warmSearchStep(qint64 nanoseconds);
    // Takes room ahead, one list a call, for the entries of the pages to come, so that a page appended copies no
    // whole list to grow (GrowthRoom); true once none is short of it. Nothing shown changes.
    bool takeGrowthRoom();
    CommitTypeFilter filter() const { return m_filter; }
    const QString& searchText() const { return m_searchText; }
    const TimelineQuery& query() const { return m_query; }

    bool isFiltering() const { return m_filtering; }
    // How many entries of the log the search and filter keep (while finishing, of those searched so far, never
    // none then).
    qsizetype matchCount() const { return m_filteredAt.size(); }
    // The kind of each entry of the log, read from its message once.
    const QList<CommitType::Kind>& kinds() const { return m_kinds; }
    const QList<LayoutCommit>& layout() const { return isFiltering() ? m_filteredLayout : m_fullLayout; }
    int maxLane() const { return m_maxLane; }
    // Width of the graph column: 32 with the main lane alone, else the rightmost lane's x plus 16.
    qreal spineWidth() const;
    const TimelineItem& item(int row) const { return m_items.at(row); }
    const QList<TimelineItem>& items() const { return m_items; }
    // What items read: the label of the day header of a local Julian day, the start card's date (empty: the
    // project's own) and a group of version tags.
    QString headerLabel(qint32 day) const;
    const QString& startedLabel() const { return m_startedLabel; }
    const QList<VersionTag>& tagGroup(qint32 group) const;
    // The laid-out row at `index` of layout(), and the entry a row shows; empty ones when there is none.
    const LayoutCommit& rowAt(qsizetype index) const;
    const CommitEntry& entryOf(const LayoutCommit& row) const;
    CommitType::Kind kindOf(const LayoutCommit& row) const;
    // The row of the snapshot or stub with that id, or -1.
    int rowOf(const QString& id) const;
    // The first row whose height or place may differ from the rows before the last rebuilt(): the rows above it
    // are the same, at the same heights.
    qsizetype firstMovedRow() const { return m_firstMoved; }
    // After a rebuilt() that appended a page below the rows: which rows of layout() it added and which rows above
    // them took new values; nothing after any other change.
    const std::optional<LaneLayout::Appended>& appendedRows() const { return m_appended; }
    // After a rebuilt(): whether the rows shown before a search or filter were put aside as it came in force
    // (keptAside), or shown again, unchanged, as it ended (shownAgain).
    enum class AllRows { none, keptAside, shownAgain };
    AllRows allRowsChange() const { return m_allRowsChange; }

    // What assistive technology reads for an item: a snapshot's message, date and version tags.
    static QString accessibleText(const TimelineItem& item);

    // The day label of a header; the current time by default, fixed by tests.
    static QString dayLabel(const QDateTime& date);

Q_SIGNALS:
    // The rows were rebuilt (after the model's own change signals).
    void rebuilt();

private:
    // Where rebuild() finds the matches: over the whole log; among those kept (the search only grew longer); or
    // already in m_filteredAt (those of a shorter search the current one grew from, kept).
    enum class Matching { whole, amongKept, known };
    // `keepAll`: only the search or filter changed, from none: the items shown, those of every row, are kept for
    // when it is cleared.
    void rebuild(Matching matching = Matching::whole, bool keepAll = false);
    // Searches on until `count` entries are kept or those before `until` in the log are all searched (of the
    // entries whose texts were taken: a page a followed list holds already is not).
    void searchOn(qsizetype count, qsizetype until);
    bool searchedAll() const { return m_scanned >= m_slots.size(); }
    void takeTexts(qsizetype from);
    // The texts of entries no longer known leave m_search; the others keep their order.
    void compactSearchTexts();
    void ensureFullLayout();
    void setLog(const QList<CommitEntry>& log);
    // The items for the current rows, into `items` (emptied first; its storage is reused from change to change).
    void buildItems(QList<TimelineItem>& items) const;
    // A snapshot's item; its row is copied from the layout only where apply() takes it.
    TimelineItem commitItem(const LayoutCommit& row, qsizetype index, const QString& headTip) const;
    QString headTip() const;
    // The version tags of the log's entries from `from` on are found again.
    void takeTags(qsizetype from);
    // Takes `items` (leaving them moved from): keeps the items both versions share and inserts or removes others.
    // True when most rows changed: the model was reset and `items` holds the items shown before. Else, with
    // `before`, the items shown before are copied there first.
    bool apply(QList<TimelineItem>& items, QList<TimelineItem>* before = nullptr);
    bool appendPage(const QList<CommitEntry>& log, qsizetype first);
    void takeChangedRows(const QList<qsizetype>& changed);
    qint64 earliestShownDay(qsizetype shownBefore, qsizetype first) const;

    // What an entry's row shows besides the commit itself, made once per entry.
    struct EntryTexts {
        size_t fingerprint = 0; // of the message, body and date they were made from
        qsizetype slot = -1;    // of its search texts in m_search
        qint32 day = 0;         // the local Julian day of its header
        CommitType::Kind kind = CommitType::Kind::Regular;
    };
    EntryTexts& textsOf(const CommitEntry& entry);
    static bool sameTexts(const CommitEntry& a, const CommitEntry& b);

    TimelineInputs m_inputs;
    const QList<CommitEntry>* m_followed = nullptr; // the log, when it is read in place
    bool m_logRenamed = false;                      // followLog() was called since the last setInputs()
    QList<CommitEntry> m_stubEntries; // what the stub of each tossed idea shows
    SearchTexts m_search;                 // of the entries of m_texts, and some left behind
    QList<qsizetype> m_slots;             // one per entry of the log: its texts in m_search
    QList<qint64> m_days;                 // one per entry of the log: the local Julian day of its header
    QList<CommitType::Kind> m_kinds;      // one per entry of the log
    QList<size_t> m_identities;           // one per entry of the log: the hash of its id
    QList<qint32> m_tagsAt;               // one per entry of the log: its tags in m_tagGroups, or -1
    QList<QList<VersionTag>> m_tagGroups; // the tags of each tagged commit, in the watcher's order
    QList<qsizetype> m_filteredAt;        // where each entry the search and filter keep stands in the log
    // The matches of each shorter search the current one grew from letter by letter, shortest first: erasing a
    // letter takes them back instead of searching the log again. Emptied when anything else changes.
    struct EarlierMatches {
        QString text; // the search, as TimelineQuery::text() gives it
        QList<qsizetype> at;
        qsizetype scanned = 0; // the log's entries before it were searched
    };
    QList<EarlierMatches> m_earlier;
    GrowthRoom::Table<QString, EntryTexts> m_texts; // by commit id
    QHash<qint64, QString> m_dayLabelsByDay; // by local Julian day, for m_labelsMadeOn
    QDate m_labelsMadeOn;
    bool m_labelsRemade = false; // for another date, since the items shown were made
    mutable QString m_startedLabel; // of the start card last made
    QString m_shownStartedLabel;    // of the start card shown
    CommitTypeFilter m_filter = CommitTypeFilter::all;
    QString m_searchText;
    TimelineQuery m_query;
    bool m_filtering = false; // whether they narrow the rows, read for every row
    QList<LayoutCommit> m_filteredLayout;
    // The whole log's rows, kept while the log, branches and tossed ideas stay (a search cleared shows them
    // again without laying them out), and continued when a page is appended.
    std::unique_ptr<LaneLayout> m_lanes;
    std::unique_ptr<LaneLayout> m_filteredLanes; // the matches, laid out as a part of m_lanes
    QList<LayoutCommit> m_fullLayout;
    bool m_fullLayoutValid = false;
    int m_maxLane = 0;
    QList<TimelineItem> m_items;
    qsizetype m_firstMoved = 0;
    std::optional<LaneLayout::Appended> m_appended;
    AllRows m_allRowsChange = AllRows::none;
    // Tells the view what the rows became: every rebuilt() goes out through here.
    void announce(qsizetype firstMoved, std::optional<LaneLayout::Appended> appended = {},
                  AllRows allRows = AllRows::none);
    // Lists remade on each change keep their storage: a search keystroke then touches no fresh memory.
    QList<TimelineItem> m_plan;
    // Room for the items of a search's second keystroke, taken ahead with m_plan's: the first keystroke keeps the
    // items shown before it (m_allItems) in the storage m_plan had.
    QList<TimelineItem> m_spare;
    // While a search or filter is in force, the items of every row as they were shown before it (empty when
    // they are not known): clearing it shows them again without building them anew.
    QList<TimelineItem> m_allItems;
    GrowthRoom::Lists m_room; // the per-entry lists' room for the pages to come
    // A search or filter in force has searched the log's entries before m_scanned (their matches in m_filteredAt). It
    // goes on over the entries m_among holds (those a shorter search kept before m_amongEnd) from m_amongNext, then
    // over the log from m_amongEnd on.
    qsizetype m_scanned = 0;
    QList<qsizetype> m_among;
    qsizetype m_amongEnd = 0;
    qsizetype m_amongNext = 0;
    QSet<QString> m_tagged; // for the Versions filter
    qsizetype m_rowsAtOnce = 0;
    // Rows still to come: the search goes on, then all matches are laid out, their items built, and shown, a
    // turn each. The rows shown meanwhile are the first m_shownRows of the matches' layout once it holds all.
    enum class Finishing { none, searching, building, showing };
    Finishing m_finishing = Finishing::none;
    qsizetype m_shownRows = 0;
    QTimer m_finishTimer;
    struct WarmingAt {
        int part = 0;
        qsizetype at = 0;
    };
    WarmingAt m_warm; // where warmSearchStep() goes on
};
