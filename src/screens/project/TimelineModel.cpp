#include "screens/project/TimelineModel.h"

#include "design/timeline/TimelineGeometry.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// Whether the shorter of two hashes begins the longer.
bool sameAbbreviation(const QString& a, const QString& b)
{
    const qsizetype length = std::min(a.size(), b.size());
    return length > 0 && QStringView(a).first(length) == QStringView(b).first(length);
}

// The items buildItems() makes room for, for `rows` rows.
qsizetype itemRoom(qsizetype rows)
{
    return rows * 5 / 4 + 4;
}

const LayoutCommit noRow;
const CommitEntry noEntry;

// Identities of the lines that are not snapshots (their kinds tell the rest apart).
enum : size_t { topPadding = 1, bottomPadding, loadMoreLine, projectStartedLine };

size_t identityOf(const QString& id)
{
    return qHash(id, size_t(0));
}

// What tells an entry's texts from others under the same id (its message, body and date), in 64 bits.
size_t fingerprintOf(const CommitEntry& entry)
{
    static_assert(sizeof(size_t) == 8);
    return qHashMulti(size_t(0), entry.message, entry.body.has_value(), entry.body ? *entry.body : QString(),
                      entry.date.toMSecsSinceEpoch());
}

bool sameLine(const TimelineItem& a, const TimelineItem& b)
{
    return a.kind == b.kind && a.identity == b.identity;
}

// The date of the earliest save without parents (the first one of its history), or of the oldest entry when none
// has its parents cut off; nothing for an empty log.
QDateTime firstSaveDate(const QList<CommitEntry>& log)
{
    QDateTime first;
    for (const CommitEntry& entry : log) {
        if (entry.parentHashes.isEmpty() && (!first.isValid() || entry.date < first))
            first = entry.date;
    }
    return first.isValid() || log.isEmpty() ? first : log.constLast().date;
}

} // namespace

const LayoutCommit& TimelineItem::row() const
{
    return model ? model->rowAt(index) : noRow;
}

const CommitEntry& TimelineItem::commit() const
{
    return model ? model->entryOf(row()) : noEntry;
}

CommitType::Kind TimelineItem::commitKind() const
{
    return model ? model->kindOf(row()) : noEntry.commitType().kind;
}

QString TimelineItem::label() const
{
    if (!model)
        return {};
    if (kind == Kind::dateHeader)
        return model->headerLabel(detail);
    return kind == Kind::projectStarted ? model->startedLabel() : QString();
}

const QList<VersionTag>& TimelineItem::tags() const
{
    static const QList<VersionTag> none;
    return model && kind == Kind::commit ? model->tagGroup(detail) : none;
}

QString TimelineModel::accessibleText(const TimelineItem& item)
{
    switch (item.kind) {
    case TimelineItem::Kind::dateHeader:
        return item.label();
    case TimelineItem::Kind::loadMore:
        return QStringLiteral("Load earlier saves");
    case TimelineItem::Kind::padding:
    case TimelineItem::Kind::projectStarted:
        return {};
    case TimelineItem::Kind::commit:
        break;
    }
    const CommitEntry& commit = item.commit();
    QString text = commit.message.trimmed() + QStringLiteral(", ") + dateLabel(commit.date);
    if (item.isLatest)
        text += QStringLiteral(", current");
    for (const VersionTag& tag : item.tags())
        text += QStringLiteral(", version ") + tag.name;
    return text;
}

TimelineModel::TimelineModel(QObject* parent)
    : QAbstractListModel(parent)
{
    buildItems(m_items);
    m_finishTimer.setSingleShot(true);
    m_finishTimer.setInterval(0);
    connect(&m_finishTimer, &QTimer::timeout, this, [this] {
        if (finishStep())
            m_finishTimer.start();
    });
}

int TimelineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant TimelineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const TimelineItem& it = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (it.kind) {
        case TimelineItem::Kind::dateHeader:
            return it.label();
        case TimelineItem::Kind::commit:
            return it.commit().message;
        case TimelineItem::Kind::loadMore:
            return QStringLiteral("Load earlier saves");
        case TimelineItem::Kind::projectStarted:
        case TimelineItem::Kind::padding:
            return {};
        }
        return {};
    case Qt::AccessibleTextRole:
        return accessibleText(it);
    case KindRole:
        return int(it.kind);
    default:
        return {};
    }
}

