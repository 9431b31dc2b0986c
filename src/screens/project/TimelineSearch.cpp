#include "screens/project/TimelineModel.h"

#include "platform/MemoryTouch.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

// The search and the type filter: what a change of them keeps, and the rows shown at once and in the turns after.

void TimelineModel::setFilter(CommitTypeFilter filter, const QString& searchText)
{
    if (filter == m_filter && searchText == m_searchText)
        return;
    TimelineQuery query(searchText);
    // Spaces and tabs added or taken at either end search for the same: the rows stay.
    if (filter == m_filter && query.text() == m_query.text()) {
        m_searchText = searchText;
        return;
    }
    // A longer search with the same filter keeps a part of the entries it kept: only those are searched again. A
    // shorter one it grew from keeps what it kept then.
    Matching matching = Matching::whole;
    if (filter == m_filter && isFiltering() && !m_query.isEmpty() && !query.isEmpty()) {
        if (query.text().contains(m_query.text(), Qt::CaseInsensitive)) {
            m_earlier.append({m_query.text(), m_filteredAt, m_scanned});
            matching = Matching::amongKept;
        } else {
            const auto earlier = std::find_if(m_earlier.begin(), m_earlier.end(), [&](const EarlierMatches& e) {
                return e.text == query.text();
            });
            if (earlier != m_earlier.end()) {
                m_filteredAt = std::move(earlier->at);
                m_scanned = earlier->scanned;
                m_earlier.erase(earlier, m_earlier.end());
                matching = Matching::known;
            }
        }
    }
    const bool wasFiltering = isFiltering();
    m_filter = filter;
    m_searchText = searchText;
    m_query = std::move(query);
    m_filtering = ::isFiltering(m_filter, m_searchText);
    rebuild(matching, !wasFiltering);
}

void TimelineModel::rebuild(Matching matching, bool keepAll)
{
    const bool filtering = isFiltering();
    ensureFullLayout();
    if (matching == Matching::whole)
        m_earlier.clear();
    m_finishing = Finishing::none;
    m_finishTimer.stop();
    m_plan.clear();
    // Where the search goes: over the matches of the search it grew from (as far as that one went, then the log
    // on from there), on from the matches known, or over the whole log.
    m_among.clear();
    m_amongNext = 0;
    if (filtering && matching == Matching::amongKept) {
        m_among = std::exchange(m_filteredAt, {});
        m_amongEnd = std::exchange(m_scanned, 0);
    } else if (filtering && matching == Matching::known) {
        m_amongEnd = m_scanned;
    } else {
        m_filteredAt.clear();
        m_scanned = 0;
        m_amongEnd = 0;
    }
    if (filtering) {
        m_tagged = taggedHashes(m_filter, m_inputs.tags);
        // While every row stands on the main line, a row is known from its own entry and whether a match follows
        // it: the rows shown at once need only the first matches, and one more.
        const bool partly = m_rowsAtOnce > 0 && !m_lanes->hasIdeaLanes();
        const qsizetype wanted = partly ? m_rowsAtOnce + 1 : std::numeric_limits<qsizetype>::max();
        if (matching != Matching::known)
            m_filteredAt.reserve(matching == Matching::amongKept ? m_among.size() + log().size() - m_amongEnd
                                                                 : log().size());
        searchOn(wanted, m_slots.size());
        // The matches are laid out from what the whole log's layout knows of them; a longer search's are among
        // the rows shown, and a shorter one's hold them.
        const auto layOut = [&](const QList<qsizetype>& matches) {
            if (matching == Matching::amongKept || matching == Matching::known)
                m_filteredLanes->narrowPart(m_filteredLayout, matches, m_fullLayout);
            else
                m_filteredLanes->layOutPart(m_filteredLayout, matches, m_fullLayout);
        };
        if (!searchedAll() || m_filteredAt.size() > wanted) {
            m_finishing = Finishing::searching;
            // The last one's line down waits for the match after it.
            layOut(m_filteredAt.first(wanted));
            m_filteredLayout.removeLast();
            m_finishTimer.start();
        } else {
            layOut(m_filteredAt);
        }
    } else {
        m_filteredAt.clear();
        m_filteredLayout.clear();
    }
    m_maxLane = 0;
    for (const LayoutCommit& row : layout())
        m_maxLane = std::max(m_maxLane, row.lane);
    AllRows allRows = AllRows::none;
    if (!filtering && !m_allItems.isEmpty()) {
        allRows = AllRows::shownAgain;
        std::swap(m_plan, m_allItems);
        m_spare = std::move(m_allItems); // m_plan's storage, for the next search
    } else {
        buildItems(m_plan);
    }
    // A search or filter coming in force keeps the items shown until now, to show them again when it ends.
    const bool keepShown = keepAll && filtering;
    const bool reset = apply(m_plan, keepShown ? &m_spare : nullptr);
    if (keepShown) {
        // The items of every row, shown until now: given back by the reset, or copied before they were edited.
        m_allItems = std::move(reset ? m_plan : m_spare);
        if (reset)
            m_plan = std::move(m_spare);
        allRows = AllRows::keptAside;
    }
    m_plan.clear();
    announce(0, {}, allRows);
}

