/*
 * Provides the field for renaming in place and the header of a group section, with the trimming
 * that decides whether a name is blank. The rename field only reports edits, commits and
 * cancellation through signals; storing the name and removing the field are left to its owner. The
 * header paints from its own copy of the group and from two motion values, one for the chevron's
 * angle and one for the drop highlight.
 */
#include "app/SidebarRows.h"

#include "app/SidebarItem.h"
#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/Palette.h"
#include "design/RoundedBox.h"
#include "design/Typography.h"
#include "design/PlainText.h"
#include "design/SymbolView.h"
#include "design/MotionValue.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

QString trimSpacesAndTabs(const QString& text)
{
    // QChar::isSpace also covers blanks such as the no-break space, so those are trimmed too; only
    // line feed and carriage return are held back.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || (c.isSpace() && c != u'\n' && c != u'\r'); };
    qsizetype first = 0;
    // Both ends move inwards and never cross. For a tab, a space, "Shop", a space and a line feed,
    // first stops at 2 and last stays at 8, because the line feed isn't blank; the space before it
    // survives. Text made only of blanks ends with first equal to last and gives an empty string.
    qsizetype last = text.size();
    while (first < last && blank(text.at(first)))
        ++first;
    while (last > first && blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

namespace {
// The checkmark that commits an inline rename.
class CommitMark : public QAbstractButton {
public:
    explicit CommitMark(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("renameCommit"));
        // Without focus of its own, a click on the mark leaves the keyboard in the name field.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tint = isEnabled() ? Palette::info.in(this) : Palette::textTertiary.opacity(0.4).in(this);
        Icons::paint(p, QRectF(1, 1, 14, 14), QStringLiteral("checkmark.circle.fill"), tint);
    }
};
} // namespace

// The base class builds the line edit, so edit() can be read in the initialiser that follows it.
InlineRenameField::InlineRenameField(const QString& symbol, const QString& placeholder, const QString& text,
                                     QWidget* parent)
    : TextField(placeholder,
                Look{.fill = Palette::background,
                     .stroke = Palette::info,
                     .focusStroke = std::nullopt,
                     .font = Typography::captionSemibold,
                     .symbol = symbol,
                     .symbolTint = Palette::info},
                parent),
      m_field(edit())
{
    setObjectName(QStringLiteral("inlineRename"));
    m_field->setObjectName(QStringLiteral("renameField"));
    m_field->setText(text);
    // Key presses reach the line edit first, so Escape has to be caught by a filter on it.
    m_field->installEventFilter(this);
    m_commit = new CommitMark(this);
    addTrailing(m_commit);
    // textEdited reports only the person's typing, whereas textChanged also fires when code sets
    // the text; the mark needs the latter to stay right in both cases.
    connect(m_field, &QLineEdit::textEdited, this, &InlineRenameField::textEdited);
    connect(m_field, &QLineEdit::textChanged, this, &InlineRenameField::textChanged);
    // Return and the checkmark end in the same signal. It carries no text, so the receiver reads
    // field().
    connect(m_field, &QLineEdit::returnPressed, this, &InlineRenameField::committed);
    connect(m_commit, &QAbstractButton::clicked, this, &InlineRenameField::committed);
    // The text was set before the connections existed, so the mark's first state has to be worked
    // out by hand.
    textChanged();
}

void InlineRenameField::textChanged()
{
    m_commit->setEnabled(!trimSpacesAndTabs(m_field->text()).isEmpty());
    m_commit->update();
}

void InlineRenameField::showEvent(QShowEvent* event)
{
    TextField::showEvent(event);
    // Taking the focus on showing lets the person type straight away, without a click.
    m_field->setFocus(Qt::OtherFocusReason);
}

bool InlineRenameField::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, which is valid only for key events. Returning true keeps
    // Escape from the line edit; everything else goes on to the base class.
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Q_EMIT cancelled();
        return true;
    }
    return TextField::eventFilter(watched, event);
}

namespace {
constexpr QMargins headerInsets{10, 6, 10, 6};
} // namespace

