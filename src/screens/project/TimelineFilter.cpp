#include "screens/project/TimelineFilter.h"

#include "git/GitText.h"

#include <QSet>

namespace {

constexpr std::pair<CommitTypeFilter, const char*> kNames[] = {
    {CommitTypeFilter::all, "All"},
    {CommitTypeFilter::regular, "Saves"},
    {CommitTypeFilter::ideas, "Ideas"},
    {CommitTypeFilter::versions, "Versions"},
    {CommitTypeFilter::autoSaves, "Auto-saves"},
};

bool keptByType(const CommitEntry& entry, CommitTypeFilter filter, const QSet<QString>& taggedHashes)
{
    using Kind = CommitType::Kind;
    switch (filter) {
    case CommitTypeFilter::all:
        return true;
    case CommitTypeFilter::versions:
        return taggedHashes.contains(entry.id);
    case CommitTypeFilter::regular:
    case CommitTypeFilter::ideas:
    case CommitTypeFilter::autoSaves:
        break;
    }
    const Kind kind = entry.commitType().kind;
    if (filter == CommitTypeFilter::regular)
        return kind == Kind::Regular;
    if (filter == CommitTypeFilter::ideas)
        return kind == Kind::IdeaStarted || kind == Kind::IdeaKept;
    return kind == Kind::AutoSave;
}

} // namespace

QString toString(CommitTypeFilter filter)
{
    for (const auto& [value, name] : kNames)
        if (value == filter)
            return QString::fromLatin1(name);
    return {};
}

std::optional<CommitTypeFilter> commitTypeFilterFromString(const QString& raw)
{
    for (const auto& [value, name] : kNames)
        if (raw == QLatin1String(name))
            return value;
    return std::nullopt;
}

QList<CommitTypeFilter> allCommitTypeFilters()
{
    QList<CommitTypeFilter> all;
    for (const auto& entry : kNames)
        all.append(entry.first);
    return all;
}

TimelineQuery::TimelineQuery(const QString& searchText)
    : m_text(nfc(GitService::trimSpacesAndTabs(searchText).toString()))
    , m_matcher(folded(m_text), Qt::CaseSensitive)
{
}

QString TimelineQuery::nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString TimelineQuery::folded(const QString& text)
{
    // Character by character, as a comparison that ignores case folds them: a folded text contains a folded
    // search exactly when the text contains the search ignoring case, and a plain search of it is much faster.
    const qsizetype size = text.size();
    const auto* from = reinterpret_cast<const char16_t*>(text.utf16());
    QString out(size, Qt::Uninitialized);
    auto* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = from[i];
        if (c < 0x80) {
            to[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(from[i + 1])) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, from[i + 1]));
            const bool paired = QChar::requiresSurrogates(f); // folding keeps a character in its plane
            to[i] = paired ? QChar::highSurrogate(f) : c;
            to[i + 1] = paired ? QChar::lowSurrogate(f) : from[i + 1];
            ++i;
        } else {
            to[i] = char16_t(QChar::toCaseFolded(char32_t(c)));
        }
    }
    return out;
}

QList<std::pair<qsizetype, qsizetype>> TimelineQuery::occurrences(const QString& normalised) const
{
    QList<std::pair<qsizetype, qsizetype>> found;
    if (m_text.isEmpty())
        return found;
    qsizetype from = 0;
    while (from < normalised.size()) {
        const qsizetype at = normalised.indexOf(m_text, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        found.append({at, m_text.size()});
        from = at + m_text.size();
    }
    return found;
}

bool isFiltering(CommitTypeFilter filter, const QString& searchText)
{
    return filter != CommitTypeFilter::all || !GitService::trimSpacesAndTabs(searchText).isEmpty();
}

SearchableEntry searchable(const CommitEntry& entry)
{
    SearchableEntry s{TimelineQuery::folded(TimelineQuery::nfc(entry.message)), std::nullopt};
    if (entry.body)
        s.body = TimelineQuery::folded(TimelineQuery::nfc(*entry.body));
    return s;
}

QList<CommitEntry> filteredLog(const QList<CommitEntry>& log, const QList<SearchableEntry>& searchables,
                               CommitTypeFilter filter, const QString& searchText, const QList<VersionTag>& tags,
                               QList<qsizetype>* positions)
{
    const QList<qsizetype> kept = matchingEntries(log, searchables, filter, searchText, tags);
    QList<CommitEntry> entries;
    entries.reserve(kept.size());
    for (const qsizetype i : kept)
        entries.append(log[i]);
    if (positions)
        *positions = kept;
    return entries;
}

QList<qsizetype> matchingEntries(const QList<CommitEntry>& log, const QList<SearchableEntry>& searchables,
                                 CommitTypeFilter filter, const QString& searchText, const QList<VersionTag>& tags,
                                 const QList<qsizetype>* among)
{
    QSet<QString> taggedHashes;
    if (filter == CommitTypeFilter::versions)
        for (const VersionTag& tag : tags)
            taggedHashes.insert(tag.commitHash);
    const TimelineQuery query(searchText);
    QList<qsizetype> kept;
    const qsizetype count = among ? among->size() : log.size();
    kept.reserve(count);
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype i = among ? among->at(k) : k;
        const CommitEntry& entry = log[i];
        if (!keptByType(entry, filter, taggedHashes))
            continue;
        if (!query.isEmpty()) {
            const SearchableEntry& s = searchables[i];
            if (!query.matchesFolded(s.message) && !(s.body && query.matchesFolded(*s.body)))
                continue;
        }
        kept.append(i);
    }
    return kept;
}

QList<CommitEntry> filteredLog(const QList<CommitEntry>& log, CommitTypeFilter filter, const QString& searchText,
                               const QList<VersionTag>& tags)
{
    QList<SearchableEntry> searchables;
    searchables.reserve(log.size());
    for (const CommitEntry& entry : log)
        searchables.append(searchable(entry));
    return filteredLog(log, searchables, filter, searchText, tags);
}
