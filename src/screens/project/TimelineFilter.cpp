#include "screens/project/TimelineFilter.h"

#include "git/GitText.h"
#include "platform/MemoryTouch.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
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
    m_isNarrow = std::all_of(m_folded.cbegin(), m_folded.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (m_isNarrow)
        m_narrow = m_folded.toLatin1();
    m_characters = charactersOf(m_folded);
    m_oneCharacter = m_folded.size() == 1
        && ((m_folded[0] >= u'a' && m_folded[0] <= u'z') || (m_folded[0] >= u'0' && m_folded[0] <= u'9'));
}

quint64 TimelineQuery::charactersOf(QStringView folded)
{
    quint64 bits = 0;
    for (const QChar c : folded) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            bits |= quint64(1) << (u - u'a');
        else if (u >= u'0' && u <= u'9')
            bits |= quint64(1) << (26 + u - u'0');
        else
            bits |= quint64(1) << (36 + u % 28);
    }
    return bits;
}

namespace {

// Whether `needle` (two characters or more) occurs in `hay`: a block of places at a time (eight of two-byte
// characters, sixteen of bytes) is compared with the needle's first and last characters at once, and only where
// both agree is the rest compared.
template <typename Char>
bool containsText(const Char* h, qsizetype haySize, const Char* p, qsizetype n)
{
    const qsizetype last = haySize - n; // the last place it can start at
    const auto restEqual = [&](qsizetype at) { return std::equal(p + 1, p + n - 1, h + at + 1); };
    qsizetype at = 0;
#if defined(__SSE2__)
    constexpr qsizetype places = 16 / sizeof(Char);
    const auto load = [](const Char* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
    const __m128i first = sizeof(Char) == 1 ? _mm_set1_epi8(char(p[0])) : _mm_set1_epi16(short(p[0]));
    const __m128i end = sizeof(Char) == 1 ? _mm_set1_epi8(char(p[n - 1])) : _mm_set1_epi16(short(p[n - 1]));
    for (; at + places <= last + 1; at += places) {
        const __m128i starts = load(h + at);
        const __m128i ends = load(h + at + n - 1);
        const __m128i both = sizeof(Char) == 1
            ? _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, end))
            : _mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, end));
        // A bit for each byte of the places where both agree.
        for (unsigned mask = unsigned(_mm_movemask_epi8(both)); mask != 0;) {
            const int bit = std::countr_zero(mask);
            if (restEqual(at + bit / qsizetype(sizeof(Char))))
                return true;
            mask &= mask - 1;
            if constexpr (sizeof(Char) == 2)
                mask &= mask - 1;
        }
    }
#endif
    for (; at <= last; ++at)
        if (h[at] == p[0] && h[at + n - 1] == p[n - 1] && restEqual(at))
            return true;
    return false;
}

#if defined(__x86_64__)
// The same for bytes, thirty-two places at a time, on processors that have AVX2; a place is looked at further only
// where the needle's first two characters and its last agree. With `Padded`, the text is followed by
// TimelineQuery::kReadAhead readable bytes and is searched in blocks to its end, the reads past it ignored;
// without, the places after the last block are left to containsText().
template <bool Padded>
__attribute__((target("avx2"))) bool containsNarrowText(const char* h, qsizetype haySize, const char* p, qsizetype n)
{
    const qsizetype last = haySize - n;
    const __m256i first = _mm256_set1_epi8(p[0]);
    const __m256i second = _mm256_set1_epi8(p[1]);
    const __m256i end = _mm256_set1_epi8(p[n - 1]);
    qsizetype at = 0;
    for (; Padded ? at <= last : at + 32 <= last + 1; at += 32) {
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + at));
        const __m256i nexts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + at + 1));
        const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + at + n - 1));
        const __m256i agree = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(starts, first), _mm256_cmpeq_epi8(nexts, second)),
            _mm256_cmpeq_epi8(ends, end));
        unsigned mask = unsigned(_mm256_movemask_epi8(agree));
        if (Padded && last - at < 31)
            mask &= (2u << (last - at)) - 1; // the places up to the last one
        for (; mask != 0; mask &= mask - 1) {
            if (std::equal(p + 1, p + n - 1, h + at + std::countr_zero(mask) + 1))
                return true;
        }
    }
    if constexpr (Padded)
        return false;
    else
        return containsText(h + at, haySize - at, p, n); // the places left
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

bool TimelineQuery::matchesFolded(QStringView folded) const
{
    if (m_folded.size() < 2)
        return m_folded.isEmpty() || folded.contains(m_folded.front()); // a character alone is looked for by Qt
    return containsText(folded.utf16(), folded.size(), reinterpret_cast<const char16_t*>(m_folded.utf16()),
                        m_folded.size());
}

