#include "screens/project/TimelineModel.h"

#include "design/timeline/TimelineGeometry.h"

#include <algorithm>

namespace {

bool sameAbbreviation(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && (a.startsWith(b) || b.startsWith(a));
}

} // namespace

QString TimelineModel::accessibleText(const TimelineItem& item)
{
    switch (item.kind) {
    case TimelineItem::Kind::dateHeader:
        return item.label;
    case TimelineItem::Kind::loadMore:
        return QStringLiteral("Load earlier saves");
    case TimelineItem::Kind::padding:
    case TimelineItem::Kind::projectStarted:
        return {};
    case TimelineItem::Kind::commit:
        break;
    }
    const CommitEntry& commit = item.row.commit;
    QString text = commit.message.trimmed() + QStringLiteral(", ") + dateLabel(commit.date);
    if (item.isLatest)
        text += QStringLiteral(", current");
    for (const VersionTag& tag : item.tags)
        text += QStringLiteral(", version ") + tag.name;
    return text;
}

TimelineModel::TimelineModel(QObject* parent)
    : QAbstractListModel(parent)
{
    m_items = buildItems();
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
            return it.label;
        case TimelineItem::Kind::commit:
            return it.row.commit.message;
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
    case KeyRole:
        return it.key;
    default:
        return {};
    }
}

void TimelineModel::setInputs(TimelineInputs inputs)
{
    const bool logChanged = inputs.commitLog != m_inputs.commitLog;
    if (inputs.tags != m_inputs.tags)
        forgetHeights(); // rows beyond the filter may have gained or lost their chips
    const QList<CommitEntry> previous = std::exchange(m_inputs, std::move(inputs)).commitLog;
    if (logChanged) {
        const QList<CommitEntry>& log = m_inputs.commitLog;
        // Day labels say "Today" and "Yesterday": they are made again once the date has moved on.
        const QDate today = QDate::currentDate();
        qsizetype kept = 0;
        if (today != m_labelsMadeOn) {
            m_texts.clear();
            m_dayLabelsByDay.clear();
            m_labelsMadeOn = today;
        } else {
            // A page added below the loaded rows leaves their texts as they were.
            const qsizetype common = std::min(previous.size(), log.size());
            while (kept < common && sameTexts(previous[kept], log[kept]))
                ++kept;
        }
        if (m_texts.size() > 2 * log.size() + 1000)
            m_texts.clear();
        m_searchables.resize(std::min(kept, m_searchables.size()));
        m_dayLabels.resize(m_searchables.size());
        m_searchables.reserve(log.size());
        m_dayLabels.reserve(log.size());
        for (qsizetype i = m_searchables.size(); i < log.size(); ++i) {
            const EntryTexts& texts = textsOf(log[i]);
            m_searchables.append(texts.searchable);
            m_dayLabels.append(texts.dayLabel);
        }
    }
    rebuild();
}

bool TimelineModel::sameTexts(const CommitEntry& a, const CommitEntry& b)
{
    return a.id == b.id && a.message == b.message && a.body == b.body && a.date == b.date;
}

const TimelineModel::EntryTexts& TimelineModel::textsOf(const CommitEntry& entry)
{
    const auto known = m_texts.constFind(entry.id);
    // An id can come back with other texts (the pending entry of each new snapshot).
    if (known != m_texts.constEnd() && known->message == entry.message && known->body == entry.body
        && known->date == entry.date)
        return *known;
    const QDate day = entry.date.toLocalTime().date();
    QString& label = m_dayLabelsByDay[day.toJulianDay()];
    if (label.isNull())
        label = dayLabel(day.startOfDay());
    return *m_texts.insert(entry.id, EntryTexts{entry.message, entry.body, entry.date, searchable(entry), label});
}

void TimelineModel::setFilter(CommitTypeFilter filter, const QString& searchText)
{
    if (filter == m_filter && searchText == m_searchText)
        return;
    m_filter = filter;
    m_searchText = searchText;
    m_query = TimelineQuery(searchText);
    rebuild();
}