void TimelineModel::setInputs(TimelineInputs inputs)
{
    // A followed list is read in place: it changed when it was named again.
    if (m_followed)
        inputs.commitLog = {};
    const bool logChanged =
        std::exchange(m_logRenamed, false) || (!m_followed && inputs.commitLog != m_inputs.commitLog);
    const bool lanesChanged = logChanged || inputs.branches != m_inputs.branches
        || inputs.tossedIdeas != m_inputs.tossedIdeas;
    if (!lanesChanged && inputs.tags == m_inputs.tags && inputs.currentBranch == m_inputs.currentBranch
        && inputs.hasMoreCommits == m_inputs.hasMoreCommits && inputs.isSynced == m_inputs.isSynced
        && QDate::currentDate() == m_labelsMadeOn)
        return;
    if (lanesChanged)
        m_fullLayoutValid = false;
    const bool tagsChanged = inputs.tags != m_inputs.tags;
    if (inputs.tossedIdeas != m_inputs.tossedIdeas) {
        m_stubEntries.clear();
        for (const TossedIdea& idea : inputs.tossedIdeas)
            m_stubEntries.append(tossedStubEntry(idea));
    }
    const QList<CommitEntry> previous = std::exchange(m_inputs, std::move(inputs)).commitLog;
    if (logChanged || QDate::currentDate() != m_labelsMadeOn) {
        const QList<CommitEntry>& log = this->log();
        qsizetype kept = 0;
        if (QDate::currentDate() == m_labelsMadeOn) {
            // A page added below the loaded rows leaves their texts as they were.
            const qsizetype common = std::min(previous.size(), log.size());
            while (kept < common && sameTexts(previous[kept], log[kept]))
                ++kept;
        }
        takeTexts(kept);
    }
    if (logChanged || tagsChanged)
        takeTags(0);
    m_allItems = {};
    rebuild();
}

void TimelineModel::setLog(const QList<CommitEntry>& log)
{
    if (m_followed) {
        followLog(m_followed);
        setInputs(m_inputs);
        return;
    }
    TimelineInputs inputs = m_inputs;
    inputs.commitLog = log;
    setInputs(std::move(inputs));
}

void TimelineModel::followLog(const QList<CommitEntry>* log)
{
    if (!log && m_followed)
        m_inputs.commitLog.clear(); // the next inputs bring the log again
    m_followed = log;
    m_logRenamed = true;
}

// The search texts, day labels and kinds of the log's entries from `from` on are made (or found) again.
void TimelineModel::takeTexts(qsizetype from)
{
    const QList<CommitEntry>& log = this->log();
    // Day labels say "Today" and "Yesterday": they are made again once the date has moved on.
    const QDate today = QDate::currentDate();
    if (today != m_labelsMadeOn) {
        m_texts.clear();
        m_dayLabelsByDay.clear();
        m_labelsMadeOn = today;
        m_labelsRemade = true;
    }
    if (m_texts.size() > 2 * log.size() + 1000)
        m_texts.clear();
    if (m_texts.isEmpty()) {
        m_search = {};
        from = 0;
    } else if (m_search.size() > 2 * m_texts.size() + 1000) {
        compactSearchTexts(); // texts replaced under their ids left theirs behind
    }
    from = std::min(from, m_slots.size());
    m_slots.resize(from);
    m_identities.resize(from);
    m_days.resize(from);
    m_kinds.resize(from);
    // Room for a whole log at once; a page appended lets the lists grow by themselves, so that they are not copied
    // for each page.
    if (from == 0) {
        m_slots.reserve(log.size());
        m_identities.reserve(log.size());
        m_days.reserve(log.size());
        m_kinds.reserve(log.size());
    }
    for (qsizetype i = from; i < log.size(); ++i) {
        const CommitEntry& entry = log[i];
        EntryTexts& texts = textsOf(entry);
        if (texts.slot < 0)
            texts.slot = m_search.add(entry);
        m_slots.append(texts.slot);
        m_identities.append(identityOf(entry.id));
        m_days.append(texts.day);
        m_kinds.append(texts.kind);
    }
}

