#include "screens/project/TimelineFilter.h"

#include "git/GitText.h"

#include <QSet>

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    , m_folded(folded(m_text))
{
}

namespace {

// Whether `needle` (two characters or more) occurs in `hay`: eight places at a time are compared with the needle's
// first and last characters at once, and only where both agree is the rest compared.
bool containsText(QStringView hay, QStringView needle)
{
    const qsizetype n = needle.size();
    const qsizetype last = hay.size() - n; // the last place it can start at
    const char16_t* h = hay.utf16();
    const char16_t* p = needle.utf16();
    const auto restEqual = [&](qsizetype at) { return std::equal(p + 1, p + n - 1, h + at + 1); };
    qsizetype at = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(short(p[0]));
    const __m128i end = _mm_set1_epi16(short(p[n - 1]));
    for (; at + 8 <= last + 1; at += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at + n - 1));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, end));
        // Two bits for each place where both agree.
        for (unsigned mask = unsigned(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1, mask &= mask - 1) {
            if (restEqual(at + std::countr_zero(mask) / 2))
                return true;
        }
    }
#endif
    for (; at <= last; ++at)
        if (h[at] == p[0] && h[at + n - 1] == p[n - 1] && restEqual(at))
            return true;
    return false;
}

} // namespace

bool TimelineQuery::matchesFolded(QStringView folded) const
{
    if (m_folded.size() < 2)
        return m_folded.isEmpty() || folded.contains(m_folded.front()); // a character alone is looked for by Qt
    return containsText(folded, m_folded);
}

QString TimelineQuery::nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString TimelineQuery::folded(const QString& text)
{
    QString out(text.size(), Qt::Uninitialized);
    fold(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), reinterpret_cast<char16_t*>(out.data()));
    return out;
}

void TimelineQuery::fold(const char16_t* from, qsizetype size, char16_t* to)
{
    // Character by character, as a comparison that ignores case folds them: a folded text contains a folded
    // search exactly when the text contains the search ignoring case, and a plain search of it is much faster.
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

namespace {

constexpr qsizetype kFirstChunkSize = 2 * 1024; // characters
constexpr qsizetype kChunkSize = 128 * 1024;

void appendFolded(char16_t* to, const QString& text)
{
    TimelineQuery::fold(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), to);
}

} // namespace

char16_t* SearchTexts::Blocks::add(qsizetype size)
{
    if (m_chunks.isEmpty() || m_used + size > m_chunks.last().size()) {
        // Chunks grow with what is kept, so that a short history takes little room.
        const qsizetype room = std::clamp(m_written, kFirstChunkSize, kChunkSize);
        m_chunks.append(QString(std::max(size, room), Qt::Uninitialized));
        m_used = 0;
    }
    m_spans.append({qint32(m_chunks.size() - 1), qint32(size), m_used});
    m_used += size;
    m_written += size;
    return reinterpret_cast<char16_t*>(m_chunks.last().data()) + m_spans.last().start;
}

QStringView SearchTexts::Blocks::at(qsizetype i) const
{
    const Span& span = m_spans[i];
    if (span.chunk < 0)
        return {};
    return QStringView(m_chunks[span.chunk]).sliced(span.start, span.size);
}

qsizetype SearchTexts::add(const CommitEntry& entry)
{
    const QString message = TimelineQuery::nfc(entry.message);
    appendFolded(m_messages.add(message.size()), message);
    if (entry.body) {
        const QString body = TimelineQuery::nfc(*entry.body);
        appendFolded(m_bodies.add(body.size()), body);
    } else {
        m_bodies.addNone();
    }
    return size() - 1;
}

qsizetype SearchTexts::add(const SearchTexts& other, qsizetype slot)
{
    const QStringView message = other.m_messages.at(slot);
    std::copy(message.utf16(), message.utf16() + message.size(), m_messages.add(message.size()));
    if (other.m_bodies.has(slot)) {
        const QStringView body = other.m_bodies.at(slot);
        std::copy(body.utf16(), body.utf16() + body.size(), m_bodies.add(body.size()));
    } else {
        m_bodies.addNone();
    }
    return size() - 1;
}

bool SearchTexts::matches(qsizetype slot, const TimelineQuery& query) const
{
    return query.matchesFolded(m_messages.at(slot))
        || (m_bodies.has(slot) && query.matchesFolded(m_bodies.at(slot)));
}

QList<qsizetype> matchingEntries(const QList<CommitEntry>& log, const SearchTexts& texts,
                                 const QList<qsizetype>& slots, CommitTypeFilter filter, const QString& searchText,
                                 const QList<VersionTag>& tags, const QList<qsizetype>* among)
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
        if (!query.isEmpty() && !texts.matches(slots[i], query))
            continue;
        kept.append(i);
    }
    return kept;
}

QList<CommitEntry> filteredLog(const QList<CommitEntry>& log, CommitTypeFilter filter, const QString& searchText,
                               const QList<VersionTag>& tags)
{
    SearchTexts texts;
    QList<qsizetype> slots;
    for (const CommitEntry& entry : log)
        slots.append(texts.add(entry));
    QList<CommitEntry> entries;
    for (const qsizetype i : matchingEntries(log, texts, slots, filter, searchText, tags))
        entries.append(log[i]);
    return entries;
}
