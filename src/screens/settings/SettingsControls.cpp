/*
 * Provides the pieces that settings panes are put together from: labelled rows, titled cards,
 * dropdowns, fields, notes, links and switches that save themselves. The helper functions return
 * widgets without a parent; they get one when the caller places them in a widget's layout, and
 * until then they are the caller's to delete. A web link hands its address to openWebPage() on a
 * click, and savingToggle() ties a switch to one setting in both directions.
 */
#include "screens/settings/SettingsControls.h"

#include "design/Divider.h"
#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/RoundedBox.h"
#include "design/SheetParts.h"
#include "design/Shadows.h"
#include "design/Typography.h"
#include "design/PlainButton.h"
#include "projects/AppSettings.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QUrlQuery>
#include <QVBoxLayout>

// The control must not be null, as its accessible name is read here. Placing it in the row's
// layout makes it a child of the row, which then deletes it.
SettingsRow::SettingsRow(const QString& label, const QString& description, bool showDivider, QWidget* control,
                         QWidget* parent)
    : QWidget(parent), m_control(control)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 12, 0, 12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_label = new TokenLabel(label, Palette::textPrimary, Typography::labelSemibold);
    m_label->setObjectName(QStringLiteral("settingsRowLabel"));
    m_description = new TokenLabel(description, Palette::textTertiary, Typography::small);
    m_description->setObjectName(QStringLiteral("settingsRowDescription"));
    m_description->setWordWrap(true);
    texts->addWidget(m_label);
    texts->addWidget(m_description);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    row->addWidget(control, 0, Qt::AlignVCenter);
    // A name the control already has is kept; the label only fills in for a missing one.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    // Screen readers tell the controls apart by the label of their row (every switch is named "Toggle").
    m_label->setBuddy(control);
    column->addLayout(row);
    m_divider = new Divider;
    m_divider->setVisible(showDivider);
    column->addWidget(m_divider);
}

QString SettingsRow::label() const
{
    return m_label->text();
}

void SettingsRow::setLabel(const QString& text)
{
    m_label->setText(text);
}

QString SettingsRow::description() const
{
    return m_description->text();
}

void SettingsRow::setDescription(const QString& text)
{
    m_description->setText(text);
}

bool SettingsRow::showsDivider() const
{
    // isHidden() reads the divider's own state. isVisible() would also be false whenever a parent
    // is off screen, such as before the page is first shown.
    return !m_divider->isHidden();
}

void SettingsRow::setShowDivider(bool show)
{
    m_divider->setVisible(show);
}

SettingsGroup::SettingsGroup(const QString& icon, const QString& title, QWidget* parent) : QWidget(parent)
{
    // 20 points inside the card, 12 points of space below it for the next group.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20 + 12);
    column->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    m_icon = new SymbolView(icon, 15, Palette::accent);
    m_title = new TokenLabel(title, Palette::textPrimary, Typography::subheadline);
    m_title->setObjectName(QStringLiteral("settingsGroupTitle"));
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch();
    column->addLayout(header);
    column->addSpacing(16);
    m_content = new QVBoxLayout();
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    column->addLayout(m_content);
}

QString SettingsGroup::title() const
{
    return m_title->text();
}

void SettingsGroup::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString SettingsGroup::icon() const
{
    return m_icon->symbol();
}

void SettingsGroup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The widget is 12 points taller than the card it paints: at a height of 200 the card is 188
    // high. This 12 has to match the one in the constructor's bottom margin, or the content would
    // no longer sit 20 points above the card's edge.
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -12);
    // The shadow is painted first so that the card covers the part of it lying underneath.
    Shadows::paint(p, card, 12, Shadows::card, lookOf(this));
    paintRoundedBox(p, card, 12, Palette::background.in(this));
}

SettingsMenu::SettingsMenu(int width, QList<Item> items, QWidget* parent)
    : Picker(std::move(items), width, {10, 6, 10, 6}, parent)
{
}

void SettingsMenu::setCurrent(const QVariant& value, const QString& shownText)
{
    Picker::setCurrent(value, shownText);
    // Read after the picker has taken the new choice, so the name matches what is shown. It
    // replaces a name that a SettingsRow filled in; the row's label stays linked as the buddy.
    setAccessibleName(text());
}

