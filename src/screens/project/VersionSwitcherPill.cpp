/*
 * Draws the version pill and builds its menu from one state object. The free functions turn branch
 * names and Editions into labels, decide whether the pill is worth showing and order the other
 * versions; the widget keeps a copy of the state and asks them whenever it measures, paints or
 * fills the menu. setState() refreshes the pill's size and look, while the menu is filled from the
 * state held at the moment it opens. Choosing an entry only emits a signal, so the check mark
 * moves once a new state is set.
 */
#include "screens/project/VersionSwitcherPill.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/KitMenu.h"
#include "design/Palette.h"
#include "design/PlainText.h"
#include "design/RoundedBox.h"
#include "design/Typography.h"

#include <QCollator>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

namespace {
// Measures shared by sizeHint() and paintEvent(): both add them up in the same order from left to
// right, so a change to one sum needs the same change in the other.
constexpr int leadingSymbolSize = 10;
constexpr int chevronSize = 8;
constexpr int spacing = 6;
constexpr int horizontalInset = 10;
constexpr int verticalInset = 4;
constexpr qreal cornerRadius = 6;
} // namespace

namespace VersionSwitcher {

bool isMainBranch(const QString& name)
{
    return name == QLatin1String("main") || name == QLatin1String("master");
}

// The first Edition for the branch decides. One whose name merely repeats the branch name counts
// as unnamed, and the branch's display name is used instead, as it is when no Edition matches.
QString versionLabel(const QString& branch, const QList<Edition>& editions)
{
    for (const Edition& edition : editions) {
        if (edition.branchName != branch)
            continue;
        if (edition.displayName != edition.branchName)
            return edition.displayName;
        break;
    }
    return branchDisplayName(branch);
}

QString pillLabel(const VersionSwitcherState& state)
{
    // An empty branch has to be caught first, or it would fall through to versionLabel() and be
    // labelled like a branch. The main check comes next, so an Edition's name for the main branch
    // doesn't show here.
    if (state.currentBranch.isEmpty())
        return QStringLiteral("Old version");
    if (isMainBranch(state.currentBranch))
        return QStringLiteral("Main version");
    return versionLabel(state.currentBranch, state.editions);
}

// Hidden only when there is nothing to switch to or ask for: with "main" alone, checked out, no
// teammates' copies and no way to check for them. An old snapshot has an empty branch, which isn't
// a main one, so the pill shows even with a single branch.
bool isVisible(const VersionSwitcherState& state)
{
    return !(state.branchList.size() < 2 && isMainBranch(state.currentBranch) && !state.canCheckTeammates
             && state.teammateCopies.isEmpty());
}

// Goes through the local branches, with Editions supplying labels only, so an Edition without a
// local branch gives no entry.
QList<std::pair<QString, QString>> otherVersions(const VersionSwitcherState& state)
{
    QList<std::pair<QString, QString>> versions;
    for (const auto& branch : state.branchList) {
        if (!isMainBranch(branch.name))
            versions.append({branch.name, versionLabel(branch.name, state.editions)});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorts by the label people read, not the branch name. Branches with equal labels keep their
    // order from the branch list, so the menu doesn't shuffle between openings.
    std::stable_sort(versions.begin(), versions.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.second, b.second) < 0; });
    return versions;
}

} // namespace VersionSwitcher