void TimelineModel::compactSearchTexts()
{
    // The log's texts first, in its order, so that a search reads them one after the other.
    SearchTexts kept;
    QList<qsizetype> moved(m_search.size(), -1);
    for (qsizetype& slot : m_slots) {
        if (moved[slot] < 0)
            moved[slot] = kept.add(m_search, slot);
        slot = moved[slot];
    }
    m_texts.forEachValue([&](EntryTexts& texts) {
        if (texts.slot < 0)
            return;
        if (moved[texts.slot] < 0)
            moved[texts.slot] = kept.add(m_search, texts.slot);
        texts.slot = moved[texts.slot];
    });
    m_search = std::move(kept);
}

void TimelineModel::takeTags(qsizetype from)
{
    // The groups come out the same for the same tags: entries before `from` keep pointing at theirs.
    QHash<QString, qint32> groupOf;
    m_tagGroups.clear();
    for (const VersionTag& tag : m_inputs.tags) {
        const auto known = groupOf.constFind(tag.commitHash);
        if (known != groupOf.cend()) {
            m_tagGroups[*known].append(tag);
        } else {
            groupOf.insert(tag.commitHash, qint32(m_tagGroups.size()));
            m_tagGroups.append({tag});
        }
    }
    const QList<CommitEntry>& log = this->log();
    m_tagsAt.resize(std::min(from, m_tagsAt.size()));
    m_tagsAt.reserve(log.size());
    for (qsizetype i = m_tagsAt.size(); i < log.size(); ++i)
        m_tagsAt.append(groupOf.isEmpty() ? -1 : groupOf.value(log[i].id, -1));
}

void TimelineModel::insertLogEntries(const QList<CommitEntry>& log, int first, int count)
{
    const QList<CommitEntry>& known = m_inputs.commitLog;
    // A followed list holds the page already: the entries taken before it are told by their ids' hashes.
    const qsizetype knownCount = m_followed ? m_identities.size() : known.size();
    const auto sameId = [&](qsizetype i) {
        return m_followed ? identityOf(log[i].id) == m_identities[i] : log[i].id == known[i].id;
    };
    const bool appended = first > 0 && first == knownCount && count > 0 && log.size() == first + count
        && sameId(0) && sameId(first - 1);
    if (!appended || !appendPage(log, first))
        setLog(log);
}

void TimelineModel::changeLogEntries(const QList<CommitEntry>& log, int first, int last)
{
    QList<CommitEntry>& known = m_inputs.commitLog;
    bool countsOnly =
        first >= 0 && last < log.size() && log.size() == (m_followed ? m_identities.size() : known.size());
    for (int i = first; countsOnly && i <= last; ++i) {
        if (m_followed) {
            // A followed list changed in place: an entry that kept its id and texts is the same commit.
            const EntryTexts* texts = m_texts.find(log[i].id);
            countsOnly = identityOf(log[i].id) == m_identities[i] && texts && texts->slot == m_slots[i]
                && texts->fingerprint == fingerprintOf(log[i]);
            continue;
        }
        CommitEntry was = known[i];
        was.filesChanged = log[i].filesChanged;
        countsOnly = was == log[i];
    }
    if (!countsOnly) {
        setLog(log);
        return;
    }
    QHash<QString, int> counts;
    for (int i = first; i <= last; ++i) {
        counts.insert(log[i].id, log[i].filesChanged);
        if (!m_followed)
            known[i].filesChanged = log[i].filesChanged;
    }
    // The counts are read for the newest entries: the rows are walked from the top until they are all found.
    qsizetype firstChanged = -1;
    qsizetype lastChanged = -1;
    qsizetype left = counts.size();
    for (qsizetype i = 0; i < m_items.size() && left > 0; ++i) {
        TimelineItem& item = m_items[i];
        if (item.kind != TimelineItem::Kind::commit || item.row().isTossedStub)
            continue;
        const auto found = counts.constFind(item.row().id);
        if (found == counts.cend())
            continue;
        --left; // its row reads the count from the log
        if (firstChanged < 0)
            firstChanged = i;
        lastChanged = i;
    }
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(int(firstChanged)), index(int(lastChanged)));
}