bool TimelineQuery::matchesFolded(QLatin1StringView folded) const
{
    if (m_folded.isEmpty())
        return true;
    if (!m_isNarrow)
        return false; // a character beyond U+00FF is not in a Latin-1 text
    if (m_narrow.size() < 2)
        return std::memchr(folded.data(), m_narrow[0], size_t(folded.size())) != nullptr;
#if defined(__x86_64__)
    if (hasAvx2)
        return containsNarrowText<false>(folded.data(), folded.size(), m_narrow.constData(), m_narrow.size());
#endif
    return containsText(folded.data(), folded.size(), m_narrow.constData(), m_narrow.size());
}

bool TimelineQuery::matchesFoldedPadded(QLatin1StringView folded) const
{
#if defined(__x86_64__)
    if (hasAvx2 && m_isNarrow && m_narrow.size() >= 2)
        return containsNarrowText<true>(folded.data(), folded.size(), m_narrow.constData(), m_narrow.size());
#endif
    return matchesFolded(folded);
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

constexpr qsizetype kFirstChunkSize = 4 * 1024; // bytes
constexpr qsizetype kChunkSize = 256 * 1024;

} // namespace

char* SearchTexts::Blocks::add(qsizetype size, bool wide)
{
    const qsizetype bytes = wide ? 2 * size : size;
    m_used += wide ? m_used % 2 : 0; // two-byte characters stand at even places
    if (m_chunks.isEmpty() || m_used + bytes > m_chunks.last().size() - TimelineQuery::kReadAhead) {
        // Chunks grow with what is kept, so that a short history takes little room. Each ends in room that a search
        // may read past its last text.
        const qsizetype room = std::clamp(m_written, kFirstChunkSize, kChunkSize);
        m_chunks.append(QByteArray(std::max(bytes, room) + TimelineQuery::kReadAhead, '\0'));
        m_used = 0;
    }
    m_spans.append({qint32(m_chunks.size() - 1), qint32(size), qint32(m_used), wide});
    m_used += bytes;
    m_written += bytes;
    return m_chunks.last().data() + m_spans.last().start;
}

void SearchTexts::Blocks::add(QStringView folded)
{
    const bool wide = !std::all_of(folded.cbegin(), folded.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    char* to = add(folded.size(), wide);
    if (wide)
        std::memcpy(to, folded.utf16(), size_t(folded.size()) * 2);
    else
        std::transform(folded.cbegin(), folded.cend(), to, [](QChar c) { return char(c.unicode()); });
}

bool SearchTexts::Blocks::matches(qsizetype i, const TimelineQuery& query) const
{
    const Span& span = m_spans[i];
    if (span.chunk < 0)
        return false;
    return span.wide ? query.matchesFolded(QStringView(reinterpret_cast<const char16_t*>(dataOf(span)), span.size))
                     : query.matchesFoldedPadded(QLatin1StringView(dataOf(span), span.size));
}

void SearchTexts::Blocks::copy(const Blocks& other, qsizetype i)
{
    const Span& span = other.m_spans[i];
    if (span.chunk < 0) {
        addNone();
        return;
    }
    std::memcpy(add(span.size, span.wide), other.dataOf(span), size_t(span.size) * (span.wide ? 2 : 1));
}

namespace {

// `text` composed to NFC and case-folded, into `to`.
void fold(const QString& text, QString& to)
{
    const QString composed = TimelineQuery::nfc(text);
    to.resize(composed.size());
    TimelineQuery::fold(reinterpret_cast<const char16_t*>(composed.utf16()), composed.size(),
                        reinterpret_cast<char16_t*>(to.data()));
}

} // namespace

qsizetype SearchTexts::add(const CommitEntry& entry)
{
    QString& folded = m_scratch;
    fold(entry.message, folded);
    m_messages.add(folded);
    quint64 characters = TimelineQuery::charactersOf(folded);
    if (entry.body) {
        fold(*entry.body, folded);
        m_bodies.add(folded);
        characters |= TimelineQuery::charactersOf(folded);
    } else {
        m_bodies.addNone();
    }
    m_characters.append(characters);
    return size() - 1;
}

qsizetype SearchTexts::add(const SearchTexts& other, qsizetype slot)
{
    m_messages.copy(other.m_messages, slot);
    m_bodies.copy(other.m_bodies, slot);
    m_characters.append(other.m_characters[slot]);
    return size() - 1;
}

void SearchTexts::Blocks::touch(qsizetype part) const
{
    if (part < m_chunks.size())
        MemoryTouch::touch(m_chunks[part].constData(), size_t(m_chunks[part].size()));
    else
        MemoryTouch::touch(m_spans);
}

void SearchTexts::touch(qsizetype part) const
{
    if (part < m_messages.parts())
        m_messages.touch(part);
    else if (part - m_messages.parts() < m_bodies.parts())
        m_bodies.touch(part - m_messages.parts());
    else
        MemoryTouch::touch(m_characters);
}

bool SearchTexts::matches(qsizetype slot, const TimelineQuery& query) const
{
    const quint64 needed = query.characters();
    if ((m_characters[slot] & needed) != needed)
        return false;
    return query.isOneCharacter() || m_messages.matches(slot, query) || m_bodies.matches(slot, query);
}

QSet<QString> taggedHashes(CommitTypeFilter filter, const QList<VersionTag>& tags)
{
    QSet<QString> tagged;
    if (filter == CommitTypeFilter::versions)
        for (const VersionTag& tag : tags)
            tagged.insert(tag.commitHash);
    return tagged;
}

namespace {

// Threads that search beside the caller's: kept once started, as the next keystroke's search wants them at once.
QThreadPool& searchHelpers()
{
    static QThreadPool* const pool = [] {
        auto* helpers = new QThreadPool;
        helpers->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 0, 3));
        helpers->setExpiryTimeout(-1);
        return helpers;
    }();
    return *pool;
}