VersionSwitcherPill::VersionSwitcherPill(QWidget* parent)
    : QToolButton(parent), m_menu(new KitMenu(this)), m_focusRing(new FocusRing(this))
{
    setObjectName(QStringLiteral("versionSwitcher"));
    setToolTip(QStringLiteral("Switch between your versions"));
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    m_menu->setObjectName(QStringLiteral("versionMenu"));
    // Filling the menu just before it shows means setState() needn't touch it; a state set while
    // the menu is open appears at the next opening.
    connect(m_menu, &QMenu::aboutToShow, this, &VersionSwitcherPill::rebuildMenu);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VersionSwitcherPill::setState(const VersionSwitcherState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    // The label may have changed the size hint, which the fixed size policy makes the actual size.
    // The repaint is asked for separately, as the symbol can change while the size stays the same.
    updateGeometry();
    update();
}

QString VersionSwitcherPill::symbol() const
{
    return VersionSwitcher::isMainBranch(m_state.currentBranch) ? QStringLiteral("house.fill")
                                                                 : QStringLiteral("square.on.square");
}

void VersionSwitcherPill::rebuildMenu()
{
    using namespace VersionSwitcher;
    // Clearing also deletes the actions the menu owns, and their connections with them, so
    // repeated openings don't pile up handlers.
    m_menu->clear();
    const QIcon check = Icons::icon(QStringLiteral("checkmark"));
    const bool onMain = isMainBranch(m_state.currentBranch);

    for (const auto& branch : std::as_const(m_state.branchList)) {
        if (!isMainBranch(branch.name))
            continue;
        QAction* item = m_menu->addAction(onMain ? check : QIcon(), QStringLiteral("Main version"));
        item->setData(branch.name);
        item->setProperty("current", onMain);
        const QString name = branch.name;
        // The name is captured by value because the handler outlives this loop. The current branch
        // is read at the click instead, so picking the version already in use emits nothing.
        connect(item, &QAction::triggered, this, [this, name] {
            if (!isMainBranch(m_state.currentBranch))
                Q_EMIT switchRequested(name);
        });
        // One entry stands for the main version: if both "main" and "master" exist, the first in
        // the list gets it, and otherVersions() leaves out both.
        break;
    }

    const auto others = otherVersions(m_state);
    if (!others.isEmpty()) {
        m_menu->addSeparator();
        for (const auto& version : others) {
            const QString name = version.first;
            const QString& label = version.second;
            const bool current = name == m_state.currentBranch;
            QAction* item = m_menu->addAction(current ? check : QIcon(), plainMenuText(label));
            item->setData(name);
            item->setProperty("current", current);
            connect(item, &QAction::triggered, this, [this, name] {
                if (name != m_state.currentBranch)
                    Q_EMIT switchRequested(name);
            });
        }
    }

    if (!m_state.teammateCopies.isEmpty()) {
        m_menu->addSeparator();
        // A disabled item heads the section: section texts depend on the style.
        m_menu->addAction(QStringLiteral("Teammates' copies"))->setEnabled(false);
        const QIcon person = Icons::icon(QStringLiteral("person.crop.circle"));
        for (const TeammateCopy& copy : std::as_const(m_state.teammateCopies)) {
            const QString byline = copy.byline();
            QString text = copy.displayName;
            if (!byline.isEmpty())
                text += QStringLiteral(" \u2014 ") + byline;
            QAction* item = m_menu->addAction(person, plainMenuText(text));
            item->setData(copy.branchName);
            const QString name = copy.branchName;
            connect(item, &QAction::triggered, this, [this, name] { Q_EMIT makeLocalCopyRequested(name); });
        }
    }

    m_menu->addSeparator();
    QAction* share = m_menu->addAction(Icons::icon(QStringLiteral("icloud.and.arrow.up")),
                                       QStringLiteral("Share this version to the cloud"));
    connect(share, &QAction::triggered, this, &VersionSwitcherPill::backupRequested);

    if (m_state.canCheckTeammates) {
        QAction* check = m_menu->addAction(Icons::icon(QStringLiteral("arrow.clockwise")),
                                           m_state.isCheckingTeammates
                                               ? QStringLiteral("Checking for teammates' copies\u2026")
                                               : QStringLiteral("Check for teammates' copies"));
        // While a check runs the entry stays visible with its progress text but can't be chosen,
        // so a second check can't be asked for from here.
        check->setEnabled(!m_state.isCheckingTeammates);
        connect(check, &QAction::triggered, this, &VersionSwitcherPill::refreshTeammatesRequested);
    }
}

QSize VersionSwitcherPill::sizeHint() const
{
    const QFontMetrics metrics(Typography::captionSemibold.font());
    // A label 80 wide gives 10 + 10 + 6 + 80 + 6 + 8 + 10 = 130. The height follows the taller of
    // text and symbol: a font 14 high gives 4 + 14 + 4 = 22.
    const int width = horizontalInset + leadingSymbolSize + spacing + metrics.horizontalAdvance(label()) + spacing
        + chevronSize + horizontalInset;
    const int height = verticalInset + std::max(metrics.height(), leadingSymbolSize) + verticalInset;
    return {width, height};
}

void VersionSwitcherPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Replaces the tool button's own drawing entirely, so the chevron below is the only menu mark.
    // The half pixel inset centres the 1 wide border on whole pixels and keeps it inside the
    // widget.
    paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, Palette::editionSubtle.in(this),
                    QPen(Palette::editionBorder.in(this), 1));

    const QColor ink = Palette::edition.in(this);
    const qreal midY = height() / 2.0;
    qreal x = horizontalInset;
    Icons::paint(p, QRectF(x, midY - leadingSymbolSize / 2.0, leadingSymbolSize, leadingSymbolSize), symbol(), ink);
    x += leadingSymbolSize + spacing;

    const QFont font = Typography::captionSemibold.font();
    const QFontMetrics metrics(font);
    p.setFont(font);
    p.setPen(ink);
    const QString shown = withoutDirectionControls(label());
    const int textWidth = metrics.horizontalAdvance(shown);
    // The extra pixel leaves room for a text width that was rounded to a whole number; the
    // chevron's place is still counted from the plain width.
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    x += textWidth + spacing;

    QColor faded = ink;
    // Scales the ink's own alpha rather than setting it, so a colour that is already translucent
    // fades in proportion.
    faded.setAlphaF(faded.alphaF() * 0.7);
    Icons::paint(p, QRectF(x, midY - chevronSize / 2.0, chevronSize, chevronSize), QStringLiteral("chevron.down"),
                 faded);
    m_focusRing->paint(p, rect(), cornerRadius);
}