// The page from entry `first` of `log` on goes below the rows shown: its rows are laid out on from the last ones and
// added before the closing items. False when the rows must be built again instead.
bool TimelineModel::appendPage(const QList<CommitEntry>& log, qsizetype first)
{
    if (!m_fullLayoutValid || !m_lanes || QDate::currentDate() != m_labelsMadeOn || m_lanes->commitCount() != first)
        return false;
    finish(); // the page continues the rows of the whole log searched
    m_allItems = {};
    m_earlier.clear();
    // Without a followed list, the page is added to the log kept here rather than taking the caller's: the caller's
    // own list then grows in place on its next page instead of being copied whole because this one still shares it.
    if (!m_followed)
        m_inputs.commitLog.append(log.mid(first));
    takeTexts(first);
    takeTags(first);
    LaneLayout::Appended appended = m_lanes->append(m_fullLayout, this->log().mid(first));
    // Where the entries of the new rows stand in the log: while a search or filter is in force, the page's
    // matches, whose rows continue the filtered ones.
    QList<qsizetype> added;
    const qsizetype shownBefore = m_filteredAt.size();
    if (isFiltering()) {
        QList<qsizetype> page(log.size() - first);
        std::iota(page.begin(), page.end(), first);
        added = matchingEntries(this->log(), m_search, m_slots, m_filter, m_searchText, m_inputs.tags, &page);
        m_filteredAt.append(added);
        m_scanned = log.size();
        appended = m_filteredLanes->appendPart(m_filteredLayout, added, m_fullLayout);
    } else {
        added.reserve(log.size() - first);
        for (qsizetype at = first; at < log.size(); ++at)
            added.append(at);
    }
    const QList<LayoutCommit>& rows = layout();
    m_maxLane = 0;
    for (const LayoutCommit& row : rows)
        m_maxLane = std::max(m_maxLane, row.lane);
    if (m_items.isEmpty()) {
        // Nothing matched before: the list is made from the start.
        buildItems(m_plan);
        apply(m_plan);
        m_plan.clear();
        announce(0);
        return true;
    }

    takeChangedRows(appended.changed);

    // The new rows, with their day headers, go before "Load earlier saves", the start card and the padding.
    qsizetype at = m_items.size();
    while (at > 0 && m_items[at - 1].kind != TimelineItem::Kind::commit && m_items[at - 1].kind != TimelineItem::Kind::dateHeader)
        --at;
    const QString tip = headTip();
    QList<TimelineItem> items;
    // The new rows are laid out in their entries' order, stubs between.
    qint64 headerDay = earliestShownDay(shownBefore, first);
    qsizetype next = 0;
    for (qsizetype i = appended.firstNew; i < rows.size(); ++i) {
        const LayoutCommit& row = rows[i];
        if (!row.isTossedStub) {
            const qsizetype entry = added[next++];
            if (m_days[entry] < headerDay) {
                items.append(TimelineItem::line(this, TimelineItem::Kind::dateHeader, m_identities[entry],
                                                qint32(m_days[entry])));
                headerDay = m_days[entry];
            }
        }
        items.append(commitItem(row, i, tip));
    }
    if (!items.isEmpty()) {
        beginInsertRows({}, int(at), int(at + items.size() - 1));
        m_items.insert(at, items.size(), TimelineItem{});
        std::move(items.begin(), items.end(), m_items.begin() + at);
        endInsertRows();
    }
    // The rows above keep their heights (a new lane moves no row).
    announce(at, std::move(appended));
    return true;
}

void TimelineModel::announce(qsizetype firstMoved, std::optional<LaneLayout::Appended> appended, AllRows allRows)
{
    m_firstMoved = firstMoved;
    m_appended = std::move(appended);
    m_allRowsChange = allRows;
    Q_EMIT rebuilt();
}