constexpr qsizetype kPartSize = 2048; // entries a thread takes at a time

} // namespace

void startSearchHelpers()
{
    static bool started = false;
    QThreadPool& helpers = searchHelpers();
    const int count = helpers.maxThreadCount();
    if (std::exchange(started, true) || count == 0)
        return;
    // Each task holds its thread until all have one, so that the pool makes them all.
    auto arrived = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < count; ++i) {
        helpers.start([arrived, count] {
            ++*arrived;
            const QDeadlineTimer deadline(50);
            while (arrived->load() < count && !deadline.hasExpired())
                QThread::yieldCurrentThread();
        });
    }
}

namespace {

// A search split in parts, taken one at a time by the caller and the helpers. A helper that comes after the last
// part was taken finds nothing to do and touches nothing of the search, which may be gone by then.
struct SearchParts {
    qsizetype count = 0;
    std::function<void(qsizetype part)> search;
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};

    void work()
    {
        for (qsizetype part = next++; part < count; part = next++) {
            search(part);
            if (++done == count)
                done.notify_all();
        }
    }
};

} // namespace

void appendMatchingEntries(QList<qsizetype>& kept, const QList<CommitEntry>& log, const SearchTexts& texts,
                           const QList<qsizetype>& slots, CommitTypeFilter filter, const TimelineQuery& query,
                           const QSet<QString>& tagged, const QList<qsizetype>* among, qsizetype from, qsizetype to)
{
    // The matches of [begin, end) written from `into` on; how many.
    const auto searchInto = [&](qsizetype* into, qsizetype begin, qsizetype end) {
        qsizetype* const first = into;
        for (qsizetype k = begin; k < end; ++k) {
            const qsizetype i = among ? among->at(k) : k;
            if (!keptByType(log[i], filter, tagged))
                continue;
            if (!query.isEmpty() && !texts.matches(slots[i], query))
                continue;
            *into++ = i;
        }
        return qsizetype(into - first);
    };
    // Each entry looked at has a place in the list's own room (taken ahead), closed up after: no part makes a list.
    const qsizetype base = kept.size();
    kept.resize(base + (to - from));
    qsizetype* const room = kept.data() + base;
    const qsizetype count = (to - from + kPartSize - 1) / kPartSize;
    QThreadPool& helpers = searchHelpers();
    if (count < 2 || helpers.maxThreadCount() == 0) {
        kept.resize(base + searchInto(room, from, to));
        return;
    }
    // Many entries: searched in parts on the helpers and this thread together, each part's matches at its own place.
    std::vector<qsizetype> found(size_t(count), 0);
    auto parts = std::make_shared<SearchParts>();
    parts->count = count;
    parts->search = [&](qsizetype part) {
        const qsizetype begin = from + part * kPartSize;
        found[size_t(part)] = searchInto(room + part * kPartSize, begin, std::min(to, begin + kPartSize));
    };
    for (qsizetype h = std::min<qsizetype>(helpers.maxThreadCount(), count - 1); h > 0; --h)
        helpers.start([parts] { parts->work(); });
    parts->work();
    for (qsizetype done = parts->done.load(); done < count; done = parts->done.load())
        parts->done.wait(done);
    // In order: each part's matches move down to follow those of the parts before.
    qsizetype at = found[0];
    for (qsizetype part = 1; part < count; ++part) {
        std::memmove(room + at, room + part * kPartSize, size_t(found[size_t(part)]) * sizeof(qsizetype));
        at += found[size_t(part)];
    }
    kept.resize(base + at);
}

QList<qsizetype> matchingEntries(const QList<CommitEntry>& log, const SearchTexts& texts,
                                 const QList<qsizetype>& slots, CommitTypeFilter filter, const QString& searchText,
                                 const QList<VersionTag>& tags, const QList<qsizetype>* among)
{
    QList<qsizetype> kept;
    const qsizetype count = among ? among->size() : log.size();
    kept.reserve(count);
    appendMatchingEntries(kept, log, texts, slots, filter, TimelineQuery(searchText), taggedHashes(filter, tags), among,
                          0, count);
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