bool TimelineModel::isFiltering() const
{
    return ::isFiltering(m_filter, m_searchText);
}

qreal TimelineModel::spineWidth() const
{
    return m_maxLane == 0 ? 32 : TimelineLanes::laneX(m_maxLane) + 16;
}

int TimelineModel::rowOf(const QString& id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].kind == TimelineItem::Kind::commit && m_items[i].row.id == id)
            return int(i);
    return -1;
}

std::optional<qreal> TimelineModel::cachedHeight(int row, qreal width) const
{
    if (width != m_heightsWidth || spineWidth() != m_heightsSpine)
        return std::nullopt;
    const TimelineItem& item = m_items.at(row);
    if (item.height >= 0)
        return item.height;
    // A row back after a filter was measured before.
    const auto known = m_heights.constFind(item.key);
    if (known == m_heights.constEnd())
        return std::nullopt;
    return *known;
}

void TimelineModel::cacheHeight(int row, qreal width, qreal height)
{
    if (width != m_heightsWidth || spineWidth() != m_heightsSpine) {
        forgetHeights();
        m_heightsWidth = width;
        m_heightsSpine = spineWidth();
    }
    m_items[row].height = height;
    m_heights.insert(m_items.at(row).key, height);
}

void TimelineModel::forgetHeights()
{
    m_heights.clear();
    for (TimelineItem& item : m_items)
        item.height = -1;
}

QString TimelineModel::dayLabel(const QDateTime& date)
{
    return shortDateLabel(date);
}

void TimelineModel::rebuild()
{
    const bool filtering = isFiltering();
    m_filtered = filtering ? ::filteredLog(m_inputs.commitLog, m_searchables, m_filter, m_searchText, m_inputs.tags,
                                           &m_filteredAt)
                           : QList<CommitEntry>{};
    m_layout = computeLayout(filtering ? m_filtered : m_inputs.commitLog, m_inputs.branches, m_inputs.tossedIdeas, {});
    m_maxLane = 0;
    for (const LayoutCommit& row : m_layout)
        m_maxLane = std::max(m_maxLane, row.lane);
    apply(buildItems());
    Q_EMIT rebuilt();
}

QList<TimelineItem> TimelineModel::buildItems() const
{
    QList<TimelineItem> items;
    if (m_inputs.commitLog.isEmpty() || (isFiltering() && m_filtered.isEmpty()))
        return items; // the list shows a state panel instead
    const bool filtering = isFiltering();
    QHash<QString, QList<VersionTag>> tagsByCommit;
    for (const VersionTag& tag : m_inputs.tags)
        tagsByCommit[tag.commitHash].append(tag);
    QString headTip;
    if (!m_inputs.currentBranch.isEmpty())
        for (const GitService::BranchTip& branch : m_inputs.branches)
            if (branch.name == m_inputs.currentBranch)
                headTip = branch.tipHash;

    items.reserve(m_layout.size() * 5 / 4 + 4);
    items.append({TimelineItem::Kind::padding, QStringLiteral("__top__"), {}, {}, false, false, {}, -1});
    // The rows follow the entries they were laid out from (stubs between them): each label is found by walking
    // both in step.
    const QList<CommitEntry>& source = filtering ? m_filtered : m_inputs.commitLog;
    qsizetype next = 0;
    const auto labelOf = [&](const LayoutCommit& row) {
        if (next < source.size() && source[next].id == row.commit.id) {
            const qsizetype at = filtering ? m_filteredAt.value(next, -1) : next;
            ++next;
            if (at >= 0 && at < m_dayLabels.size())
                return m_dayLabels[at];
        }
        const auto known = m_texts.constFind(row.commit.id);
        return known != m_texts.constEnd() ? known->dayLabel : dayLabel(row.commit.date);
    };
    QString previousLabel;
    for (qsizetype i = 0; i < m_layout.size(); ++i) {
        const LayoutCommit& row = m_layout[i];
        // A tossed idea's stub stays in the day of the snapshot it grew from.
        if (!row.isTossedStub || i == 0) {
            const QString label = labelOf(row);
            if (i == 0 || label != previousLabel)
                items.append(
                    {TimelineItem::Kind::dateHeader, QStringLiteral("day:") + row.id, label, {}, false, false, {}, -1});
            previousLabel = label;
        }
        TimelineItem it; // its row is copied from the layout only where apply() takes it
        it.kind = TimelineItem::Kind::commit;
        it.key = row.id;
        it.index = int(i);
        // The checked-out snapshot; the newest row while the checked-out branch's tip is not known.
        it.isLatest = !filtering && !row.isTossedStub
            && (headTip.isEmpty() ? i == 0 : sameAbbreviation(row.commit.id, headTip));
        // Undo moves the checked-out branch: only its own tip can be undone.
        it.offersUndo = !filtering && !m_inputs.isSynced && !row.isTossedStub && sameAbbreviation(row.commit.id, headTip);
        it.tags = tagsByCommit.value(row.commit.id);
        items.append(std::move(it));
    }
    if (m_inputs.hasMoreCommits && !filtering)
        items.append({TimelineItem::Kind::loadMore, QStringLiteral("__more__"), {}, {}, false, false, {}, -1});
    if (!filtering)
        items.append({TimelineItem::Kind::projectStarted, projectStartedRowId, {}, {}, false, false, {}, -1});
    items.append({TimelineItem::Kind::padding, QStringLiteral("__bottom__"), {}, {}, false, false, {}, -1});
    return items;
}

