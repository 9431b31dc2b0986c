#pragma once
#include "git/GitRecords.h"

#include <QList>
#include <QString>
#include <QStringMatcher>
#include <optional>

// The five filters of the timeline, in the order their chips show.
enum class CommitTypeFilter { all, regular, ideas, versions, autoSaves };
QString toString(CommitTypeFilter filter);
std::optional<CommitTypeFilter> commitTypeFilterFromString(const QString& raw);
QList<CommitTypeFilter> allCommitTypeFilters();

// A timeline search, normalised once: spaces and tabs cut from both ends, composed to NFC. Texts match when
// they contain it ignoring letter case; canonically equivalent spellings match each other.
class TimelineQuery {
public:
    TimelineQuery() = default;
    explicit TimelineQuery(const QString& searchText);

    bool isEmpty() const { return m_text.isEmpty(); }
    const QString& text() const { return m_text; }
    // `folded` is a text already composed to NFC and case-folded (see folded()).
    bool matchesFolded(const QString& folded) const { return m_matcher.indexIn(folded) >= 0; }
    // Start and length of every occurrence in `normalised`, left to right, none overlapping.
    QList<std::pair<qsizetype, qsizetype>> occurrences(const QString& normalised) const;

    static QString nfc(const QString& text);
    // Each character of `text` in its case-folded form, as a search that ignores letter case compares them.
    static QString folded(const QString& text);

private:
    QString m_text;
    QStringMatcher m_matcher; // of the folded search, its tables made once for every text it reads
};

// Whether a search or a filter narrows the timeline.
bool isFiltering(CommitTypeFilter filter, const QString& searchText);

// An entry's texts as the search reads them: composed to NFC and case-folded.
struct SearchableEntry {
    QString message;
    std::optional<QString> body;
};
SearchableEntry searchable(const CommitEntry& entry);

// The entries that pass the type filter and then the search, in their order. `searchables` holds
// searchable(entry) for each entry of `log` (built once per loaded log); `tags` decide the Versions filter.
// `positions`, when given, receives where each kept entry stands in `log`.
QList<CommitEntry> filteredLog(const QList<CommitEntry>& log, const QList<SearchableEntry>& searchables,
                               CommitTypeFilter filter, const QString& searchText, const QList<VersionTag>& tags,
                               QList<qsizetype>* positions = nullptr);
// Where the entries filteredLog() keeps stand in `log`; with `among` (ascending positions in `log`), only those
// entries are looked at.
QList<qsizetype> matchingEntries(const QList<CommitEntry>& log, const QList<SearchableEntry>& searchables,
                                 CommitTypeFilter filter, const QString& searchText, const QList<VersionTag>& tags,
                                 const QList<qsizetype>* among = nullptr);
// The same, building the searchable texts itself.
QList<CommitEntry> filteredLog(const QList<CommitEntry>& log, CommitTypeFilter filter, const QString& searchText,
                               const QList<VersionTag>& tags);