// The rows above a page that took new values (`changed`, in order of their rows); items stand in the same order.
void TimelineModel::takeChangedRows(const QList<qsizetype>& changed)
{
    if (changed.isEmpty())
        return;
    qsizetype next = changed.size() - 1;
    qsizetype firstChanged = -1;
    qsizetype lastChanged = -1;
    for (qsizetype i = m_items.size() - 1; i >= 0 && next >= 0; --i) {
        TimelineItem& item = m_items[i];
        if (item.kind != TimelineItem::Kind::commit || item.index != changed[next])
            continue;
        lastChanged = lastChanged < 0 ? i : lastChanged;
        firstChanged = i;
        --next;
    }
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(int(firstChanged)), index(int(lastChanged)));
}

// The day of the header the rows shown before a page stand under: the earliest of theirs (`shownBefore` matches
// while filtering, else the log's first `first` entries).
qint64 TimelineModel::earliestShownDay(qsizetype shownBefore, qsizetype first) const
{
    qint64 day = std::numeric_limits<qint64>::max();
    if (isFiltering()) {
        for (qsizetype k = 0; k < shownBefore; ++k)
            day = std::min(day, m_days.value(m_filteredAt[k], day));
    } else {
        for (qsizetype k = 0; k < first && k < m_days.size(); ++k)
            day = std::min(day, m_days[k]);
    }
    return day;
}

bool TimelineModel::sameTexts(const CommitEntry& a, const CommitEntry& b)
{
    return a.id == b.id && a.message == b.message && a.body == b.body && a.date == b.date;
}

TimelineModel::EntryTexts& TimelineModel::textsOf(const CommitEntry& entry)
{
    EntryTexts* known = m_texts.find(entry.id);
    // An id can come back with other texts (the pending entry of each new snapshot).
    const size_t fingerprint = fingerprintOf(entry);
    if (known && known->fingerprint == fingerprint)
        return *known;
    const QDate day = entry.date.toLocalTime().date();
    QString& label = m_dayLabelsByDay[day.toJulianDay()];
    if (label.isNull())
        label = dayLabel(day.startOfDay());
    return m_texts.insert(entry.id, EntryTexts{fingerprint, -1, qint32(day.toJulianDay()),
                                               entry.commitType().kind});
}

qreal TimelineModel::spineWidth() const
{
    return m_maxLane == 0 ? 32 : TimelineLanes::laneX(m_maxLane) + 16;
}

int TimelineModel::rowOf(const QString& id) const
{
    const size_t identity = identityOf(id);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const TimelineItem& item = m_items[i];
        if (item.kind == TimelineItem::Kind::commit && item.identity == identity && item.row().id == id)
            return int(i);
    }
    return -1;
}

QString TimelineModel::dayLabel(const QDateTime& date)
{
    return shortDateLabel(date);
}

QString TimelineModel::headerLabel(qint32 day) const
{
    const auto known = m_dayLabelsByDay.constFind(day);
    return known != m_dayLabelsByDay.cend() ? *known : dayLabel(QDate::fromJulianDay(day).startOfDay());
}

const QList<VersionTag>& TimelineModel::tagGroup(qint32 group) const
{
    static const QList<VersionTag> none;
    return group >= 0 && group < m_tagGroups.size() ? m_tagGroups[group] : none;
}

void TimelineModel::ensureFullLayout()
{
    if (m_fullLayoutValid)
        return;
    m_filteredLanes.reset();
    m_lanes = std::make_unique<LaneLayout>(m_inputs.branches, m_inputs.tossedIdeas);
    m_fullLayout = m_lanes->layOut(log());
    m_filteredLanes = std::make_unique<LaneLayout>(*m_lanes, LaneLayout::PartOf{});
    m_fullLayoutValid = true;
}

QString TimelineModel::headTip() const
{
    if (!m_inputs.currentBranch.isEmpty())
        for (const GitService::BranchTip& branch : m_inputs.branches)
            if (branch.name == m_inputs.currentBranch)
                return branch.tipHash;
    return {};
}

const LayoutCommit& TimelineModel::rowAt(qsizetype index) const
{
    const QList<LayoutCommit>& rows = layout();
    return index >= 0 && index < rows.size() ? rows[index] : noRow;
}