// Both widgets become children of the note once their column joins its row, so the caller must not
// delete them afterwards. Without a `below` the note holds the text alone.
QWidget* settingsNote(TokenLabel* text, QWidget* below)
{
    auto* note = new QWidget();
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    row->addWidget(new SymbolView(QStringLiteral("info.circle"), 11, Palette::textTertiary), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    text->setWordWrap(true);
    column->addWidget(text);
    if (below != nullptr)
        column->addWidget(below, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    return note;
}

BoxedField::BoxedField(int width, const QString& placeholder, bool masked, QWidget* parent)
    : TextField(placeholder, Look{.font = Typography::code, .tight = true, .placeholderAtEdge = true}, parent)
{
    setFixedWidth(width);
    // Password echo changes only what is drawn; the field's text() still returns what was typed.
    if (masked)
        edit()->setEchoMode(QLineEdit::Password);
}

// Installs the column as the owner's layout, so the owner must not have a layout yet.
QVBoxLayout* plainColumn(QWidget* owner, int spacing)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QWidget* titledText(const QString& title, const QString& text)
{
    auto* block = new QWidget();
    auto* column = plainColumn(block, 4);
    column->addWidget(new TokenLabel(title, Palette::textPrimary, Typography::labelSemibold));
    auto* body = new TokenLabel(text, Palette::textTertiary, Typography::small);
    body->setWordWrap(true);
    column->addWidget(body);
    return block;
}

QWidget* connectedControl(QWidget* status, QWidget* details, QAbstractButton* disconnect)
{
    auto* control = new QWidget();
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(status);
    row->addWidget(details);
    row->addWidget(disconnect);
    return control;
}

// The path must be empty or start with "/". With any other path beside a host QUrl counts the
// address as invalid, and openWebPage() then ignores it.
QUrl webPage(const QString& host, const QString& path, const QList<QPair<QString, QString>>& query)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    if (!query.isEmpty()) {
        QUrlQuery items;
        items.setQueryItems(query);
        url.setQuery(items);
    }
    return url;
}

void openWebPage(const QUrl& page)
{
    // QUrl keeps schemes in lower case, so this plain comparison also accepts an address that was
    // written with "HTTPS".
    if (page.isValid() && page.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(page);
}

PlainButton* accentLink(const QString& text, const FontToken& font)
{
    auto* link = new PlainButton(text, font, Palette::accent);
    link->setTakesFocus(true);
    return link;
}

QAbstractButton* webLink(const QString& text, const FontToken& font, int symbolSize, const QUrl& page)
{
    auto* link = accentLink(text, font);
    link->setSymbol(QStringLiteral("arrow.up.right"), symbolSize, 4, true);
    // The lambda holds its own copy of the page, so the link does not depend on the caller's QUrl
    // staying alive.
    QObject::connect(link, &QAbstractButton::clicked, link, [page] { openWebPage(page); });
    return link;
}

// The content layout must not belong to a widget or another layout yet: addLayout() takes it over,
// and the widgets in it become children of the box.
QWidget* instructionBox(QLayout* content, qreal symbolOpacity)
{
    auto* box = new TintedBox(Palette::accentSubtle.opacity(0.5), std::nullopt, 8);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto* info = new SymbolView(QStringLiteral("info.circle"), 11, Palette::accent);
    info->setOpacity(symbolOpacity);
    row->addWidget(info, 0, Qt::AlignTop);
    row->addLayout(content, 1);
    return box;
}

QVBoxLayout* stepColumn(QWidget* owner)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    return column;
}

// The three member pointers must belong to the same setting, since nothing here checks that they
// match. With a mixed-up signal the switch would still save but miss changes made elsewhere.
VimboToggle* savingToggle(AppSettings* settings, bool (AppSettings::*get)() const, void (AppSettings::*set)(bool),
                          void (AppSettings::*changed)(), const char* name)
{
    auto* toggle = new VimboToggle((settings->*get)());
    toggle->setObjectName(QString::fromLatin1(name));
    // The switch has already flipped when clicked arrives, so `on` is the new state: clicking a
    // switch that was off passes true. setChecked() does not emit clicked, which keeps the two
    // connections from calling each other in a loop.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [settings, set](bool on) { (settings->*set)(on); });
    // The signal carries no value, so the setting is read again through its getter.
    QObject::connect(settings, changed, toggle, [settings, get, toggle] { toggle->setChecked((settings->*get)()); });
    return toggle;
}