void TimelineModel::searchOn(qsizetype count, qsizetype until)
{
    const QList<CommitEntry>& log = this->log();
    until = std::min(until, m_slots.size());
    // Entries looked at before the next look at the count: as many as matches are still wanted, and at least 64,
    // twice as many each time while matches are few (a search of many entries is shared with helper threads).
    for (qsizetype least = 64; m_filteredAt.size() < count && m_scanned < until; least *= 2) {
        const qsizetype batch = std::max(least, std::min(count - m_filteredAt.size(), m_among.size() + until));
        if (m_amongNext < m_among.size()) {
            const auto first = m_among.cbegin() + m_amongNext;
            const qsizetype end = std::min(m_amongNext + batch, m_among.size());
            // At least one, as far as the positions before `until` go.
            const qsizetype to = std::max(m_amongNext + 1,
                                          qsizetype(std::lower_bound(first, m_among.cbegin() + end, until)
                                                    - m_among.cbegin()));
            appendMatchingEntries(m_filteredAt, log, m_search, m_slots, m_filter, m_query, m_tagged, &m_among,
                                  m_amongNext, to);
            m_amongNext = to;
            m_scanned = m_amongNext < m_among.size() ? m_among[m_amongNext] : m_amongEnd;
        } else {
            const qsizetype from = std::max(m_scanned, m_amongEnd); // those before were among m_among's
            const qsizetype to = std::max(from, std::min(from + batch, until));
            appendMatchingEntries(m_filteredAt, log, m_search, m_slots, m_filter, m_query, m_tagged, nullptr, from,
                                  to);
            m_scanned = to;
        }
    }
}

bool TimelineModel::finishStep()
{
    switch (m_finishing) {
    case Finishing::none:
        return false;
    case Finishing::searching:
        if (!searchedAll()) {
            // A few milliseconds of searching a turn.
            QElapsedTimer turn;
            turn.start();
            while (!searchedAll() && turn.nsecsElapsed() < 2'000'000)
                searchOn(std::numeric_limits<qsizetype>::max(), m_scanned + 2048);
            return true;
        }
        // All of the matches laid out; the rows shown stay as they are, and their items keep to them.
        m_shownRows = m_filteredLayout.size();
        m_filteredLanes->narrowPart(m_filteredLayout, m_filteredAt, m_fullLayout);
        m_finishing = Finishing::building;
        return true;
    case Finishing::building:
        buildItems(m_plan);
        m_finishing = Finishing::showing;
        return true;
    case Finishing::showing:
        break;
    }
    // The items of the rows below those shown go in before the closing padding.
    const qsizetype shownItems = m_items.size();
    m_maxLane = 0;
    for (const LayoutCommit& row : m_filteredLayout)
        m_maxLane = std::max(m_maxLane, row.lane);
    apply(m_plan);
    m_plan.clear();
    m_finishing = Finishing::none;
    announce(std::max<qsizetype>(0, shownItems - 1), LaneLayout::Appended{m_shownRows, {}});
    return false;
}

void TimelineModel::finish()
{
    m_finishTimer.stop();
    while (finishStep()) {
    }
}

bool TimelineModel::warmSearchStep(qint64 nanoseconds)
{
    QElapsedTimer turn;
    turn.start();
    do { // a part at least
        switch (m_warm.part) {
        case 0: // the texts a search reads
            if (m_warm.at < m_search.parts()) {
                m_search.touch(m_warm.at++);
                continue;
            }
            break;
        case 1: // the lists read by entry, and the threads a long search shares its work with
            startSearchHelpers();
            MemoryTouch::touch(m_slots);
            MemoryTouch::touch(m_kinds);
            MemoryTouch::touch(m_identities);
            MemoryTouch::touch(m_days);
            MemoryTouch::touch(m_tagsAt);
            if (m_lanes)
                m_lanes->touchForParts();
            break;
        case 2: // the whole log's rows, which a search's rows share their ids and lines with
            if (m_warm.at < m_fullLayout.size()) {
                const qsizetype end = std::min(m_fullLayout.size(), m_warm.at + 512);
                MemoryTouch::touch(m_fullLayout.constData() + m_warm.at,
                                   size_t(end - m_warm.at) * sizeof(LayoutCommit));
                for (qsizetype i = m_warm.at; i < end; ++i) {
                    const LayoutCommit& row = m_fullLayout[i];
                    MemoryTouch::touch(row.id.constData(), 1);
                    MemoryTouch::touch(row.connections.constData(), 1);
                }
                m_warm.at = end;
                continue;
            }
            break;
        case 3: // what a search writes, a list at a time: its matches, rows and items
            MemoryTouch::touchRoom(m_filteredAt);
            break;
        case 4:
            MemoryTouch::touchRoom(m_filteredLayout);
            break;
        case 5:
            MemoryTouch::touchRoom(m_plan);
            break;
        case 6:
            MemoryTouch::touchRoom(m_spare);
            break;
        case 7:
            MemoryTouch::touch(m_items);
            break;
        default:
            return false;
        }
        ++m_warm.part;
        m_warm.at = 0;
    } while (turn.nsecsElapsed() < nanoseconds);
    return true;
}