CommitType::Kind TimelineModel::kindOf(const LayoutCommit& row) const
{
    if (!row.isTossedStub && row.entry >= 0 && row.entry < m_kinds.size())
        return m_kinds[row.entry];
    return entryOf(row).commitType().kind;
}

const CommitEntry& TimelineModel::entryOf(const LayoutCommit& row) const
{
    const QList<CommitEntry>& entries = row.isTossedStub ? m_stubEntries : log();
    return row.entry >= 0 && row.entry < entries.size() ? entries[row.entry] : noEntry;
}

TimelineItem TimelineModel::commitItem(const LayoutCommit& row, qsizetype index, const QString& headTip) const
{
    const bool filtering = isFiltering();
    TimelineItem it;
    it.kind = TimelineItem::Kind::commit;
    const bool listed = !row.isTossedStub && row.entry >= 0 && row.entry < m_identities.size();
    it.identity = listed ? m_identities[row.entry] : identityOf(row.id);
    it.index = int(index);
    it.model = this;
    // The checked-out snapshot; the newest row while the checked-out branch's tip is not known.
    it.isLatest = !filtering && !row.isTossedStub
        && (headTip.isEmpty() ? index == 0 : sameAbbreviation(row.id, headTip));
    // Undo moves the checked-out branch: only its own tip can be undone.
    it.offersUndo = !filtering && !m_inputs.isSynced && !row.isTossedStub && sameAbbreviation(row.id, headTip);
    if (listed && row.entry < m_tagsAt.size())
        it.detail = m_tagsAt[row.entry];
    return it;
}

void TimelineModel::buildItems(QList<TimelineItem>& items) const
{
    items.clear();
    if (log().isEmpty() || (isFiltering() && m_filteredAt.isEmpty()))
        return; // the list shows a state panel instead
    const bool filtering = isFiltering();
    const QString tip = headTip();
    const QList<LayoutCommit>& rows = layout();

    items.reserve(itemRoom(rows.size()));
    items.append(TimelineItem::line(this, TimelineItem::Kind::padding, topPadding));
    // The local Julian day of a row.
    const auto dayOf = [&](const LayoutCommit& row) -> qint64 {
        if (!row.isTossedStub && row.entry >= 0 && row.entry < m_days.size())
            return m_days[row.entry];
        if (const EntryTexts* known = m_texts.find(row.id))
            return known->day;
        return entryOf(row).date.toLocalTime().date().toJulianDay();
    };
    // Headers go only back in time: a row dated later than the header above it (a clock that was wrong, an
    // imported history) stays under that header.
    qint64 headerDay = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const LayoutCommit& row = rows[i];
        TimelineItem item = commitItem(row, i, tip);
        // A tossed idea's stub stays in the day of the snapshot it grew from.
        if (!row.isTossedStub || i == 0) {
            const qint64 day = dayOf(row);
            if (i == 0 || day < headerDay) {
                items.append(TimelineItem::line(this, TimelineItem::Kind::dateHeader, item.identity, qint32(day)));
                headerDay = day;
            }
        }
        items.append(std::move(item));
    }
    if (m_inputs.hasMoreCommits && !filtering)
        items.append(TimelineItem::line(this, TimelineItem::Kind::loadMore, loadMoreLine));
    // The start shows once the first save is loaded, on that save's day.
    if (!filtering && !m_inputs.hasMoreCommits) {
        const QDateTime started = firstSaveDate(log());
        m_startedLabel = started.isValid() ? shortDateLabel(started) : QString();
        items.append(TimelineItem::line(this, TimelineItem::Kind::projectStarted, projectStartedLine));
    }
    items.append(TimelineItem::line(this, TimelineItem::Kind::padding, bottomPadding));
}