void TimelineModel::apply(QList<TimelineItem> items)
{
    const qsizetype oldCount = m_items.size();
    const qsizetype newCount = items.size();
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_items[prefix].key == items[prefix].key)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && m_items[oldCount - 1 - suffix].key == items[newCount - 1 - suffix].key)
        ++suffix;

    const qsizetype removed = oldCount - prefix - suffix;
    if (removed > 0) {
        beginRemoveRows({}, int(prefix), int(prefix + removed - 1));
        m_items.remove(prefix, removed);
        endRemoveRows();
    }
    const qsizetype inserted = newCount - prefix - suffix;
    if (inserted > 0) {
        beginInsertRows({}, int(prefix), int(prefix + inserted - 1));
        m_items.insert(prefix, inserted, TimelineItem{});
        for (qsizetype i = prefix; i < prefix + inserted; ++i) {
            m_items[i] = std::move(items[i]);
            if (m_items[i].kind == TimelineItem::Kind::commit)
                m_items[i].row = m_layout.at(m_items[i].index);
        }
        endInsertRows();
    }
    // The kept rows may have changed in place (lane, tags, latest mark): take the new values.
    qsizetype firstChanged = -1;
    qsizetype lastChanged = -1;
    for (qsizetype i = 0; i < newCount; ++i) {
        if (i >= prefix && i < prefix + inserted)
            continue;
        TimelineItem& old = m_items[i];
        TimelineItem& now = items[i];
        static const LayoutCommit none;
        const LayoutCommit& row = now.kind == TimelineItem::Kind::commit ? m_layout.at(now.index) : none;
        if (old.row != row || old.tags != now.tags || old.isLatest != now.isLatest
            || old.offersUndo != now.offersUndo || old.label != now.label || old.index != now.index) {
            // A row is measured again when what its height follows changed.
            const bool remeasure = old.row.commit.message != row.commit.message || old.tags != now.tags
                || old.row.isTossedStub != row.isTossedStub;
            const qreal height = old.height;
            if (remeasure)
                m_heights.remove(old.key);
            old = std::move(now);
            old.row = row;
            old.height = remeasure ? -1 : height;
            if (firstChanged < 0)
                firstChanged = i;
            lastChanged = i;
        }
    }
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(int(firstChanged)), index(int(lastChanged)));
}
