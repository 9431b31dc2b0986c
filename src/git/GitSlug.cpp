#include "git/GitSlug.h"

#include <QChar>
#include <QLocale>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace GitService {

namespace {

// A user-perceived character is kept when its base is a letter, a mark or a digit; its marks, variation
// selectors and joiners come along with it. An emoji with its modifiers therefore separates as a whole.
bool keepsCluster(QStringView cluster)
{
    char32_t base = cluster.at(0).unicode();
    if (cluster.size() > 1 && QChar::isHighSurrogate(base) && cluster.at(1).isLowSurrogate())
        base = QChar::surrogateToUcs4(cluster.at(0), cluster.at(1));
    switch (QChar::category(base)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QString slug(const QString& text, int maxLength)
{
    // Unicode's default lower-casing: the C locale applies no language rules but keeps the full mappings
    // ("İ" becomes "i" with a combining dot above, a final "Σ" becomes "ς").
    const QString lowered = QLocale::c().toLower(text);

    // Runs of kept characters, each character one entry, so that the cut counts what the user sees.
    QList<QStringList> pieces;
    QStringList piece;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lowered);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end <= start)
            continue;
        const QStringView cluster = QStringView(lowered).mid(start, end - start);
        if (keepsCluster(cluster)) {
            piece << cluster.toString();
        } else if (!piece.isEmpty()) {
            pieces << piece;
            piece.clear();
        }
        start = end;
    }
    if (!piece.isEmpty())
        pieces << piece;

    QString result;
    int count = 0;
    for (const QStringList& run : pieces) {
        if (count >= maxLength)
            break;
        if (!result.isEmpty()) {
            result += QLatin1Char('-');
            ++count;
        }
        for (const QString& character : run) {
            if (count >= maxLength)
                break;
            result += character;
            ++count;
        }
    }
    while (result.endsWith(QLatin1Char('-')))
        result.chop(1);
    return result;
}

} // namespace GitService