GroupHeader::GroupHeader(const ProjectGroup& group, int projectCount, QWidget* parent)
    : QAbstractButton(parent), m_group(group), m_projectCount(projectCount)
{
    setObjectName(QStringLiteral("groupHeader"));
    setText(group.name);
    setFocusPolicy(Qt::TabFocus);
    m_focusRing = new FocusRing(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts at the angle that fits the group, so a header built for an unfolded group appears
    // with its chevron already turned.
    m_turn = new MotionValue(group.isExpanded ? 90 : 0, [this] { update(); }, this);
    m_highlight = new MotionValue(0, [this] { update(); }, this);
}

QString GroupHeader::countText() const
{
    // An unfolded group shows its projects, so the number is left out, as is a zero.
    if (m_group.isExpanded || m_projectCount < 1)
        return {};
    return QString::number(m_projectCount);
}

void GroupHeader::setDropTarget(bool dropTarget)
{
    if (m_dropTarget == dropTarget)
        return;
    m_dropTarget = dropTarget;
    // Only the highlight fades; the symbol and name take their drop colours from the flag at the
    // next repaint.
    animateSidebarValue(m_highlight, dropTarget ? 1 : 0);
}

QSize GroupHeader::sizeHint() const
{
    const int text = QFontMetrics(Typography::captionSemibold.font()).height();
    return {200, qMax(11, text) + headerInsets.top() + headerInsets.bottom()};
}

void GroupHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal highlight = m_highlight->value();
    if (highlight > 0) {
        QColor fill = Palette::infoSubtle.in(this);
        fill.setAlphaF(fill.alphaF() * highlight);
        QColor line = Palette::info.opacity(0.5).in(this);
        line.setAlphaF(line.alphaF() * highlight);
        // Moved in by half a pixel, the outline's 1-wide pen stays inside the widget instead of
        // being cut at its edges.
        paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, fill, QPen(line, 1));
    }
    const QRect content = rect().marginsRemoved(headerInsets);
    const qreal midY = content.top() + content.height() / 2.0;
    const AdaptiveColor accent = m_dropTarget ? Palette::info : Palette::textTertiary;
    Icons::paint(p, QRectF(content.left(), midY - 5.5, 11, 11), QStringLiteral("square.stack.fill"), accent.in(this));

    // Chevron at the right edge, turned down while unfolded.
    const QRectF chevron(content.right() + 1 - 9, midY - 4.5, 9, 9);
    p.save();
    // Rotation turns about the origin, so the origin first moves to the chevron's centre and the
    // symbol is drawn from -4.5 to 4.5 around it. The restore below puts the coordinates back for
    // the texts.
    p.translate(chevron.center());
    p.rotate(m_turn->value());
    Icons::paint(p, QRectF(-4.5, -4.5, 9, 9), QStringLiteral("chevron.right"), Palette::textTertiary.in(this));
    p.restore();

    // The right limit of the texts moves leftwards as parts are placed. In a header 200 wide the
    // chevron starts at 181, so the limit is 175; a count 7 wide takes 168 to 175 and moves it to
    // 162. The name, starting at 27, then has 135, or 148 without a count.
    int right = int(chevron.left()) - 6;
    const QString count = countText();
    if (!count.isEmpty()) {
        const QFont font = Typography::smallMedium.font();
        const int w = QFontMetrics(font).horizontalAdvance(count);
        p.setFont(font);
        p.setPen(Palette::textTertiary.in(this));
        p.drawText(QRect(right - w, content.top(), w, content.height()), Qt::AlignVCenter | Qt::AlignRight, count);
        right -= w + 6;
    }
    const QFont font = Typography::captionSemibold.font();
    const int left = content.left() + 11 + 6;
    p.setFont(font);
    p.setPen((m_dropTarget ? Palette::info : Palette::textSecondary).in(this));
    p.drawText(QRect(left, content.top(), right - left, content.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(withoutDirectionControls(m_group.name), Qt::ElideRight, right - left));
    m_focusRing->paint(p, rect(), 7);
}