bool TimelineModel::apply(QList<TimelineItem>& items, QList<TimelineItem>* before)
{
    const qsizetype oldCount = m_items.size();
    const qsizetype newCount = items.size();
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && sameLine(m_items[prefix], items[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && sameLine(m_items[oldCount - 1 - suffix], items[newCount - 1 - suffix]))
        ++suffix;

    const qsizetype removed = oldCount - prefix - suffix;
    const qsizetype inserted = newCount - prefix - suffix;
    // When most rows come and go (a search's first letter, or its last one erased) one reset costs the view
    // less than following the removal and the insertion row by row.
    if (removed + inserted >= newCount && removed > 0 && inserted > 0) {
        beginResetModel();
        std::swap(m_items, items); // the old items' storage is kept for the next change
        m_labelsRemade = false;
        m_shownStartedLabel = m_startedLabel;
        endResetModel();
        return true;
    }
    if (before) {
        before->clear(); // its storage is kept
        before->append(m_items);
    }
    // The kept rows take their new values first (a snapshot's row and entry are read from the new layout, which
    // may have moved it, changed its lane or its entry in place): the rows read while others come and go are
    // the new ones.
    qsizetype firstChanged = -1;
    qsizetype lastChanged = -1;
    const auto take = [&](qsizetype was, qsizetype at) {
        TimelineItem& old = m_items[was];
        TimelineItem& now = items[at];
        if (now.kind == TimelineItem::Kind::commit) {
            // Same identity, same snapshot: only what is not read from the layout is taken.
            old.index = now.index;
            old.isLatest = now.isLatest;
            old.offersUndo = now.offersUndo;
            old.detail = now.detail;
        } else if (now.kind == TimelineItem::Kind::dateHeader && (old.detail != now.detail || m_labelsRemade)) {
            old.detail = now.detail;
        } else if (now.kind != TimelineItem::Kind::projectStarted || m_shownStartedLabel == m_startedLabel) {
            return;
        }
        if (firstChanged < 0)
            firstChanged = at;
        lastChanged = at;
    };
    for (qsizetype i = 0; i < prefix; ++i)
        take(i, i);
    for (qsizetype k = suffix; k > 0; --k)
        take(oldCount - k, newCount - k);
    m_labelsRemade = false;
    m_shownStartedLabel = m_startedLabel;
    if (removed > 0) {
        beginRemoveRows({}, int(prefix), int(prefix + removed - 1));
        m_items.remove(prefix, removed);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, int(prefix), int(prefix + inserted - 1));
        m_items.insert(prefix, inserted, TimelineItem{});
        std::move(items.begin() + prefix, items.begin() + prefix + inserted, m_items.begin() + prefix);
        endInsertRows();
    }
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(int(firstChanged)), index(int(lastChanged)));
    return false;
}

bool TimelineModel::prepareSearch()
{
    if (isFiltering() || isSearchPrepared())
        return true;
    ensureFullLayout();
    // Room for a quarter more, so that the next pages need none.
    const qsizetype entries = log().size();
    const qsizetype rows = entries + entries / 4;
    if (!m_filteredLanes->preparePart(m_filteredLayout, rows, 2000))
        return false;
    // The items of the first search's rows too, and of its second keystroke, written to once so that they touch
    // no fresh memory. Both lists are empty between changes; their storage is kept.
    const qsizetype items = itemRoom(rows);
    for (QList<TimelineItem>* list : {&m_plan, &m_spare}) {
        if (list->isEmpty() && list->capacity() >= items)
            continue; // taken before
        if (list->capacity() < items) {
            list->clear();
            list->reserve(items);
        }
        list->resize(std::min(items, list->size() + 2000));
        if (list->size() < items)
            return false;
        list->clear();
    }
    return true;
}

bool TimelineModel::takeGrowthRoom()
{
    const bool took = m_room.take(m_slots) || m_room.take(m_identities) || m_room.take(m_days)
        || m_room.take(m_kinds) || m_room.take(m_tagsAt) || m_texts.takeRoom()
        || m_search.takeGrowthRoom(m_room) || m_room.take(m_items)
        || (m_fullLayoutValid && m_lanes && !m_lanes->takeGrowthRoom(m_fullLayout));
    return !took;
}

bool TimelineModel::isSearchPrepared() const
{
    return log().isEmpty()
        || (m_fullLayoutValid && m_filteredLanes && m_filteredLanes->preparedRoom() >= log().size()
            && m_plan.isEmpty() && m_plan.capacity() >= itemRoom(log().size()) && m_spare.isEmpty()
            && m_spare.capacity() >= itemRoom(log().size()));
}
